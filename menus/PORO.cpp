/*
 * Binds the shared options-screen language button to Portuguese.
 */
#include "PORO.h"

#include "GameSettings.h"

PORO::PORO() : OptionLanguageButton(game::Language::Portuguese) {}
