/*
 * Waits in FirstTick, then calls pickup; calling pickup by name does not cancel the wait, so OBJ
 * is switched on again when it ends.
 */
#include "Sparks04.h"

gloam::Sequence Sparks04::FirstTick() {
    co_await gloam::WaitSeconds(Vrema);
    pickup();
}

void Sparks04::pickup() { OBJ->setActive(true); }
