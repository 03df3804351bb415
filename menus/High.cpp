/*
 * Binds the shared quality button to the High choice.
 */
#include "High.h"

High::High() : QualityButton(game::Quality::High) {}
