/*
 * Lowers the shared countdown on the first tick, then hides the collectable.
 */
#include "LevelPicap.h"

#include "LevelQest.h"
#include "QuestTrace.h"

void LevelPicap::FirstTick() {
    --LevelQest::mainCount;
    quest::traceCount(*this, "LevelQest.mainCount", LevelQest::mainCount);
    Dinozavr->setActive(false);
}
