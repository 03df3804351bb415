#include "VisualSensor.h"

#include <gloam/engine.h>

#include <algorithm>

namespace Sensors {

namespace {
using ProviderRef = gloam::Ref<VisualSensorDataProvider>;

bool contains(const std::vector<ProviderRef>& list, const ProviderRef& p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}
bool erase(std::vector<ProviderRef>& list, const ProviderRef& p) {
    auto it = std::find(list.begin(), list.end(), p);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}
}  // namespace

ProviderRef VisualSensor::GetVisible(int index) const {
    if (index < 0 || index >= VisibleCount()) return {};
    return visible[size_t(index)];
}

void VisualSensor::Activated() {
    // Disabling the component does not end the sweep; enabling it again must not start a second
    // one beside it (twice the cost, and a provider whose points disagree would flip twice a frame).
    StopSequence("UpdateVisibility");
    StartSequence(UpdateVisibility(), "UpdateVisibility");
    dataProviders.reserve(4);  // a level's few (the player): room made before the first comes in view
}

gloam::Sequence VisualSensor::UpdateVisibility() {
    for (;;) {
        Sweep();
        co_await gloam::WaitFrame();
    }
}

void VisualSensor::Sweep() {
    visible.clear();
    // By index, re-reading the length: listeners run inside the sweep and may change the list.
    for (size_t i = 0; i < dataProviders.size(); ++i) {
        ProviderRef provider = dataProviders[i];
        for (int j = 0; provider && j < provider->VisiblityPointsCount(); ++j) {
            gloam::Vec3 s = transform().position();
            gloam::Vec3 p = provider->transform().transformPoint(provider->GetVisibilityPoint(j));
            gloam::Vec3 d = p - s;
            bool seen = provider->IsDetecting(*this);
            // With no blocking layers nothing can block: no sweep is needed. A sphere of no
            // size is a bare line of sight (the physics' sweep would meet nothing at all).
            if (seen && visibilityBlockers.bits != 0)
                seen = minHole > 0 ? !gloam::Physics::SphereCast(s, minHole, d, d.length(), visibilityBlockers)
                                   : !gloam::Physics::Raycast(s, d, d.length(), visibilityBlockers);
            if (seen) {
                if (!contains(visible, provider)) visible.push_back(provider);
                if (!contains(potentiallyVisible, provider)) {
                    potentiallyVisible.push_back(provider);
                    onBecomeVisible.Invoke(provider);
                }
            } else if (erase(potentiallyVisible, provider)) {
                onBecomeInvisible.Invoke(provider);
            }
        }
    }
}

void VisualSensor::VolumeEntered(gloam::Collider& other) {
    ProviderRef provider = other.object().getComponent<VisualSensorDataProvider>();
    if (provider && !contains(dataProviders, provider)) dataProviders.push_back(provider);
}

void VisualSensor::VolumeExited(gloam::Collider& other) {
    ProviderRef provider = other.object().getComponent<VisualSensorDataProvider>();
    if (!provider) return;
    if (erase(potentiallyVisible, provider)) onBecomeInvisible.Invoke(provider);
    erase(dataProviders, provider);
}

void VisualSensor::RemoveNulls() {
    std::erase_if(dataProviders, [](const ProviderRef& p) { return !p; });
}

void VisualSensor::OverlayDraw() {
    if (!drawGizmos || engine().overlay().pass() != gloam::OverlayPass::Paint) return;
    RemoveNulls();
    gloam::Vec3 s = transform().position();
    for (const ProviderRef& provider : dataProviders) {
        for (int j = 0; j < provider->VisiblityPointsCount(); ++j) {
            gloam::Vec3 p = provider->transform().transformPoint(provider->GetVisibilityPoint(j));
            engine().overlay().debugSphere(p, 1.0f, gloam::Rgba::white());
            engine().overlay().debugLine(s, p, gloam::Rgba::red());
        }
    }
}

}  // namespace Sensors
