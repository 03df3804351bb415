#include "ResultatLevel.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

void ResultatLevel::FirstTick() { StartSequence(RES(), "RES"); }

gloam::Sequence ResultatLevel::RES() {
    Konec->setActive(true);
    co_await gloam::WaitSeconds(2);
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    Konec->setActive(false);
    co_await gloam::WaitSeconds(1);
    FadeInOut::set(-1, 0.5f);
    RES2();
}

void ResultatLevel::RES2() {
    // The stored value only: the counter object itself is gone, its count saved on the way out.
    const int shakes = gloam::settingsStore().getInt(game::Keys::AccelerationCounter);
    if (shakes < kCalmBelow) REZ1->setActive(true);
    else if (shakes < kUneasyBelow) REZ2->setActive(true);
    else if (shakes < kScaredBelow) REZ3->setActive(true);
    else REZ4->setActive(true);
}
