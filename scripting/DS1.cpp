#include "DS1.h"

#include <gloam/engine.h>

void DS1::SS() {
    zvuk1->getComponent<gloam::Collider>()->setEnabled(false);
    starts = true;
}

void DS1::SSS() { starts = false; }

void DS1::Tick() {
    if (starts) {
        starts = false;
        SetUp(object());
    }
    if (!dissolve) return;
    const float power = Step(object());
    if (power < 0.2f) StopAt(object(), power);
    if (LifeOver()) {
        zvuk->setActive(false);
        engine().destroy(object());
    }
}
