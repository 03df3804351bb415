/*
 * Scales the per-second angles by the frame's game time, so the speed does not depend on the frame
 * rate: a 0.1 s frame turns 1, 2 and 3 degrees.
 */
#include "Rotate.h"

#include <gloam/engine.h>

void Rotate::Tick() { transform().rotate(gloam::Vec3{10, 20, 30} * gloam::gameClock().deltaTime(), gloam::Space::Self); }
