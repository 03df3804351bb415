#pragma once
// Dissolves whatever walks into this object's trigger volume (with `checkForTag`, only an object
// tagged `objectTag`, which then loses its tag while this object hides and stops sensing). Once
// touched it re-applies the set-up to the target every frame; at a power below -0.1 the target's
// collider goes off and this object is destroyed. Without `checkForTag` a later contact takes over
// as the target and goes on from the power already reached.

#include "DissolveEffect.h"

#include <gloam/collider.h>

#include <string>

class DissolveOnCollision : public DissolveEffect {
public:
    bool checkForTag = false;
    std::string objectTag;

    void VolumeEntered(gloam::Collider& other);
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("checkForTag", &DissolveOnCollision::checkForTag);
        c.field("objectTag", &DissolveOnCollision::objectTag);
    }

private:
    gloam::Ref<gloam::TransformNode> collidedObject;  // the object being dissolved
    bool collided = false;
};
