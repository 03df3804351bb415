#pragma once
// Dissolves its own object when the player first walks into its trigger volume, with
// `flashLightClip` played on `source`; it stops at a power just below 0.2 and the object stays.

#include "DissolveEffect.h"

#include <gloam/collider.h>

class DVTriggerNOT : public DissolveEffect {
public:
    void VolumeEntered(gloam::Collider& other);
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("source", &DissolveEffect::source);
        c.field("flashLightClip", &DissolveEffect::flashLightClip);
    }
};
