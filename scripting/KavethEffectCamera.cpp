/*
 * Switches one effect on the player's camera from three operations that share nothing but that
 * effect's on/off state, so the latest switch wins. KavethStop called 1 s into KavethWre clears
 * the picture at 3 s, while KavethWre still stops the sound at 5 s.
 */
#include "KavethEffectCamera.h"

#include <gloam/engine.h>

#include "CameraEffectSwitch.h"

#include <gloam/camera_effects.h>

using gloam::VhsTrackingEffect;

void KavethEffectCamera::KavethAtack() { switchCameraEffect<VhsTrackingEffect>(*this, PlayerCamera, true); }

gloam::Sequence KavethEffectCamera::KavethStop() {
    co_await gloam::WaitSeconds(2);
    switchCameraEffect<VhsTrackingEffect>(*this, PlayerCamera, false);
}

gloam::Sequence KavethEffectCamera::KavethWre() {
    switchCameraEffect<VhsTrackingEffect>(*this, PlayerCamera, true);
    co_await gloam::WaitSeconds(5);
    // Without its sound the scare still ends: the distortion must not stay on for good.
    if (SaundLevel) SaundLevel->Stop();
    else engine().log().warning("{}: 'SaundLevel' is not set; no level sound to stop", ScriptComponent::describe());
    switchCameraEffect<VhsTrackingEffect>(*this, PlayerCamera, false);
}
