/*
 * Overrides Chaser's two hooks, which Chaser::Tick calls when a chase begins and ends, also when
 * the player is gone.
 */
#include "AIZvuk.h"

namespace creatures {

AIZvuk::AIZvuk() : Chaser<float>({.pushesForward = false, .turnsToTarget = true, .strikeVolume = 0.7f}) {}

void AIZvuk::chaseStarted() {
    // An empty SaundLevel leaves the chase silent.
    if (!SaundLevel) return;
    gloam::Ref<gloam::SoundEmitter> emitter = SaundLevel->object().getComponent<gloam::SoundEmitter>();
    emitter->clip = ASound;
    // The scale applies on top of the emitter's own volume, which strikes cancel out.
    emitter->PlayOneShot(ASound, 0.7f);
}

void AIZvuk::chaseEnded() {
    if (SaundLevel) SaundLevel->Stop();
}

}  // namespace creatures
