#pragma once
// Dissolves its own object from the first frame, down to a power of -0.5. No set-up: the object's
// material must carry the dissolve shader already; only "_DissolvePower" is set.

#include "DissolveEffect.h"

class DissolveOnSceneLoad : public DissolveEffect {
public:
    void FirstTick();
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
    }
};
