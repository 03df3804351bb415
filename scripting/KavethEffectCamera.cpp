#include "KavethEffectCamera.h"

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
    SaundLevel->Stop();
    switchCameraEffect<VhsTrackingEffect>(*this, PlayerCamera, false);
}
