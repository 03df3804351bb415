#pragma once
// HauntedVentriloquistDoll: a ventriloquist's dummy that speaks in step with its animator: sound 0
// in "Creepiness#1 PART 1", sound 1 in "Creepiness2", sound 2 as it goes into "STAND UP" and
// sound 3 as it goes into "Creepiness#3"; then it starts over.

#include "HauntedDoll.h"

class HauntedVentriloquistDoll : public HauntedDoll {
public:
    void FirstTick();

    static void describe(auto& c) { HauntedDoll::describe(c); }

private:
    gloam::Sequence _posoraSound();
    gloam::Sequence __nextIteration();

    int iterations = 0;
};
