#include "CharacteLamp.h"

#include <gloam/engine.h>

void CharacteLamp::Tick() {
    rand = gloam::randomSource().range(0, 100);
    const bool on = rand < 50;
    lamp->setActive(on);
    lamp1->setActive(on);
}
