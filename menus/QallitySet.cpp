#include "QallitySet.h"

#include <gloam/engine.h>

void QallitySet::FirstTick() {
    const int stored = gloam::settingsStore().getInt(game::Keys::seting);
    for (const game::QualityChoice& choice : game::Quality::All)
        if (choice.seting == stored) return showSelected(choice);
    // Absent or unknown: the indicators stay as the scene placed them.
}
