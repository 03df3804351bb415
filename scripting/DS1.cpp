/*
 * Requests wait for Tick, but the collider of `zvuk1` goes off at once.
 */
#include "DS1.h"

#include <gloam/engine.h>

void DS1::SS() {
    zvuk1->getComponent<gloam::Collider>()->setEnabled(false);
    starts = true;
}

// The collider SS switched off stays off.
void DS1::SSS() { starts = false; }

void DS1::Tick() {
    if (TakeStart()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
    if (LifeOver()) {
        zvuk->setActive(false);
        engine().destroy(object());
    }
}
