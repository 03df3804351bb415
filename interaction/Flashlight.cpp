/*
 * Toggles a light, using the light's own enabled state as the only record of on or off.
 */
#include "Flashlight.h"

#include <gloam/engine.h>
#include <gloam/sound.h>

// Set directly, not through Switch, so no sound plays at the start.
void Flashlight::FirstTick() { spotlight->setEnabled(false); }

void Flashlight::Tick() {
    if (engine().input().keyDown("F")) Switch();
}

void Flashlight::Switch() {
    if (spotlight->enabled()) {
        spotlight->setEnabled(false);
        Offsound->getComponent<gloam::SoundEmitter>()->Play();  // from the start of its clip
    } else {
        spotlight->setEnabled(true);
        Onsound->getComponent<gloam::SoundEmitter>()->Play();
    }
}
