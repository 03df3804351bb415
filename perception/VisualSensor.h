#pragma once
// Sensors::VisualSensor: sight. It sits with a trigger volume (the field of view) on a child
// object of the creature; every frame it sweeps a sphere of radius minHole from itself to each
// visibility point of each provider inside the volume, keeps the list of providers seen in this
// frame, and raises onBecomeVisible / onBecomeInvisible as a provider's reported state changes.

#include "Sensor.h"
#include "VisualSensorDataProvider.h"

#include <gloam/physics_system.h>
#include <gloam/sequence.h>
#include <gloam/signal.h>

#include <vector>

namespace Sensors {

class VisiblityEvent : public gloam::Signal<gloam::Ref<VisualSensorDataProvider>> {};

class VisualSensor : public Sensor {
public:
    VisiblityEvent& OnBecomeVisible() { return onBecomeVisible; }
    VisiblityEvent& OnBecomeInvisible() { return onBecomeInvisible; }
    /// Providers seen at one or more points in the current frame's sweep.
    int VisibleCount() const { return int(visible.size()); }
    /// The element of the seen list at `index`, or none outside 0..VisibleCount-1.
    gloam::Ref<VisualSensorDataProvider> GetVisible(int index) const;

    void Activated();
    void VolumeEntered(gloam::Collider& other);
    void VolumeExited(gloam::Collider& other);
    /// One sweep over the providers in the volume, as UpdateVisibility runs it every frame
    /// (for tools and benchmarks; scripts never need to call it).
    void Sweep();
    /// Debug drawing (with drawGizmos): a sphere at every visibility point of the providers in
    /// the volume and a red line to it, in the overlay's paint pass.
    void OverlayDraw();

    /// Whether the debug drawing is on (scene data; off by default).
    bool drawGizmos = false;

    static void describe(auto& c) {
        c.field("minHole", &VisualSensor::minHole);
        c.field("onBecomeVisible", &VisualSensor::onBecomeVisible);
        c.field("onBecomeInvisible", &VisualSensor::onBecomeInvisible);
        c.field("visibilityBlockers", &VisualSensor::visibilityBlockers);
        c.field("drawGizmos", &VisualSensor::drawGizmos);
    }

private:
    gloam::Sequence UpdateVisibility();
    void RemoveNulls();

    float minHole = 0.3f;
    VisiblityEvent onBecomeVisible;
    VisiblityEvent onBecomeInvisible;
    gloam::LayerMask visibilityBlockers = gloam::LayerMask::none();
    std::vector<gloam::Ref<VisualSensorDataProvider>> dataProviders;
    std::vector<gloam::Ref<VisualSensorDataProvider>> potentiallyVisible;
    std::vector<gloam::Ref<VisualSensorDataProvider>> visible;
};

}  // namespace Sensors

template <>
struct gloam::FieldCodec<Sensors::VisiblityEvent>
    : gloam::FieldCodec<gloam::Signal<gloam::Ref<Sensors::VisualSensorDataProvider>>> {};
