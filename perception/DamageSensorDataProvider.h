#pragma once
// Sensors::DamageSensorDataProvider: an attacker as a damage sensor reports it.

#include "SensorDataProvider.h"

namespace Sensors {

class DamageSensorDataProvider : public SensorDataProvider {
public:
    bool IsDetecting(Sensor&) override { return true; }
};

}  // namespace Sensors
