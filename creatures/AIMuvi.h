#pragma once
// creatures::AIMuvi (scene data: "AIMuvi"): the chaser that never turns to face the player (its
// agent still turns it along its path). Whole-number `moveSpeed`, `chaseRange` and
// `giveUpRange`; its strike sounds at 0.3 of full volume. Behaviour and fields: Chaser.h.

#include "Chaser.h"

namespace creatures {

class AIMuvi : public Chaser<int> {
public:
    AIMuvi();
    static void describe(auto& c) { Chaser<int>::describe(c); }
};

}  // namespace creatures
