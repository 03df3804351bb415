#include "DSAvto.h"

#include <gloam/engine.h>

void DSAvto::FirstTick() { start = true; }

void DSAvto::Tick() {
    if (start) {
        start = false;
        SetUp(object());
    }
    if (!dissolve) return;
    const float power = Step(object());
    if (power < 0.2f) StopAt(object(), power);
    if (LifeOver()) engine().destroy(object());
}
