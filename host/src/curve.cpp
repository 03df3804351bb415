#include <gloam/curve.h>

#include <algorithm>
#include <cmath>

namespace gloam {

Curve::Curve(std::vector<CurveKey> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

Curve Curve::line(float t0, float v0, float t1, float v1) {
    if (t1 < t0) {
        std::swap(t0, t1);
        std::swap(v0, v1);
    }
    float slope = t1 > t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float value) { return Curve({{0, value, 0, 0}}); }

void Curve::addKey(const CurveKey& key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    keys_.insert(at, key);
}

float Curve::evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (!(time > keys_.front().time)) return keys_.front().value;  // also NaN: hold the first key
    if (time >= keys_.back().time) return keys_.back().value;

    // First key strictly after `time`; the segment is [hi - 1, hi]. Keys at equal times make a
    // jump, and `time` is never inside a zero-length segment here.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    const CurveKey& a = *(hi - 1);
    const CurveKey& b = *hi;
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

    float dt = b.time - a.time;
    float s = (time - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace gloam
