/*
 * Applies a tapped quality choice to the engine, the store and the indicators together.
 */
#include "QualityButton.h"

#include <gloam/engine.h>

void QualityButton::Tapped() {
    Sound->clip = touchSound;
    Sound->PlayOneShot(touchSound, 1.0f);
    engine().screen().setQualityLevel(choice_.engineLevel);
    gloam::settingsStore().setInt(game::Keys::seting, choice_.seting);
    showSelected(choice_);
}
