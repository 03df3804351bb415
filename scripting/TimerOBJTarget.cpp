/*
 * Starts Horror at the first frame; it is a registered operation too, and each run has its own 2 s
 * wait.
 */
#include "TimerOBJTarget.h"

void TimerOBJTarget::FirstTick() { StartSequence(Horror(), "Horror"); }

gloam::Sequence TimerOBJTarget::Horror() {
    OBJ1->setActive(true);
    co_await gloam::WaitSeconds(2);
    OBJ2->setActive(true);
}
