#include "AudioSensor.h"

#include <algorithm>

namespace Sensors {

void AudioSensor::Activated() {
    waitForSeconds = 0.3;
    StartSequence(UpdateSensor(), "UpdateSensor");
}

void AudioSensor::Deactivated() {
    waitForSeconds.reset();
    StopAllSequences();
}

gloam::Sequence AudioSensor::UpdateSensor() {
    for (;;) {
        RemoveNulls();
        // The length is read again at every step: sources come and go during a pass.
        for (size_t i = 0; i < dataProviders.size(); ++i) {
            gloam::Ref<AudioSensorDataProvider> provider = dataProviders[i];
            if (!provider) continue;  // destroyed since the pass began: no frame spent on it
            if (provider->GetVolume(transform().position()) >= threshold) onDetected.Invoke(provider);
            co_await gloam::WaitFrame();
        }
        co_await gloam::WaitSeconds(waitForSeconds.value_or(0.3));
    }
}

void AudioSensor::VolumeEntered(gloam::Collider& other) {
    gloam::Ref<AudioSensorDataProvider> provider = other.object().getComponent<AudioSensorDataProvider>();
    if (provider && std::find(dataProviders.begin(), dataProviders.end(), provider) == dataProviders.end())
        dataProviders.push_back(provider);
}

void AudioSensor::VolumeExited(gloam::Collider& other) {
    gloam::Ref<AudioSensorDataProvider> provider = other.object().getComponent<AudioSensorDataProvider>();
    if (!provider) return;
    auto it = std::find(dataProviders.begin(), dataProviders.end(), provider);
    if (it != dataProviders.end()) dataProviders.erase(it);
}

void AudioSensor::RemoveNulls() {
    std::erase_if(dataProviders, [](const gloam::Ref<AudioSensorDataProvider>& p) { return !p; });
}

}  // namespace Sensors
