#pragma once
// InteractiveItem: a thing that reacts to the player's gaze. A gaze Look that rests on the item's
// collider while the looker stands within activateDistance activates it: it switches the objects
// of `enable` on (or makes copies of them) and those of `disable` off, and destroys its own object
// when selfDestroy is set. When the gaze leaves it reverts at once, after deactivateTime, or never,
// as actionType says.
//
// Naming: the read-only `Collider` property is spelled like the engine's collider class, so this
// code names the class `gloam::Collider`. The states and flags are scoped enumerations
// (`STATE::Activated`, `ACTIONS::Enable`), apart from the hooks and list steps of the same names.

#include <gloam/collider.h>
#include <gloam/script_component.h>

#include <vector>

class InteractiveItem : public gloam::ScriptComponent {
public:
    enum class STATE { None = 0, Activated = 1, Deactivated = 2, Transition = 3 };
    /// Bit flags; the scene data gives their sum.
    enum class ACTIONS { EveryTime = 1, Create = 2, Enable = 4, Lock = 8 };

    bool selfDestroy = true;
    ACTIONS actionType{};                     // a sum of ACTIONS bits; none set
    float activateDistance = 1;               // metres from the looker
    float deactivateTime = 0;                 // seconds, items without EveryTime
    gloam::Ref<gloam::Collider> m_Collider;   // none: the collider on the item's own object
    std::vector<gloam::Ref<gloam::SceneObject>> enable;
    std::vector<gloam::Ref<gloam::SceneObject>> disable;
    std::vector<gloam::Ref<gloam::SceneObject>> activated;  // copies made by Create, aligned with `enable`

    STATE State() const { return m_state; }
    /// The collider the item is registered under; none when it found none.
    gloam::Ref<gloam::Collider> Collider() const { return collider_; }

    /// `target` is the looker's position. True when the activation was applied.
    bool Activate(gloam::Vec3 target);
    /// Starts reverting (at once, later or never, by the flags).
    void Deactivate();

    void Created();
    void Destroyed();
    /// Gaze rays pass through trigger volumes: an item whose only collider is one is never looked at.
    void CheckScene(gloam::SceneCheck& check) const;

    static void describe(auto& c) {
        c.field("selfDestroy", &InteractiveItem::selfDestroy);
        c.field("actionType", &InteractiveItem::actionType);
        c.field("activateDistance", &InteractiveItem::activateDistance);
        c.field("deactivateTime", &InteractiveItem::deactivateTime);
        c.field("m_Collider", &InteractiveItem::m_Collider).optional();  // its own object's collider otherwise
        c.field("enable", &InteractiveItem::enable);
        c.field("disable", &InteractiveItem::disable);
    }

private:
    static bool has(ACTIONS set, ACTIONS flag) { return (int(set) & int(flag)) != 0; }
    bool has(ACTIONS flag) const { return has(actionType, flag); }
    void trace(const char* state);
    void Enable(const std::vector<gloam::Ref<gloam::SceneObject>>& obj, ACTIONS action);
    void Disable(const std::vector<gloam::Ref<gloam::SceneObject>>& obj, ACTIONS action);
    void Destroy(const std::vector<gloam::Ref<gloam::SceneObject>>& obj);
    void MakeDeactivate();
    gloam::Sequence DelayDeactivate(float time);

    gloam::Ref<gloam::Collider> collider_;
    STATE m_state = STATE::None;
};
