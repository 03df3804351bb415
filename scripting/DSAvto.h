#pragma once
// Dissolves its own object from its first frame, down to a power of 0.2; after LifeTime seconds
// of dissolving the object is destroyed.

#include "DissolveEffect.h"

class DSAvto : public DissolveEffect {
public:
    void FirstTick();
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("LifeTime", &DissolveEffect::LifeTime);
    }

private:
    bool start = false;  // the set-up is pending for the next tick
};
