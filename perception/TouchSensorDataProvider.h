#pragma once
// Sensors::TouchSensorDataProvider: something a touch sensor feels.

#include "SensorDataProvider.h"

namespace Sensors {

class TouchSensorDataProvider : public SensorDataProvider {
public:
    bool IsDetecting(Sensor&) override { return true; }
};

}  // namespace Sensors
