/*
 * Swings an object between the rotation it had in Created and one turned by openAngle about its
 * own up axis, and reads and writes the lock that can keep it shut. Use only flips open_; Tick
 * then moves angle_ towards the matching target, so a door used halfway turns back from where it
 * stands. Created must run before the first Tick, as each pose is built from shut_.
 */
#include <gloam/engine.h>
#include <gloam/keyed_door.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace gloam {

bool FieldCodec<KeyLock>::read(const nlohmann::json& j, KeyLock& out, FieldContext& ctx) {
    if (!j.is_object()) return ctx.fail("expected a key lock {\"enabled\", \"unlocked\"}, got " + jsonTypeName(j)), false;
    // Filled aside and copied at the end: a key left out keeps KeyLock's default, and a bad one
    // leaves out untouched.
    KeyLock k;
    for (auto& [key, v] : j.items()) {
        if (key != "enabled" && key != "unlocked") return ctx.fail("a key lock has no '" + key + "'"), false;
        if (!v.is_boolean()) return ctx.fail("a key lock's \"" + key + "\" must be true or false"), false;
        (key == "enabled" ? k.enabled : k.unlocked) = v.get<bool>();
    }
    out = k;
    return true;
}

void FieldCodec<KeyLock>::write(const KeyLock& k, nlohmann::json& out) { out = {{"enabled", k.enabled}, {"unlocked", k.unlocked}}; }

void KeyedDoor::Created() { shut_ = transform().localRotation(); }

void KeyedDoor::trace(const char* state) {
    if (engine().tracing()) engine().trace("door", {{"object", object().name()}, {"state", state}});
}

void KeyedDoor::Use() {
    // The lock is asked only on opening; an open door can still be closed.
    if (!open_ && keyLock.holds()) {
        trace("locked");
        if (!lockedSound.empty()) SoundEmitter::PlayClipAtPoint(lockedSound, transform().position());
        return;
    }
    open_ = !open_;
    trace(open_ ? "opening" : "closing");
    if (open_ && !openSound.empty()) SoundEmitter::PlayClipAtPoint(openSound, transform().position());
}

void KeyedDoor::Tick() {
    if (engine().input().keyDown("E")) {
        Ref<SceneObject> player = engine().findWithTag("Player");
        if (player && distance(player->transform().position(), transform().position()) <= reach) Use();
    }
    float target = open_ ? openAngle : 0.0f;
    if (angle_ == target) return;
    // openTime is for the full swing: 90 degrees in 2 seconds is 45 a second.
    float step = openTime > 0 ? std::fabs(openAngle) / openTime * engine().clock().deltaTime() : std::fabs(openAngle);
    angle_ = angle_ < target ? std::min(angle_ + step, target) : std::max(angle_ - step, target);
    transform().setLocalRotation(shut_ * Quat::angleAxis(angle_, Vec3::up()));
}

}  // namespace gloam
