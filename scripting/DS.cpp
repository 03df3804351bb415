/*
 * SS and SSS only flip a flag; Tick consumes it, then steps and times the dissolve.
 */
#include "DS.h"

#include <gloam/engine.h>

void DS::SS() {
    starts = true;
}

void DS::SSS() { starts = false; }

void DS::Tick() {
    if (TakeStart()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
    if (LifeOver()) {
        engine().destroy(object());
    }
}
