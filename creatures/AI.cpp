/*
 * Fixes this chaser's manner at construction; Chaser does everything else.
 */
#include "AI.h"

namespace creatures {

AI::AI() : Chaser<float>({.pushesForward = true, .turnsToTarget = true, .strikeVolume = 0.7f}) {}

}  // namespace creatures
