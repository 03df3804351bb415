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

    /// HandleDamage reached by name: scene data wires a hit to it with the attacker's object
    /// (`"argument": {"object": "Player"}`), or a signal whose payload is an object. The object's
    /// own DamageSensorDataProvider is reported; an object without one is named in a warning and
    /// nothing is raised.
    void HandleDamageFrom(gloam::Ref<gloam::SceneObject> attacker);

    static void describe(auto& c) {
        c.field("onDamage", &DamageSensor::onDamage);
        c.operation("HandleDamage", &DamageSensor::HandleDamageFrom);
    }

private:
    DamageEvent onDamage;
};

}  // namespace Sensors

template <>
struct gloam::FieldCodec<Sensors::DamageEvent> : gloam::FieldCodec<gloam::Signal<gloam::Ref<Sensors::DamageSensorDataProvider>>> {};
