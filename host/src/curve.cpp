/*
 * Evaluates curves made of keys that carry a value and a tangent on either side, and reads and
 * writes them as JSON. Keys are kept in time order, those of equal time in the order given; the
 * constructor and addKey keep to this, and the binary search in evaluate relies on it. Between two
 * keys the value follows a cubic Hermite, and beyond the ends the end values hold.
 */
#include <gloam/curve.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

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
    // Tangents equal to the slope make the cubic a straight line: from (0, 0) to (2, 4) both are
    // 2, and time 0.5 gives 1. Equal times give slope 0 instead of a division by zero.
    float slope = t1 > t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float value) { return Curve({{0, value, 0, 0}}); }

Curve Curve::polyline(std::vector<std::pair<float, float>> points) {
    std::stable_sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.first < b.first; });
    auto slope = [&](size_t i) {  // of the segment from point i to point i + 1
        float dt = points[i + 1].first - points[i].first;
        return dt > 0 ? (points[i + 1].second - points[i].second) / dt : 0.0f;
    };
    std::vector<CurveKey> keys;
    for (size_t i = 0; i < points.size(); ++i) {
        CurveKey k{points[i].first, points[i].second, 0, 0};
        if (points.size() > 1) {
            // Points (0, 0), (1, 2) and (3, 2) have slopes 2 and 0, so the middle key gets
            // in-tangent 2 and out-tangent 0. End keys use their one segment on both sides.
            k.inTangent = i > 0 ? slope(i - 1) : slope(0);
            k.outTangent = i + 1 < points.size() ? slope(i) : slope(i - 1);
        }
        keys.push_back(k);
    }
    return Curve(std::move(keys));
}

bool FieldCodec<Curve>::read(const nlohmann::json& j, Curve& out, FieldContext& ctx) {
    const char* form = "a curve is a list of keys [time, value] or [time, value, inTangent, outTangent]";
    if (!j.is_array()) return ctx.fail(std::string(form) + ", got " + jsonTypeName(j)), false;
    std::vector<CurveKey> keys;
    std::vector<bool> straight;  // keys whose tangents follow from their neighbours
    for (auto& k : j) {
        bool numbers = k.is_array() && (k.size() == 2 || k.size() == 4);
        if (numbers)
            for (auto& x : k) numbers = numbers && x.is_number();
        if (!numbers) return ctx.fail(std::string(form) + ", got " + k.dump()), false;
        CurveKey key{k[0].get<float>(), k[1].get<float>(), 0, 0};
        if (k.size() == 4) key.inTangent = k[2].get<float>(), key.outTangent = k[3].get<float>();
        keys.push_back(key);
        straight.push_back(k.size() == 2);
    }
    // Straight-line tangents from the neighbours, in time order.
    std::vector<size_t> order(keys.size());
    // Sorting indexes leaves keys in place, so straight still matches them by position. As the
    // sorts are stable, the nth key of lines belongs to keys[order[n]].
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a].time < keys[b].time; });
    std::vector<std::pair<float, float>> points;
    for (size_t i : order) points.emplace_back(keys[i].time, keys[i].value);
    Curve lines = Curve::polyline(points);
    for (size_t n = 0; n < order.size(); ++n)
        if (straight[order[n]]) {
            keys[order[n]].inTangent = lines.keys()[n].inTangent;
            keys[order[n]].outTangent = lines.keys()[n].outTangent;
        }
    out = Curve(std::move(keys));
    return true;
}

void FieldCodec<Curve>::write(const Curve& c, nlohmann::json& out) {
    out = nlohmann::json::array();
    for (const CurveKey& k : c.keys()) out.push_back({k.time, k.value, k.inTangent, k.outTangent});
}

void Curve::addKey(const CurveKey& key) {
    auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const CurveKey& k) { return t < k.time; });
    // Goes in after keys of the same time, as the constructor's stable sort would place it.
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
    // At a jump this is the last key of that time, so its value counts from then on. The next key
    // lies strictly later, which keeps dt above 0.
    const CurveKey& a = *(hi - 1);
    const CurveKey& b = *hi;
    // An infinite tangent makes a step: the earlier value holds until the next key's time.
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
