#pragma once
// Sensors::TouchSensor: feels providers coming into its trigger volume and leaving it. Contact
// is kept per provider, not per collider.

#include "Sensor.h"
#include "TouchSensorDataProvider.h"

#include <gloam/collider.h>
#include <gloam/signal.h>

#include <vector>

namespace Sensors {

class TouchEvent : public gloam::Signal<gloam::Ref<TouchSensorDataProvider>> {};

class TouchSensor : public Sensor {
public:
    TouchEvent& OnTouchStart() { return onTouchStart; }
    TouchEvent& OnTouchEnd() { return onTouchEnd; }

    void VolumeEntered(gloam::Collider& collision);
    void VolumeExited(gloam::Collider& collision);

    static void describe(auto& c) {
        c.field("onTouchStart", &TouchSensor::onTouchStart);
        c.field("onTouchEnd", &TouchSensor::onTouchEnd);
    }

private:
    TouchEvent onTouchStart;
    TouchEvent onTouchEnd;
    std::vector<gloam::Ref<TouchSensorDataProvider>> providers;
};

}  // namespace Sensors

template <>
struct gloam::FieldCodec<Sensors::TouchEvent> : gloam::FieldCodec<gloam::Signal<gloam::Ref<Sensors::TouchSensorDataProvider>>> {};
