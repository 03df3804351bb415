/*
 * Gives the dolls their shared view of animator and emitter: state queries on layer 0, and sounds
 * chosen by index. Created fetches both components, and Ready must have returned true before a
 * sequence starts, because the other helpers use them without a null check.
 */
#include "HauntedDoll.h"

#include <gloam/engine.h>

using namespace gloam;

void HauntedDoll::Created() {
    _audioSource = getComponent<SoundEmitter>();
    animator = getComponent<PoseAnimator>();
}

bool HauntedDoll::Ready() {
    if (_audioSource && animator) return true;
    engine().log().error("{}: the doll needs a SoundEmitter and a PoseAnimator on its object; it stays silent",
                         ScriptComponent::describe());
    return false;
}

// By the machine's state names: the state infos would copy them.
bool HauntedDoll::InState(std::string_view state) {
    const std::string& now = animator->machine().currentStateName(0);
    // An empty state name matches nothing, not even an empty argument.
    return !now.empty() && now == state;
}

bool HauntedDoll::Entering(std::string_view state) {
    if (!animator->isInTransition(0)) return false;
    // The next state is asked for only during a transition.
    const std::string& next = animator->machine().nextStateName(0);
    return !next.empty() && next == state;
}

bool HauntedDoll::Silent() const { return !_audioSource->isPlaying(); }

bool HauntedDoll::SetClip(int k) {
    // With three sounds, 0 to 2 are valid and 3 is refused. The insert succeeds once per index, so
    // a loop that asks every frame logs a single error.
    if (k < 0 || k >= int(sounds.size())) {
        // A sound the scene did not give: the doll goes on through its phases without it.
        if (missingReported.insert(k).second)
            engine().log().error("{}: no sound {} in 'sounds' (it has {}); that sound is skipped", ScriptComponent::describe(), k,
                                 sounds.size());
        return false;
    }
    _audioSource->clip = sounds[k];
    return true;
}

void HauntedDoll::PlaySound(int k) {
    // After a refused index nothing plays, so the clip set earlier is not heard in its place.
    if (SetClip(k)) _audioSource->Play();
}

void HauntedDoll::TracePhase(int phase) {
    if (engine().tracing()) engine().trace("doll", {{"object", object().name()}, {"phase", phase}});
}
