#pragma once
// Sensors::AudioSensorDataProvider: a noise source; how loud it is as heard at a position.

#include "SensorDataProvider.h"

#include <gloam/math.h>

namespace Sensors {

class AudioSensorDataProvider : public SensorDataProvider {
public:
    bool IsDetecting(Sensor&) override { return true; }
    /// The loudness of this source as heard at `position`.
    virtual float GetVolume(gloam::Vec3 position) = 0;
};

}  // namespace Sensors
