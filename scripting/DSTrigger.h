#pragma once
// A figure that waits with a sound of its own (`sourcee` plays `flashLightClipp` from the first
// frame) and dissolves when the player first walks into its trigger volume: that sound stops,
// `source` plays `flashLightClip`, and the next frame starts the dissolve, down to a power of 0.2.
// After LifeTime seconds of dissolving it switches `zvuk` off and destroys its object.

#include "DissolveEffect.h"

#include <gloam/collider.h>

class DSTrigger : public DissolveEffect {
public:
    void FirstTick();
    void VolumeEntered(gloam::Collider& other);
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("LifeTime", &DissolveEffect::LifeTime);
        c.field("zvuk", &DissolveEffect::zvuk);
        c.field("source", &DissolveEffect::source);
        c.field("sourcee", &DissolveEffect::sourcee);
        c.field("flashLightClip", &DissolveEffect::flashLightClip);
        c.field("flashLightClipp", &DissolveEffect::flashLightClipp);
    }
};
