#pragma once
// Sensors::AudioSensor: hearing. It polls the noise sources inside its trigger volume, one per
// frame, then pauses 0.3 s, and raises onDetected for each source at or above its threshold.

#include "AudioSensorDataProvider.h"
#include "Sensor.h"

#include <gloam/collider.h>
#include <gloam/sequence.h>
#include <gloam/signal.h>

#include <optional>
#include <vector>

namespace Sensors {

class AudioEvent : public gloam::Signal<gloam::Ref<AudioSensorDataProvider>> {};

class AudioSensor : public Sensor {
public:
    AudioEvent& OnDetected() { return onDetected; }

    /// Makes the pause and starts the polling.
    void Activated();
    /// Drops the pause and stops the component's sequences.
    void Deactivated();
    void VolumeEntered(gloam::Collider& other);
    void VolumeExited(gloam::Collider& other);
    /// Ears that can never hear the player walking (at the kit's walking speed, as near as the
    /// ear's height above the player's floor allows) are warned about.
    void CheckScene(gloam::SceneCheck& check) const;

    static void describe(auto& c) {
        c.field("threshold", &AudioSensor::threshold);
        c.field("onDetected", &AudioSensor::onDetected);
    }

private:
    gloam::Sequence UpdateSensor();
    void RemoveNulls();

    float threshold = 10;
    AudioEvent onDetected;
    std::optional<double> waitForSeconds;  // the pause between passes, while active
    std::vector<gloam::Ref<AudioSensorDataProvider>> dataProviders;
};

}  // namespace Sensors

template <>
struct gloam::FieldCodec<Sensors::AudioEvent> : gloam::FieldCodec<gloam::Signal<gloam::Ref<Sensors::AudioSensorDataProvider>>> {};
