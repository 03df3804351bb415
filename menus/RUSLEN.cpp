/*
 * Passes the Russian language constant to the shared first-run button base.
 */
#include "RUSLEN.h"

#include "GameSettings.h"

RUSLEN::RUSLEN() : FirstRunLanguageButton(game::Language::Russian) {}
