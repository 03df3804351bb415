#pragma once
// Sensors::VisualSensorDataProvider: something that can be seen, at one or more points of its
// object (local space, in order).

#include "SensorDataProvider.h"

#include <gloam/math.h>

#include <vector>

namespace Sensors {

class VisualSensorDataProvider : public SensorDataProvider {
public:
    bool IsDetecting(Sensor&) override { return true; }

    int VisiblityPointsCount() const { return int(visibilityPoints.size()); }
    /// The local point at `index` (0..count-1).
    gloam::Vec3 GetVisibilityPoint(int index) const { return visibilityPoints.at(size_t(index)); }

    static void describe(auto& c) { c.field("visibilityPoints", &VisualSensorDataProvider::visibilityPoints); }

private:
    std::vector<gloam::Vec3> visibilityPoints;
};

}  // namespace Sensors
