#pragma once
// HauntedDoll: what the four haunted dolls share. A doll moves by its own PoseAnimator (the scene's
// state machine plays its states on its own); the doll's script watches which state plays and
// plays the doll's numbered sounds through its SoundEmitter in step with it. The dolls never move
// themselves, react to the player or touch the animator.
//
// Not a script of its own: HauntedBabyDoll, HauntedLaughingDoll, HauntedMonkeyDoll and
// HauntedVentriloquistDoll derive from it. Each change of a doll's phase counter is traced as
// "doll" {"object", "phase"}; the sounds show as "sound" events.

#include <gloam/pose_animator.h>
#include <gloam/sound.h>
#include <gloam/script_component.h>

#include <set>
#include <string_view>
#include <vector>

class HauntedDoll : public gloam::ScriptComponent {
public:
    /// Takes the doll's SoundEmitter (and its PoseAnimator) from its own object.
    void Created();

    static void describe(auto& c) { c.field("sounds", &HauntedDoll::sounds); }

protected:
    /// Whether the doll has what its sound loop needs; logs an error naming what is missing.
    bool Ready();
    /// The animator's current state on its first layer is `state`.
    bool InState(std::string_view state);
    /// The animator is in a transition into `state` (first layer).
    bool Entering(std::string_view state);
    /// The emitter plays nothing.
    bool Silent() const;
    /// Sets the emitter's clip to sounds[k]; false (logged once per index) when there is none.
    bool SetClip(int k);
    /// Sets the clip to sounds[k] and plays it from the start.
    void PlaySound(int k);
    /// Traces a new value of the phase counter.
    void TracePhase(int phase);

    std::vector<gloam::SoundClip> sounds;
    gloam::Ref<gloam::SoundEmitter> _audioSource;
    gloam::Ref<gloam::PoseAnimator> animator;

private:
    std::set<int> missingReported;
};
