#include "DSAvto1.h"

#include <gloam/engine.h>

void DSAvto1::FirstTick() { start = true; }

void DSAvto1::Tick() {
    if (start) {
        start = false;
        SetUp(object());
        zvuk->setActive(true);  // with the start itself, so the sound begins with the dissolve
    }
    if (!dissolve) return;
    StepTowardStop(object());
}
