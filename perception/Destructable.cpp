#include "Destructable.h"

#include <algorithm>

namespace Decorations {

float Destructable::HealthAmount() const { return maxHealth * currentHealthPercent / 100.0f; }

void Destructable::setHealthAmount(float v) { currentHealthPercent = std::clamp(v / maxHealth * 100.0f, 0.0f, 100.0f); }

void Destructable::Restore() {
    setHealthAmount(maxHealth);
    onRespawn.Invoke();
}

void Destructable::GetDamage(float damage, gloam::Vec3 position) {
    if (IsDestroyed()) return;
    setHealthAmount(HealthAmount() - damage);
    onDamage.Invoke(damage, position);
    // Tested after the listeners: one of them may have changed the health.
    if (IsDestroyed()) onDestroyed.Invoke(damage, position);
}

void Destructable::GetDamageByName(float damage) { GetDamage(damage, transform().position()); }

}  // namespace Decorations
