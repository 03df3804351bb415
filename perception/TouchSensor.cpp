/*
 * Lists the providers in touch and raises a signal only when that list changes, so starts and ends
 * pair up per provider.
 */
#include "TouchSensor.h"

#include <algorithm>

namespace Sensors {

void TouchSensor::VolumeEntered(gloam::Collider& collision) {
    gloam::Ref<TouchSensorDataProvider> provider = collision.object().getComponent<TouchSensorDataProvider>();
    if (!provider || std::find(providers.begin(), providers.end(), provider) != providers.end()) return;
    // Listed before the signal goes out, so listeners run with the contact already recorded.
    providers.push_back(provider);
    onTouchStart.Invoke(provider);
}

void TouchSensor::VolumeExited(gloam::Collider& collision) {
    gloam::Ref<TouchSensorDataProvider> provider = collision.object().getComponent<TouchSensorDataProvider>();
    if (!provider) return;
    auto it = std::find(providers.begin(), providers.end(), provider);
    // When an object has two colliders, the first exit removes its provider and the second ends
    // here silently.
    if (it == providers.end()) return;
    providers.erase(it);
    onTouchEnd.Invoke(provider);
}

}  // namespace Sensors
