#pragma once
// The steps every scripted door repeats: switching its use object's collider, the motion's sound
// and clip, and the "door" trace event. Each door script strings them together in its own order.

#include <gloam/clip_player.h>
#include <gloam/scene_object.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

namespace door {

/// Switches the first Collider of `use` on or off; a use object without one is a scene fault
/// (MissingReference, logged by the engine at the hook).
void setUseCollider(const gloam::Ref<gloam::SceneObject>& use, bool on);

/// On the SoundEmitter of `root`: sets its clip to `sound`, then plays `sound` once at `volume`
/// (a scale of the emitter's own volume).
void playSound(const gloam::Ref<gloam::SceneObject>& root, const gloam::SoundClip& sound, float volume);

/// On the ClipPlayer of `root`: makes `clip` the current clip and plays it. Returns the clip's
/// length in seconds, which is how long the motion lasts.
float playClip(const gloam::Ref<gloam::SceneObject>& root, const gloam::AnimationClip& clip);

/// Starts one motion of `door`: `sound` at `volume` (playSound), `clip` (playClip) on `root`, and
/// the trace `state` ("opening" or "closing"). Returns the motion's length in seconds.
float startMotion(const gloam::ScriptComponent& door, const gloam::Ref<gloam::SceneObject>& root,
                  const gloam::AnimationClip& clip, const gloam::SoundClip& sound, float volume,
                  const char* state);

/// Traces "door" {"object", "state"} for the door's object: "opening", "open", "closing", "shut".
void trace(const gloam::ScriptComponent& door, const char* state);

}  // namespace door
