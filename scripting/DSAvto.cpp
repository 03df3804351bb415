/*
 * FirstTick only raises a flag; Tick spends it on one set-up, then steps and times.
 */
#include "DSAvto.h"

#include <gloam/engine.h>

void DSAvto::FirstTick() { start = true; }

void DSAvto::Tick() {
    if (start) {
        start = false;
        SetUp(object());
    }
    if (!dissolve) return;
    StepTowardStop(object());
    if (LifeOver()) engine().destroy(object());
}
