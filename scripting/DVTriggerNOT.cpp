/*
 * The player's first entry leaves a pending start for Tick, which steps without counting life
 * time.
 */
#include "DVTriggerNOT.h"

#include <gloam/engine.h>

void DVTriggerNOT::VolumeEntered(gloam::Collider& other) {
    if (triggerEnter || !other.object().compareTag("Player")) return;
    StartWithFlashLight();
}

void DVTriggerNOT::Tick() {
    if (TakeStart()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
}
