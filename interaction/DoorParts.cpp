/*
 * Holds stateless helpers that look up the needed component on the given object at each call. The
 * door scripts keep dclosed and the timers themselves; startMotion only begins a motion and hands
 * back how long to wait.
 */
#include "DoorParts.h"

#include <gloam/collider.h>
#include <gloam/engine.h>

namespace door {

void setUseCollider(const gloam::Ref<gloam::SceneObject>& use, bool on) {
    use->getComponent<gloam::Collider>()->setEnabled(on);
}

void playSound(const gloam::Ref<gloam::SceneObject>& root, const gloam::SoundClip& sound, float volume) {
    gloam::Ref<gloam::SoundEmitter> emitter = root->getComponent<gloam::SoundEmitter>();
    // PlayOneShot gets the sound directly; this assignment also leaves it as the emitter's current
    // clip.
    emitter->clip = sound;
    emitter->PlayOneShot(sound, volume);
}

float playClip(const gloam::Ref<gloam::SceneObject>& root, const gloam::AnimationClip& clip) {
    gloam::Ref<gloam::ClipPlayer> player = root->getComponent<gloam::ClipPlayer>();
    player->setClip(clip);
    player->Play();
    return clip.length;
}

void trace(const gloam::ScriptComponent& door, const char* state) {
    gloam::Engine& e = door.engine();
    // Tested first, so the event's fields are built only while tracing is on.
    if (e.tracing()) e.trace("door", {{"object", door.object().name()}, {"state", state}});
}

float startMotion(const gloam::ScriptComponent& door, const gloam::Ref<gloam::SceneObject>& root,
                  const gloam::AnimationClip& clip, const gloam::SoundClip& sound, float volume,
                  const char* state) {
    playSound(root, sound, volume);
    // A clip of length 1.5 makes the caller wait 1.5 s before it marks the motion finished.
    const float length = playClip(root, clip);
    trace(door, state);
    return length;
}

}  // namespace door
