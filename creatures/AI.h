#pragma once
// creatures::AI (scene data: "AI"): the plain chaser. Pushes itself forward beside its agent while
// chasing, turns to face the player, and strikes with its sound at 0.7 of full volume.
// Behaviour and fields: Chaser.h.

#include "Chaser.h"

namespace creatures {

class AI : public Chaser<float> {
public:
    AI();
    static void describe(auto& c) { Chaser<float>::describe(c); }
};

}  // namespace creatures
