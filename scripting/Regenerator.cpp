#include "Regenerator.h"

#include <gloam/engine.h>

void Regenerator::Activated() { destructable = getComponent<Decorations::Destructable>(); }

void Regenerator::Tick() {
    const float health = destructable->HealthAmount();
    if (gloam::approximately(health, 0.0f)) return;
    // The Destructable clamps the health at full.
    destructable->setHealthAmount(health + amount * gloam::gameClock().deltaTime());
}
