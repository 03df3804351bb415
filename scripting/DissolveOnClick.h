#pragma once
// Dissolves its own object when the pointer is let go over its collider, down to a power of 0.2.
// Every such release repeats the set-up (a fresh pattern offset) and goes on from the power reached.

#include "DissolveEffect.h"

class DissolveOnClick : public DissolveEffect {
public:
    void PointerEntered();
    void PointerExited();
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
    }
};
