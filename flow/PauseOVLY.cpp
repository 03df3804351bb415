/*
 * Activating the object lets its PauseMenu run its first tick, which leaves the level.
 */
#include "PauseOVLY.h"

#include <gloam/engine.h>

void PauseOVLY::MM() { Load->setActive(true); }
