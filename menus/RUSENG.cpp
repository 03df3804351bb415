#include "RUSENG.h"

#include "GameSettings.h"

#include <gloam/engine.h>

void RUSENG::FirstTick() {
    const int language = gloam::settingsStore().getInt(game::Keys::NewLeng);
    if (language != game::Language::Russian && language != game::Language::English &&
        language != game::Language::Portuguese)
        return;  // no choice stored (or an unknown one): the scene's variant stays
    // Always in this order: English, Russian, Portuguese.
    thisObjectENG->setActive(language == game::Language::English);
    thisObjectRU->setActive(language == game::Language::Russian);
    thisObjectPOR->setActive(language == game::Language::Portuguese);
}
