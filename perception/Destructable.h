#pragma once
// Decorations::Destructable: health of a destructible thing, kept as a percentage of maxHealth,
// with signals for hits, destruction and respawn.

#include "IDestroyable.h"

#include <gloam/script_component.h>
#include <gloam/signal.h>

namespace Decorations {

/// Raised on every accepted hit: (damage amount, position of the hit).
class OnDecorationDamageOrvelEvent : public gloam::Signal<float, gloam::Vec3> {};
/// Raised by the hit that destroys the thing: (damage amount, position of the hit).
class OnDecorationDestroyed : public gloam::Signal<float, gloam::Vec3> {};

class Destructable : public gloam::ScriptComponent, public IDestroyable {
public:
    OnDecorationDamageOrvelEvent& OnDamage() { return onDamage; }
    // For host tools and tests; scripts wire these two in scene data.
    OnDecorationDestroyed& OnDestroyed() { return onDestroyed; }
    gloam::Signal<>& OnRespawn() { return onRespawn; }

    /// maxHealth x currentHealthPercent / 100. Writing stores v x 100 / maxHealth, clamped to
    /// 0..100, and raises nothing. The percentage is kept in double precision and the amount is
    /// multiplied before it is divided, so whole amounts read back exactly (100 - 70 is 30, not
    /// 30.0000019): a hit to exactly a panic level is at that level.
    float HealthAmount() const;
    void setHealthAmount(float v);

    /// Back to full health; raises onRespawn.
    void Restore();
    /// Ignored once destroyed; otherwise lowers health (a negative amount heals), raises
    /// onDamage, and onDestroyed when this hit destroyed the thing.
    void GetDamage(float damage, gloam::Vec3 position) override;

    /// A health that cannot be (maxHealth 0 or below, a percentage outside 0 to 100).
    void CheckScene(gloam::SceneCheck& check) const;

    static void describe(auto& c) {
        c.field("maxHealth", &Destructable::maxHealth);
        c.field("currentHealthPercent", &Destructable::currentHealthPercent);
        c.field("onDamage", &Destructable::onDamage);
        c.field("onDestroyed", &Destructable::onDestroyed);
        c.field("onRespawn", &Destructable::onRespawn);
        c.operation("Restore", &Destructable::Restore);
        c.operation("GetDamage", &Destructable::GetDamageByName);
    }

private:
    /// GetDamage reached by name (a wired signal, a message), which carries one value: the
    /// amount; the hit is placed at the thing's own position.
    void GetDamageByName(float damage);

    // Destroyed while at most a hundredth of one per cent is left.
    bool IsDestroyed() const { return currentHealthPercent <= 0.01; }

    float maxHealth = 100;
    double currentHealthPercent = 100;
    OnDecorationDamageOrvelEvent onDamage;
    OnDecorationDestroyed onDestroyed;
    gloam::Signal<> onRespawn;
};

}  // namespace Decorations

// The two damage signals are wired in scene data like any (float, Vec3) signal.
template <>
struct gloam::FieldCodec<Decorations::OnDecorationDamageOrvelEvent> : gloam::FieldCodec<gloam::Signal<float, gloam::Vec3>> {};
template <>
struct gloam::FieldCodec<Decorations::OnDecorationDestroyed> : gloam::FieldCodec<gloam::Signal<float, gloam::Vec3>> {};
