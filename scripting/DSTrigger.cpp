/*
 * Entry by the player swaps the sounds and leaves a pending start, which Tick turns into the
 * dissolve.
 */
#include "DSTrigger.h"

#include <gloam/engine.h>

void DSTrigger::FirstTick() {
    sourcee->clip = flashLightClipp;
    sourcee->Play();
}

void DSTrigger::VolumeEntered(gloam::Collider& other) {
    // `triggerEnter` stays set, so re-entry cannot restart the sound.
    if (triggerEnter || !other.object().compareTag("Player")) return;
    sourcee->Stop();
    StartWithFlashLight();
}

void DSTrigger::Tick() {
    if (TakeStart()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
    if (LifeOver()) {
        zvuk->setActive(false);
        engine().destroy(object());
    }
}
