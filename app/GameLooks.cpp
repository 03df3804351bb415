#include "GameLooks.h"

#include <gloam/render.h>

#include <initializer_list>

namespace gloam::app {

namespace {

RenderLook shaped(RenderShape shape, Vec3 size, Vec3 center, Rgba color) {
    RenderLook l;
    l.shape = shape;
    l.size = size;
    l.center = center;
    l.color = color;
    return l;
}

// A standing creature: a capsule whose feet are at the object's origin.
RenderLook figure(float width, float height, Rgba color) {
    return shaped(RenderShape::Capsule, {width, height, width}, {0, height * 0.5f, 0}, color);
}

RenderLook tint(Rgba color) {
    RenderLook l;
    l.color = color;
    return l;
}

}  // namespace

void installGameLooks(SceneRenderer& r) {
    auto each = [&](std::initializer_list<const char*> names, const RenderLook& look) {
        for (const char* n : names) r.setLook(n, look);
    };
    // Who hunts: the monster tall and blood-dark, the chasers a sick green, the hound low and
    // long, the spiders small and black, the dolls small and pale.
    r.setLook("AI.MonsterAI", figure(0.9f, 2.3f, {0.5f, 0.07f, 0.05f, 1}));
    each({"AI", "AIMuvi", "AIZvuk"}, figure(0.7f, 1.8f, {0.28f, 0.42f, 0.18f, 1}));
    r.setLook("Infernal_Dog_AI", shaped(RenderShape::Box, {0.5f, 0.7f, 1.3f}, {0, 0.45f, 0}, {0.3f, 0.16f, 0.1f, 1}));
    r.setLook("SpiderMove",
              shaped(RenderShape::Sphere, {0.35f, 0.35f, 0.35f}, {0, 0.15f, 0}, {0.12f, 0.06f, 0.14f, 1}));
    each({"HauntedBabyDoll", "HauntedLaughingDoll", "HauntedMonkeyDoll", "HauntedVentriloquistDoll"},
         figure(0.3f, 0.6f, {0.9f, 0.66f, 0.62f, 1}));
    // Apparitions that dissolve: a pale standing figure.
    each({"DS", "DSAvto", "DSTrigger", "DVTest", "DVTriggerNOT", "DVTriggerProsto", "DissolveOnCollision",
          "DissolveOnSceneLoad", "DissolveOnClick", "StartTarget1"},
         figure(0.6f, 1.7f, {0.82f, 0.84f, 0.92f, 1}));
    // What the player takes: keys gold, totems amber, notes paper-white, other items brass.
    each({"KeyScript", "KeyApp"}, tint({0.95f, 0.8f, 0.2f, 1}));
    each({"PicapTotem", "PicapTotemL", "LevelPicap"}, tint({0.9f, 0.5f, 0.15f, 1}));
    each({"ZPOpen", "ZPClose"}, tint({0.92f, 0.9f, 0.8f, 1}));
    r.setLook("InteractiveItem", tint({0.75f, 0.62f, 0.3f, 1}));
    // The house: doors and windows dark wood, loose props lighter wood.
    each({"Door", "DoorOpen", "DoorOpenOclusion", "OpenPredmet", "DoorOpenDuble", "DoorOpenHorror", "DoorMonstrOpen",
          "GarageDoor", "DoorOpening", "DoorOpeningInterior", "WindowOpening"},
         tint({0.36f, 0.22f, 0.12f, 1}));
    r.setLook("mn_FallingObject", tint({0.55f, 0.38f, 0.2f, 1}));
    // The torch shines from the eye (lamps need no look: every lit light shows its bulb).
    RenderLook torch;
    torch.lightsFollowCamera = true;
    r.setLook("Flashlight", torch);
}

}  // namespace gloam::app
