/*
 * One draw decides both lamps, so they always switch together.
 */
#include "CharacteLamp.h"

#include <gloam/engine.h>

void CharacteLamp::Tick() {
    rand = random().range(0, 100);
    const bool on = rand < 50;
    lamp->setActive(on);
    lamp1->setActive(on);
}
