/*
 * Starts without SetUp and calls Step directly, because its stop lies below kStopPower.
 */
#include "DissolveOnSceneLoad.h"

#include <gloam/engine.h>

void DissolveOnSceneLoad::FirstTick() {
    dissolve = true;
    traceStarted(object());
}

void DissolveOnSceneLoad::Tick() {
    if (!dissolve) return;
    const float power = Step(object());
    if (power < -0.5f) StopAt(object(), power);
}
