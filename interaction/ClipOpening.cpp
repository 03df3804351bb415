/*
 * Player-tagged colliders set and clear InZone, and Tick ignores E without it. A press flips
 * InOpened, then plays the clip picked by the state before the flip.
 */
#include "ClipOpening.h"

#include <gloam/clip_player.h>
#include <gloam/engine.h>

using namespace gloam;

void ClipOpening::VolumeEntered(Collider& other) {
    if (other.object().compareTag("Player")) InZone = true;
}

void ClipOpening::VolumeExited(Collider& other) {
    if (other.object().compareTag("Player")) InZone = false;
}

void ClipOpening::Tick() {
    if (!engine().input().keyDown("E") || !InZone) return;
    bool wasOpen = InOpened;
    InOpened = !InOpened;
    const char* clip = wasOpen ? closeClip_ : openClip_;
    if (engine().tracing())
        engine().trace("door", {{"object", object().name()}, {"state", wasOpen ? "closing" : "opening"}});
    getComponent<ClipPlayer>()->Play(clip);
}
