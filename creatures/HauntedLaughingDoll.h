#pragma once
// HauntedLaughingDoll: keeps sound 0 going while its animator swings ("Swinging", "Swinging 0",
// "Swinging 1"), laughs after each swing (sounds 1, 2, 3), and ends its round with sound 1 played
// three times in a row.

#include "HauntedDoll.h"

#include <cstdint>

class HauntedLaughingDoll : public HauntedDoll {
public:
    void FirstTick();

    static void describe(auto& c) { HauntedDoll::describe(c); }

private:
    gloam::Sequence _posoraSound();
    gloam::Sequence __nextIteration();
    /// One look at a swinging state (by its name's hash): sound 0 while it plays, and once the
    /// animator has left it, silence and the next phase.
    gloam::Sequence _swinging(gloam::Ref<gloam::PoseAnimator> thisAnim, std::uint32_t clip);

    int _iterations = 0;
};
