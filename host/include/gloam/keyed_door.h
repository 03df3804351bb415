#pragma once
// KeyedDoor: the door package's keyed door (a platform component; this is the engine's stand-in).
// It swings its object about its own Y axis, from the pose it has when first switched on, by
// `openAngle` degrees over `openTime` seconds of game time, and back. It is used by the E key while
// the player (the first active object tagged "Player") stands within `reach` metres of the door's
// pivot, or by its operation "Use".
//
// Its key lock keeps it shut while the lock is enabled and not unlocked: a use then only plays
// `lockedSound`. Whatever unlocks the lock (a key) sets `keyLock.unlocked`; the door reads it at
// each use. Uses are traced as "door" {"object", "state"}: "locked", "opening", "closing".
//
// Scene data: "keyLock": {"enabled": true, "unlocked": false}, "openAngle" (90), "openTime" (1),
// "reach" (2), "lockedSound", "openSound" (sound clips, none by default).

#include <gloam/script_component.h>
#include <gloam/sound.h>

namespace gloam {

/// The lock of a keyed door.
struct KeyLock {
    bool enabled = true;    // a disabled lock never holds the door
    bool unlocked = false;  // set once the key was found
    /// True while the lock keeps the door shut.
    bool holds() const { return enabled && !unlocked; }
    bool operator==(const KeyLock&) const = default;
};

template <>
struct FieldCodec<KeyLock> : PlainCodec<KeyLock> {
    static bool read(const nlohmann::json& j, KeyLock& out, FieldContext& ctx);
    static void write(const KeyLock& k, nlohmann::json& out);
};

class KeyedDoor : public ScriptComponent {
public:
    KeyLock keyLock;
    float openAngle = 90;  // degrees about the object's own Y axis
    float openTime = 1;    // seconds for a full swing
    float reach = 2;       // metres from the pivot within which the player's E key uses it
    SoundClip lockedSound, openSound;

    /// Opens a shut door (unless the lock holds it), shuts an open one; a door on its way turns back.
    void Use();
    /// True from the use that opened it until the use that shuts it.
    bool isOpen() const { return open_; }
    /// Degrees swung from the shut pose (0 .. openAngle).
    float openAmount() const { return angle_; }

    void Created();
    void Tick();

    static void describe(auto& c) {
        c.field("keyLock", &KeyedDoor::keyLock);
        c.field("openAngle", &KeyedDoor::openAngle);
        c.field("openTime", &KeyedDoor::openTime);
        c.field("reach", &KeyedDoor::reach);
        c.field("lockedSound", &KeyedDoor::lockedSound);
        c.field("openSound", &KeyedDoor::openSound);
        c.operation("Use", &KeyedDoor::Use);
    }

private:
    void trace(const char* state);
    Quat shut_{};
    bool open_ = false;
    float angle_ = 0;
};

}  // namespace gloam
