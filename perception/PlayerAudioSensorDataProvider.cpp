/*
 * Computes the player's noise at a point from distance and current speed, through the controller
 * fetched on activation.
 */
#include "PlayerAudioSensorDataProvider.h"

namespace Sensors {

void PlayerAudioSensorDataProvider::Activated() { characterController = getComponent<gloam::CharacterController>(); }

float PlayerAudioSensorDataProvider::GetVolume(gloam::Vec3 position) {
    if (!characterController) return 0;
    float d = gloam::distance(transform().position(), position);
    float s = characterController->velocity().length();
    // With the default curves, 5 m away at 5 m/s gives 0.5 x 10 = 5.
    return falloff(d) * runVolumeBySpeed(s);
}

}  // namespace Sensors
