#pragma once
// Sensors::SensorDataProvider: something a sensor can perceive. It sits on the same object as
// the collider that enters a sensor's volume.

#include <gloam/script_component.h>

class Sensor;

namespace Sensors {

class SensorDataProvider : public gloam::ScriptComponent {
public:
    /// Whether `sensor` may perceive this provider now.
    virtual bool IsDetecting(Sensor& sensor) = 0;
};

}  // namespace Sensors
