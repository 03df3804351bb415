#pragma once
// Curve: a keyframe float curve, as scene data gives for loudness falloffs and the like.

#include <gloam/field_codec.h>

#include <utility>
#include <vector>

namespace gloam {

/// One key: at `time` the curve has `value`; the tangents are slopes (value per unit of time)
/// arriving at the key and leaving it. An infinite tangent makes the segment on that side a step
/// that holds the earlier key's value.
struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    bool operator==(const CurveKey&) const = default;
};

/// Keys kept in ascending time order. Between two keys the curve is the cubic Hermite spline of
/// their values and tangents (the earlier key's out tangent, the later key's in tangent); before
/// the first key and after the last it holds the end values. An empty curve is 0 everywhere.
class Curve {
public:
    Curve() = default;
    /// Keys in any order; they are sorted by time (keys with equal times keep their order).
    explicit Curve(std::vector<CurveKey> keys);

    /// The straight line through (t0, v0) and (t1, v1): two keys whose tangents are the slope.
    /// With t0 == t1 it is a step from v0 to v1 at that time.
    static Curve line(float t0, float v0, float t1, float v1);
    /// One key: `value` everywhere.
    static Curve constant(float value);
    /// Keys at (time, value) points joined by straight lines: each key's in tangent is the slope
    /// from the key before, its out tangent the slope to the key after (an end key takes its one
    /// neighbour's slope on both sides).
    static Curve polyline(std::vector<std::pair<float, float>> points);

    float evaluate(float time) const;
    float operator()(float time) const { return evaluate(time); }

    /// Inserts a key at its place in time order (after keys with the same time).
    void addKey(const CurveKey& key);
    const std::vector<CurveKey>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }

    bool operator==(const Curve&) const = default;

private:
    std::vector<CurveKey> keys_;
};

/// Scene data: a list of keys, each [time, value] or [time, value, inTangent, outTangent]. Keys
/// given without tangents get straight-line tangents (as Curve::polyline), so [[0, 1], [10, 0]] is
/// the straight line from (0, 1) to (10, 0).
template <>
struct FieldCodec<Curve> : PlainCodec<Curve> {
    static bool read(const nlohmann::json& j, Curve& out, FieldContext& ctx);
    static void write(const Curve& c, nlohmann::json& out);
};

}  // namespace gloam
