/*
 * Turns a reported hit into onDamage; a hit that arrives by name carries the attacker's object,
 * which is first resolved to its provider.
 */
#include "DamageSensor.h"

#include <gloam/engine.h>

namespace Sensors {

void DamageSensor::HandleDamage(gloam::Ref<DamageSensorDataProvider> provider) { onDamage.Invoke(provider); }

void DamageSensor::HandleDamageFrom(gloam::Ref<gloam::SceneObject> attacker) {
    gloam::SceneObject* o = attacker.get();
    gloam::Ref<DamageSensorDataProvider> provider = o ? o->getComponent<DamageSensorDataProvider>() : nullptr;
    // Reached both by an attacker that is gone and by a live object lacking the component; the
    // message tells them apart through o.
    if (!provider) {
        engine().log().warning("{}: HandleDamage: {} has no Sensors.DamageSensorDataProvider; no damage is reported",
                               ScriptComponent::describe(), o ? "'" + o->path() + "'" : std::string("the attacker (gone)"));
        return;
    }
    HandleDamage(provider);
}

}  // namespace Sensors
