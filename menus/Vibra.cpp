/*
 * Reaches the device through the engine and keeps no state.
 */
#include "Vibra.h"

#include <gloam/engine.h>

void Vibra::FirstTick() { engine().device().vibrate(); }
