/*
 * Hands the Ultra quality constant to the shared button base.
 */
#include "Ultra.h"

Ultra::Ultra() : QualityButton(game::Quality::Ultra) {}
