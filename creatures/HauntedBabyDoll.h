#pragma once
// HauntedBabyDoll: answers its animator's "Bug" state with sound 0, follows it 0.6 s later with
// sound 1, then answers "HeadBug" with sound 0 three times and starts over. Its emitter plays at
// volume 0.3.

#include "HauntedDoll.h"

class HauntedBabyDoll : public HauntedDoll {
public:
    void Created();
    void FirstTick();

    static void describe(auto& c) { HauntedDoll::describe(c); }

private:
    gloam::Sequence _posoraSound();
    gloam::Sequence __nextIteration();

    int iterations = 0;
};
