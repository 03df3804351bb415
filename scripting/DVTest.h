#pragma once
// Dissolves its own object when the pointer is let go over its collider, down to a power of 0.2;
// after LifeTime seconds of dissolving it switches `zvuk` off and destroys its object. Every such
// release repeats the set-up and goes on from the power reached.

#include "DissolveEffect.h"

class DVTest : public DissolveEffect {
public:
    void PointerEntered();
    void PointerExited();
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("LifeTime", &DissolveEffect::LifeTime);
        c.field("zvuk", &DissolveEffect::zvuk);
    }
};
