/*
 * Casts a ray through the screen centre each tick, lets E work the door it hits, and records in
 * crossHairStatus which image OverlayDraw shows: 1 for the prompt, 0 for the plain crosshair.
 */
#include "Interactions.h"

#include "Door.h"
#include "GarageDoor.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

using namespace gloam;

void Interactions::FirstTick() {
    cam = Camera::main();
    if (!cam) {
        log().error("Main camera tag not found in scene!");
        // Destroys the whole object, not just this script; the return keeps the null camera from
        // being used below.
        gloam::destroy(object());
        return;
    }
    if (!cam->allowHDR) cam->allowHDR = true;
}

void Interactions::Tick() {
    // The camera goes with the player when a level is left; nothing is aimed at from then on.
    if (!cam) {
        crossHairStatus = 0;
        return;
    }
    // Viewport coordinates run from 0 to 1, so 0.5, 0.5 is the centre at any resolution.
    std::optional<RaycastHit> hit = Physics::Raycast(cam->viewportPointToRay({0.5f, 0.5f, 0}), rayDistance);
    if (hit) {
        Ref<SceneObject> target = hit->object();
        // Only the object hit is searched, not its parents. Door is tried first, so an object with
        // both scripts acts as a Door.
        if (Ref<Door> door = target->getComponent<Door>()) {
            crossHairStatus = 1;
            if (engine().input().keyDown("E")) door->InteractWithThisDoor();
            return;
        }
        if (Ref<GarageDoor> garage = target->getComponent<GarageDoor>()) {
            crossHairStatus = 1;
            if (engine().input().keyDown("E")) garage->ToggleDoor();
            return;
        }
    }
    crossHairStatus = 0;
}

void Interactions::OverlayDraw() {
    // Integer halves give whole pixels: W 1920 and a prompt 65 wide put its left edge at 960 - 32
    // = 928.
    const int W = engine().screen().width, H = engine().screen().height;
    auto draw = [&](const Texture& t, int left, int top) {
        engine().overlay().drawTexture(Rect{float(left), float(top), float(t.width), float(t.height)}, t.name);
    };
    // The crosshair's corner, not its centre, sits on the screen centre.
    if (crossHairStatus == 1) draw(eButton, W / 2 - eButton.width / 2, H / 2 - eButton.height / 2);
    else if (crossHairStatus == 0) draw(crosshair, W / 2, H / 2);
}
