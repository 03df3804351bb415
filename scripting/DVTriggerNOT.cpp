#include "DVTriggerNOT.h"

#include <gloam/engine.h>

void DVTriggerNOT::VolumeEntered(gloam::Collider& other) {
    if (triggerEnter || !other.object().compareTag("Player")) return;
    source->clip = flashLightClip;
    starts = true;
    triggerEnter = true;
    source->Play();
}

void DVTriggerNOT::Tick() {
    if (starts) {
        starts = false;
        SetUp(object());
    }
    if (!dissolve) return;
    const float power = Step(object());
    if (power < 0.2f) StopAt(object(), power);
}
