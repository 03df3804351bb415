#include "Sparks05.h"

void Sparks05::FirstTick() {
    // pickup1 first: with equal delays OBJTrue goes on before OBJFalse goes off.
    StartSequence(pickup1(), "pickup1");
    StartSequence(pickup(), "pickup");
}

gloam::Sequence Sparks05::pickup1() {
    co_await gloam::WaitSeconds(Vrema1);
    OBJTrue->setActive(true);
}

gloam::Sequence Sparks05::pickup() {
    co_await gloam::WaitSeconds(Vrema);
    OBJFalse->setActive(false);
}
