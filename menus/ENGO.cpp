/*
 * Binds the shared options-screen language button to English.
 */
#include "ENGO.h"

#include "GameSettings.h"

ENGO::ENGO() : OptionLanguageButton(game::Language::English) {}
