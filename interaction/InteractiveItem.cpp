/*
 * Registers an item under its collider so that a gaze can find it, then switches two lists of
 * objects as the gaze arrives and leaves. Activate applies the switch, and Deactivate leads to
 * MakeDeactivate, which undoes it at once with EveryTime or after a wait otherwise. Both methods
 * test m_state, so a revert in progress blocks a new activation, and the bits of actionType choose
 * between copies and originals.
 */
#include "InteractiveItem.h"

#include "Look.h"

#include <gloam/scene_check.h>
#include <gloam/engine.h>

using namespace gloam;

void InteractiveItem::trace(const char* state) {
    if (engine().tracing()) engine().trace("item", {{"object", object().name()}, {"state", state}});
}

void InteractiveItem::Created() {
    if (m_Collider) collider_ = m_Collider;
    else {
        collider_ = getComponent<gloam::Collider>();
        if (!collider_) log().error("Add component [Collider] at: {}", object().name());
    }
    if (collider_) Look::AddInteractiveItem(*this);
    // With neither flag an activation still succeeds but switches nothing in either list, hence
    // the warning.
    if (!has(ACTIONS::Enable) && !has(ACTIONS::Create))
        log().warning("Doesn't set activation flag(Enable|Create) on {}", object().name());
    // Deactivate tests Lock first, so a Lock left in place would keep EveryTime from ever
    // reverting. For example 13 (1+4+8) becomes 5 (1+4).
    if (has(ACTIONS::EveryTime) && has(ACTIONS::Lock)) {
        actionType = ACTIONS(int(actionType) & ~int(ACTIONS::Lock));
        log().warning("Use EveryTime or Lock flag. Lock flag was removed.");
    }
}

void InteractiveItem::Destroyed() { Look::RemoveInteractiveItem(*this); }

bool InteractiveItem::Activate(Vec3 target) {
    if (m_state == STATE::Activated || m_state == STATE::Transition) return false;
    if (distance(transform().position(), target) > activateDistance) return false;
    Enable(enable, actionType);
    Disable(disable, actionType);
    m_state = STATE::Activated;
    trace("activated");
    return true;
}

void InteractiveItem::Deactivate() {
    if (has(ACTIONS::Lock) || m_state == STATE::Transition) return;
    // With EveryTime, MakeDeactivate moves the state on to Deactivated within this call; otherwise
    // it stays Transition and the item cannot be activated again.
    m_state = STATE::Transition;
    if (has(ACTIONS::EveryTime)) MakeDeactivate();
    // A switched-off item cannot wait; like a wait cut short by switching it off, it never reverts.
    else if (object().activeInHierarchy() && !object().isDestroyed()) StartSequence(DelayDeactivate(deactivateTime), "DelayDeactivate");
}

void InteractiveItem::Enable(const std::vector<Ref<SceneObject>>& obj, ACTIONS action) {
    if (has(action, ACTIONS::Create)) {
        // Sized up front so that copy i belongs to entry i; an empty entry leaves a null copy.
        activated.assign(obj.size(), nullptr);
        for (size_t i = 0; i < obj.size(); ++i) {
            SceneObject* original = obj[i].get();
            if (!original) continue;
            activated[i] = engine().instantiate(*original, original->transform().position(), original->transform().rotation());
        }
        if (has(action, ACTIONS::Enable))
            for (auto& copy : activated)
                if (copy) copy->setActive(true);
    } else if (has(action, ACTIONS::Enable)) {
        for (auto& o : obj)
            if (o) o->setActive(true);
    }
    if (selfDestroy) gloam::destroy(object());
}

void InteractiveItem::Disable(const std::vector<Ref<SceneObject>>& obj, ACTIONS action) {
    if (!has(action, ACTIONS::Create) && !has(action, ACTIONS::Enable)) return;
    for (auto& o : obj)
        if (o) o->setActive(false);
}

void InteractiveItem::Destroy(const std::vector<Ref<SceneObject>>& obj) {
    for (auto& o : obj) gloam::destroy(o);
    if (selfDestroy) gloam::destroy(object());
}

void InteractiveItem::MakeDeactivate() {
    // Create wins over Enable, as in the method Enable: with 6 (2+4) only copies were switched on,
    // so they are destroyed and the originals are left alone.
    if (has(ACTIONS::Create)) {
        Destroy(activated);
        // Passes plain Enable because actionType holds Create here, which would copy these objects
        // and overwrite `activated`.
        Enable(disable, ACTIONS::Enable);
    } else if (has(ACTIONS::Enable)) {
        // The lists trade places: what activation switched off comes on, and the reverse.
        Enable(disable, actionType);
        Disable(enable, actionType);
    }
    if (has(ACTIONS::EveryTime)) m_state = STATE::Deactivated;
    trace("reverted");
}

Sequence InteractiveItem::DelayDeactivate(float time) {
    co_await WaitSeconds(time);
    MakeDeactivate();
}

void InteractiveItem::CheckScene(gloam::SceneCheck& check) const {
    const gloam::Collider* mine = m_Collider.get();
    // Same order of choice as in Created, so the check judges the collider the item will register
    // under.
    if (!mine)
        if (auto own = getComponent<gloam::Collider>()) mine = own.get();
    if (!mine) {
        check.error(*this, "m_Collider", "no collider: neither this field nor the item's own object has one, so the gaze never meets it");
        return;
    }
    if (!mine->isTrigger) return;
    for (auto& c : mine->object().components())
        if (auto* other = dynamic_cast<const gloam::Collider*>(c.get()); other && !other->isTrigger) return;
    check.error(*this, "m_Collider",
                fmt::format("the item's only collider (on '{}') is a trigger volume, and gaze rays pass through "
                            "triggers: it is never looked at (add a solid Collider)",
                            mine->object().path()));
}
