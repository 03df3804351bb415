/*
 * The player's first entry leaves a pending start; Tick sets up, steps and times it.
 */
#include "DVTriggerProsto.h"

#include <gloam/engine.h>

void DVTriggerProsto::VolumeEntered(gloam::Collider& other) {
    if (triggerEnter || !other.object().compareTag("Player")) return;
    StartWithFlashLight();
}

void DVTriggerProsto::Tick() {
    if (TakeStart()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
    // Time counts only while dissolving, so a stop reached first freezes it.
    if (LifeOver()) {
        zvuk->setActive(false);
        engine().destroy(object());
    }
}
