#include "Continue.h"

#include "GameSettings.h"

#include <gloam/engine.h>

void Continue::FirstTick() {
    const int con = gloam::settingsStore().getInt(game::Keys::CON);
    if (con == game::kCannotContinue) {
        ContinueON->setActive(false);
        ContinueOFF->setActive(true);
    } else if (con == game::kCanContinue) {
        ContinueON->setActive(true);
        ContinueOFF->setActive(false);
    }
    // Any other value leaves both forms as the scene set them.
}
