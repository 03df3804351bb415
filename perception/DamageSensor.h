#pragma once
// Sensors::DamageSensor: learns of damage through HandleDamage, which an attacker (wired by the
// scene data) calls with itself.

#include "DamageSensorDataProvider.h"
#include "Sensor.h"

#include <gloam/signal.h>

namespace Sensors {

/// Raised with the provider that reported damage.
class DamageEvent : public gloam::Signal<gloam::Ref<DamageSensorDataProvider>> {};

class DamageSensor : public Sensor {
public:
    DamageEvent& OnDamage() { return onDamage; }
    void HandleDamage(gloam::Ref<DamageSensorDataProvider> provider);

    static void describe(auto& c) { c.field("onDamage", &DamageSensor::onDamage); }

private:
    DamageEvent onDamage;
};

}  // namespace Sensors

template <>
struct gloam::FieldCodec<Sensors::DamageEvent> : gloam::FieldCodec<gloam::Signal<gloam::Ref<Sensors::DamageSensorDataProvider>>> {};
