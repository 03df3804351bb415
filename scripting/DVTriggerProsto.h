#pragma once
// Dissolves its own object when the player first walks into its trigger volume, with
// `flashLightClip` played on `source`, down to a power of 0.2; after LifeTime seconds of
// dissolving it switches `zvuk` off and destroys its object.

#include "DissolveEffect.h"

#include <gloam/collider.h>

class DVTriggerProsto : public DissolveEffect {
public:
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
        c.field("flashLightClip", &DissolveEffect::flashLightClip);
    }
};
