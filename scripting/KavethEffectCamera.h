#pragma once
// The ghost girl's camera scare: messages from scene data switch the VHS-tracking distortion of
// the player's camera on and off. Each call runs on its own; nothing is remembered between them.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class KavethEffectCamera : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> PlayerCamera;  // carries the VhsTrackingEffect
    gloam::Ref<gloam::SoundEmitter> SaundLevel;   // the level sound KavethWre stops

    /// Distortion on, at once.
    void KavethAtack();
    /// Distortion off after 2 s.
    gloam::Sequence KavethStop();
    /// Distortion on; 5 s later SaundLevel stops and the distortion goes off.
    gloam::Sequence KavethWre();

    static void describe(auto& c) {
        c.field("PlayerCamera", &KavethEffectCamera::PlayerCamera);
        c.field("SaundLevel", &KavethEffectCamera::SaundLevel).optional();
        c.operation("KavethAtack", &KavethEffectCamera::KavethAtack);
        c.operation("KavethStop", &KavethEffectCamera::KavethStop);
        c.operation("KavethWre", &KavethEffectCamera::KavethWre);
    }
};
