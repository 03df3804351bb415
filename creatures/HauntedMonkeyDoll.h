#pragma once
// HauntedMonkeyDoll: keeps sound 0 going while its animator is out of its "Breath" state, and
// laughs once (sound 1 or 2, at random) each time it finds the doll breathing with the emitter
// silent.

#include "HauntedDoll.h"

class HauntedMonkeyDoll : public HauntedDoll {
public:
    void FirstTick();

    static void describe(auto& c) { HauntedDoll::describe(c); }

private:
    gloam::Sequence _posoraSound();
};
