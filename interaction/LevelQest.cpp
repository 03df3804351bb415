#include "LevelQest.h"

#include <array>

int LevelQest::mainCount = LevelQest::kStartCount;

namespace {

using Flag = bool LevelQest::*;
const std::array<Flag, LevelQest::kStartCount + 1> kFlags{
    nullptr,
    &LevelQest::mainCount1, &LevelQest::mainCount2, &LevelQest::mainCount3, &LevelQest::mainCount4,
    &LevelQest::mainCount5, &LevelQest::mainCount6, &LevelQest::mainCount7, &LevelQest::mainCount8,
    &LevelQest::mainCount9, &LevelQest::mainCount10, &LevelQest::mainCount11, &LevelQest::mainCount12,
    &LevelQest::mainCount13, &LevelQest::mainCount14, &LevelQest::mainCount15, &LevelQest::mainCount16,
    &LevelQest::mainCount17, &LevelQest::mainCount18, &LevelQest::mainCount19, &LevelQest::mainCount20,
    &LevelQest::mainCount21, &LevelQest::mainCount22, &LevelQest::mainCount23, &LevelQest::mainCount24,
    &LevelQest::mainCount25};
const std::array<const char*, LevelQest::kStartCount + 1> kFlagNames{
    "", "mainCount1", "mainCount2", "mainCount3", "mainCount4", "mainCount5", "mainCount6", "mainCount7",
    "mainCount8", "mainCount9", "mainCount10", "mainCount11", "mainCount12", "mainCount13", "mainCount14",
    "mainCount15", "mainCount16", "mainCount17", "mainCount18", "mainCount19", "mainCount20", "mainCount21",
    "mainCount22", "mainCount23", "mainCount24", "mainCount25"};

}  // namespace

bool LevelQest::*LevelQest::flag(int n) { return kFlags[size_t(n)]; }
const char* LevelQest::flagName(int n) { return kFlagNames[size_t(n)]; }

// The reset comes with the component rather than with its first frame: collectables placed
// switched on count in the first frame's FirstTick pass, which may run before this script's own
// FirstTick, and a reset then would wipe them.
void LevelQest::Created() { mainCount = kStartCount; }

void LevelQest::Tick() {
    // The countdown's steps from the top down, each once its count is reached; only the step of
    // the count now can act, so the walk starts there. A step whose switching moves the count on
    // (a hook of what it switched) hands over, in this tick, to the step of the new count below.
    for (int n = mainCount <= kStartCount ? mainCount : 0; n >= 1; n = mainCount < n ? mainCount : 0) {
        bool& pending = this->*flag(n);
        if (!pending) continue;
        switch (n) {
            case 14:
                DoorBlocDoom1->setActive(false);
                pending = false;
                break;
            case 2:
                DoorBlocDoom2->setActive(false);
                pending = false;
                break;
            case 1:
                pending = false;
                LevelWin1->setActive(true);
                LevelWin->setActive(true);
                break;
            default:
                pending = false;
        }
    }
}
