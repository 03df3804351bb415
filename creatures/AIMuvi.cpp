/*
 * Only hands Chaser its constant manner; Chaser runs the whole chase.
 */
#include "AIMuvi.h"

namespace creatures {

AIMuvi::AIMuvi() : Chaser<int>({.pushesForward = true, .turnsToTarget = false, .strikeVolume = 0.3f}) {}

}  // namespace creatures
