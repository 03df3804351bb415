/*
 * Sets the engine's target frame rate once, on the first tick.
 */
#include "FPSLow.h"

#include <gloam/engine.h>

void FPSLow::FirstTick() { engine().screen().setTargetFrameRate(kTargetFrameRate); }
