#pragma once
// Dissolves its own object from its first frame and switches `zvuk` on as it starts; it stops at
// a power just below 0.2 and the object stays.

#include "DissolveEffect.h"

class DSAvto1 : public DissolveEffect {
public:
    void FirstTick();
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("zvuk", &DissolveEffect::zvuk);
    }

private:
    bool start = false;  // the set-up is pending for the next tick
};
