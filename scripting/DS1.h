#pragma once
// As DS, and SS first switches off the collider of `zvuk1`; after LifeTime seconds of dissolving
// it switches `zvuk` off and destroys its object.

#include "DissolveEffect.h"

#include <gloam/collider.h>

class DS1 : public DissolveEffect {
public:
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("LifeTime", &DissolveEffect::LifeTime);
        c.field("zvuk", &DissolveEffect::zvuk);
        c.field("zvuk1", &DissolveEffect::zvuk1);
        c.operation("SS", &DS1::SS);
        c.operation("SSS", &DS1::SSS);
    }

private:
    void SS();
    void SSS();
};
