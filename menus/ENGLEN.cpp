/*
 * Binds the shared first-run language button to English.
 */
#include "ENGLEN.h"

#include "GameSettings.h"

ENGLEN::ENGLEN() : FirstRunLanguageButton(game::Language::English) {}
