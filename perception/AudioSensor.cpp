#include "AudioSensor.h"

#include "PlayerAudioSensorDataProvider.h"

#include <gloam/first_person_kit.h>
#include <gloam/scene_check.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Sensors {

void AudioSensor::Activated() {
    waitForSeconds = 0.3;
    StartSequence(UpdateSensor(), "UpdateSensor");
    dataProviders.reserve(4);  // a level's few (the player): room made before the first is heard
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

void AudioSensor::CheckScene(gloam::SceneCheck& check) const {
    const gloam::SceneObject* player = check.firstTagged("Player");
    if (!player) return;
    auto noise = player->getComponent<PlayerAudioSensorDataProvider>();
    auto kit = player->getComponent<gloam::FirstPersonKit>();
    if (!noise || !kit) return;
    // The nearest a walking player comes is right below (or above) the ear, on its own floor.
    const float nearest = std::abs(transform().position().y - player->transform().position().y);
    float loudest = 0;
    for (float d = nearest; d <= nearest + 50; d += 0.05f) loudest = std::max(loudest, noise->loudness(d, kit->walkSpeed));
    if (loudest < threshold)
        check.warning(*this, "threshold",
                      fmt::format("{:g} is never reached by the player walking at {:g} m/s: {:.3g} at best, {:.2f} m "
                                  "from the ear's height (raise the player's runVolumeBySpeed or lower the threshold)",
                                  threshold, kit->walkSpeed, loudest, nearest));
}

void AudioSensor::RemoveNulls() {
    std::erase_if(dataProviders, [](const gloam::Ref<AudioSensorDataProvider>& p) { return !p; });
}

}  // namespace Sensors
