/*
 * Binds the shared first-run language button to Portuguese.
 */
#include "POREN.h"

#include "GameSettings.h"

POREN::POREN() : FirstRunLanguageButton(game::Language::Portuguese) {}
