#include "DissolveOnCollision.h"

#include <gloam/engine.h>

void DissolveOnCollision::VolumeEntered(gloam::Collider& other) {
    gloam::SceneObject& entering = other.object();
    if (checkForTag) {
        if (!entering.compareTag(objectTag)) return;
        // An invisible trigger (no renderer of its own) is a fair design: nothing to hide then.
        if (gloam::Renderer* own = getComponent<gloam::Renderer>().get()) own->setEnabled(false);
        entering.setTag("Untagged");  // a cleared tag is the scene's default one
        getComponent<gloam::Collider>()->setEnabled(false);
    }
    collided = true;
    collidedObject = entering.transform();
    traceStarted(entering);
}

void DissolveOnCollision::Tick() {
    if (!collided) return;
    // A target destroyed meanwhile leaves nothing to dissolve until the next contact.
    gloam::TransformNode* target = collidedObject.get();
    if (!target) return;
    SetUp(target->object(), false, false);
    if (!dissolve) return;
    const float power = Step(target->object());
    if (power < -0.1f) {
        StopAt(target->object(), power);
        target->object().getComponent<gloam::Collider>()->setEnabled(false);
        engine().destroy(object());
    }
}
