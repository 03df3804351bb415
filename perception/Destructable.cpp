#include "Destructable.h"

#include <algorithm>

namespace Decorations {

float Destructable::HealthAmount() const { return float(double(maxHealth) * currentHealthPercent / 100.0); }

void Destructable::setHealthAmount(float v) {
    currentHealthPercent = std::clamp(double(v) * 100.0 / double(maxHealth), 0.0, 100.0);
}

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
