#pragma once
// creatures::AIZvuk (scene data: "AIZvuk"): the chaser with a chase sound. It walks by its agent
// alone (no forward push of its own) and turns to face the player; each chase start plays
// `ASound` once on the SoundEmitter of `SaundLevel`'s object, and giving up stops `SaundLevel`.
// Behaviour and the shared fields: Chaser.h.

#include "Chaser.h"

namespace creatures {

class AIZvuk : public Chaser<float> {
public:
    gloam::SoundClip ASound;                   // the chase sound
    gloam::Ref<gloam::SoundEmitter> SaundLevel;

    AIZvuk();

    static void describe(auto& c) {
        Chaser<float>::describe(c);
        c.field("ASound", &AIZvuk::ASound);
        c.field("SaundLevel", &AIZvuk::SaundLevel).optional();
    }

protected:
    void chaseStarted() override;
    void chaseEnded() override;
};

}  // namespace creatures
