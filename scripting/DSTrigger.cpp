#include "DSTrigger.h"

#include <gloam/engine.h>

void DSTrigger::FirstTick() {
    sourcee->clip = flashLightClipp;
    sourcee->Play();
}

void DSTrigger::VolumeEntered(gloam::Collider& other) {
    if (triggerEnter || !other.object().compareTag("Player")) return;
    sourcee->Stop();
    source->clip = flashLightClip;
    starts = true;
    triggerEnter = true;
    source->Play();
}

void DSTrigger::Tick() {
    if (starts) {
        starts = false;
        SetUp(object());
    }
    if (!dissolve) return;
    const float power = Step(object());
    if (power < 0.2f) StopAt(object(), power);
    if (LifeOver()) {
        zvuk->setActive(false);
        engine().destroy(object());
    }
}
