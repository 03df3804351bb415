/*
 * Binds the shared quality button to the Low choice.
 */
#include "Low.h"

Low::Low() : QualityButton(game::Quality::Low) {}
