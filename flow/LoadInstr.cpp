/*
 * Holds both controls back for five seconds, then shows them together.
 */
#include "LoadInstr.h"

void LoadInstr::FirstTick() { StartSequence(taymer(), "taymer"); }

gloam::Sequence LoadInstr::taymer() {
    co_await gloam::WaitSeconds(5);
    BattnLogo->setActive(true);
    BattnCey->setActive(true);
}
