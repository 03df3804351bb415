#include "DS.h"

#include <gloam/engine.h>

void DS::SS() {
    starts = true;
}

void DS::SSS() { starts = false; }

void DS::Tick() {
    if (starts) {
        starts = false;
        SetUp(object());
    }
    if (!dissolve) return;
    const float power = Step(object());
    if (power < 0.2f) StopAt(object(), power);
    if (LifeOver()) {
        engine().destroy(object());
    }
}
