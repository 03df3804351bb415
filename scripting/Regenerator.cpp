#include "Regenerator.h"

#include <gloam/engine.h>

void Regenerator::Activated() { destructable = getComponent<Decorations::Destructable>(); }

void Regenerator::Tick() {
    Decorations::Destructable* d = destructable.get();
    if (!d) {
        // Said once: nothing to heal is a fault of the scene, not news every frame.
        if (!reportedMissing_)
            engine().log().error("{}: no Decorations.Destructable on '{}' to heal", ScriptComponent::describe(), object().name());
        reportedMissing_ = true;
        return;
    }
    const float health = d->HealthAmount();
    if (gloam::approximately(health, 0.0f)) return;
    // The Destructable clamps the health at full.
    d->setHealthAmount(health + amount * gloam::gameClock().deltaTime());
}
