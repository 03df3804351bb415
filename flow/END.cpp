/*
 * A sequence started at the first tick waits, then switches both controls on together.
 */
#include "END.h"

#include <gloam/engine.h>

void END::FirstTick() { StartSequence(taymer(), "taymer"); }

gloam::Sequence END::taymer() {
    co_await gloam::WaitSeconds(5);
    BattnLogo->setActive(true);
    BattnCey->setActive(true);
}
