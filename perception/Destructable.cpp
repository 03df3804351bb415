/*
 * Keeps health as a percentage and converts to an amount and back around each hit. A hit is first
 * tested against the destroyed state, then lowers the health, then raises onDamage and, if nothing
 * is left, onDestroyed. Restore refills the health and raises onRespawn.
 */
#include "Destructable.h"

#include <gloam/scene_check.h>

#include <fmt/format.h>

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
    // This also stops a negative amount from reviving a destroyed thing; Restore has no such test.
    if (IsDestroyed()) return;
    // With maxHealth 200 at 50 per cent, a hit of 30 takes 100 to 70 and stores 35; a hit beyond
    // what is left stores 0.
    setHealthAmount(HealthAmount() - damage);
    onDamage.Invoke(damage, position);
    // Tested after the listeners: one of them may have changed the health.
    if (IsDestroyed()) onDestroyed.Invoke(damage, position);
}

void Destructable::CheckScene(gloam::SceneCheck& check) const {
    // Written as a negated comparison so that NaN is reported too.
    if (!(maxHealth > 0))
        check.error(*this, "maxHealth", fmt::format("{:g} is not above 0: the health is a share of it, so every hurt breaks the sums", maxHealth));
    if (!(currentHealthPercent >= 0 && currentHealthPercent <= 100))
        check.error(*this, "currentHealthPercent", fmt::format("{:g} is outside 0 to 100 (a percentage of maxHealth)", currentHealthPercent));
}

void Destructable::GetDamageByName(float damage) { GetDamage(damage, transform().position()); }

}  // namespace Decorations
