#pragma once
// Sensors::PlayerAudioSensorDataProvider: the player as a noise source, louder the faster the
// player's character controller moves and quieter with distance.

#include "AudioSensorDataProvider.h"

#include <gloam/character_controller.h>
#include <gloam/curve.h>

namespace Sensors {

class PlayerAudioSensorDataProvider : public AudioSensorDataProvider {
public:
    /// Takes the character controller of its own object.
    void Activated();
    /// falloff(distance to `position`) x runVolumeBySpeed(speed); 0 without a controller.
    float GetVolume(gloam::Vec3 position) override;
    /// How loud the player is `distance` metres away, moving at `speed` m/s.
    float loudness(float distance, float speed) const { return falloff(distance) * runVolumeBySpeed(speed); }

    static void describe(auto& c) {
        c.field("falloff", &PlayerAudioSensorDataProvider::falloff);
        c.field("runVolumeBySpeed", &PlayerAudioSensorDataProvider::runVolumeBySpeed);
    }

private:
    gloam::Curve falloff = gloam::Curve::line(0, 1, 10, 0);            // by metres
    gloam::Curve runVolumeBySpeed = gloam::Curve::line(0, 0, 5, 10);   // by metres per second
    gloam::Ref<gloam::CharacterController> characterController;
};

}  // namespace Sensors
