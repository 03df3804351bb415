#include "DamageSensor.h"

namespace Sensors {

void DamageSensor::HandleDamage(gloam::Ref<DamageSensorDataProvider> provider) { onDamage.Invoke(provider); }

}  // namespace Sensors
