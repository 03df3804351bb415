/*
 * Passes the Russian language constant to the shared options button base.
 */
#include "RUSO.h"

#include "GameSettings.h"

RUSO::RUSO() : OptionLanguageButton(game::Language::Russian) {}
