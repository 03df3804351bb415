#pragma once
// PlayerDamageReceiver: the first-person kit's health. Hurt by damage records (the monster) and
// by the message "Damage" with a float amount (the chasers). At zero health the player dies,
// once: the kit on the same object stops taking input, the listed objects are switched on and
// the listed templates copied. Each hurt is traced as "damage" {"object", "amount", "health"},
// the death as "death" {"object"}. A level's ending calls `Spare` (the message "Spare"): from then
// on nothing hurts the player, so a level that is won cannot be lost on the way to its results.

#include <gloam/script_component.h>

#include <vector>

namespace gloam {

/// The kind of a hurt, as the kit knows it. `Unknown` is its value for an unspecified one.
enum class DamageKind { Unknown, Melee, Fall };

/// One hurt: an amount of health, who dealt it and who set it going (the same, for a strike).
struct DamageRecord {
    float amount = 0;
    Ref<TransformNode> source;
    Ref<TransformNode> originatingSource;
    DamageKind kind = DamageKind::Unknown;
};

class PlayerDamageReceiver : public ScriptComponent {
public:
    float health = 100.0f;
    /// Switched on when the player dies (the level's death object).
    std::vector<Ref<SceneObject>> activateOnDeath;
    /// Copied (templates or scene objects) when the player dies, at their own placement.
    std::vector<Ref<SceneObject>> createOnDeath;

    /// Takes `record.amount` off the health (not below 0). Ignored once dead, and for negative
    /// amounts (a hurt never heals; logged). An amount of 0 is traced and changes nothing.
    void hurt(const DamageRecord& record);
    /// The message "Damage": a hurt of `amount` of kind Unknown with no source.
    void Damage(float amount);
    /// The message "Spare": every later hurt is ignored (not traced). Logged once.
    void Spare();

    bool dead() const { return dead_; }
    bool spared() const { return spared_; }
    /// The last hurt taken (amount 0 and no sources before any).
    const DamageRecord& lastDamage() const { return last_; }

    /// A player whose death switches nothing on: the game would go on with a dead player.
    void CheckScene(SceneCheck& check) const;

    static void describe(auto& c) {
        c.field("health", &PlayerDamageReceiver::health);
        c.field("activateOnDeath", &PlayerDamageReceiver::activateOnDeath);
        c.field("createOnDeath", &PlayerDamageReceiver::createOnDeath);
        c.operation("Damage", &PlayerDamageReceiver::Damage);
        c.operation("Spare", &PlayerDamageReceiver::Spare);
    }

private:
    void die();
    bool dead_ = false;
    bool spared_ = false;
    DamageRecord last_;
};

}  // namespace gloam
