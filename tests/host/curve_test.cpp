/*
 * Checks curves made of keys joined by Hermite segments, first by evaluating them and then by
 * reading and writing them as JSON. The evaluation table pairs a curve and a time with an expected
 * value and a description, so a failure names its row. The scene data tests go through
 * FieldCodec<Curve> with a Context that gathers failure messages, which lets them check both the
 * resulting curve and what was reported.
 */
#include <gloam/curve.h>

#include <gtest/gtest.h>
#include "event_fields.h"
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace gloam {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct CurveCase {
    const char* what;
    Curve curve;
    float time;
    float expected;
};

class CurveEvaluate : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveEvaluate, GivesValue) {
    const CurveCase& c = GetParam();
    EXPECT_NEAR(c.curve.evaluate(c.time), c.expected, 1e-5f) << c.what << " at " << c.time;
}

// The two straight lines the audio provider uses by default, and Hermite segments whose values are
// worked out by hand from the basis functions.
const Curve falloff = Curve::line(0, 1, 10, 0);
const Curve bySpeed = Curve::line(0, 0, 5, 10);
// A key lists time, value, in tangent and out tangent. With both inner tangents flat the segment
// is 3t^2 - 2t^3, which at 1/4 gives 0.1875 - 0.03125 = 0.15625.
const Curve flat01({{0, 0, 0, 0}, {1, 1, 0, 0}});
// Once sorted, the last segment runs from value 1 with slope 1 to value 4 with slope 0, so its
// midpoint is 0.5 + 0.125 + 2 = 2.625.
const Curve threeKeys({{2, 4, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 1}});  // given out of order

// A tangent is a slope, so it is scaled by the segment's length: an in tangent of 1 over 2 s adds
// 2 * -0.125 = -0.25 at the midpoint. On a jump the two forms differ: a line with equal times
// still gives its first value there, while of two inner keys at one time the later one counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurveEvaluate,
    ::testing::Values(
        CurveCase{"empty curve", Curve(), 3, 0}, CurveCase{"constant", Curve::constant(2.5f), -100, 2.5f},
        CurveCase{"constant", Curve::constant(2.5f), 100, 2.5f},
        CurveCase{"falloff before its first key holds 1", falloff, -5, 1},
        CurveCase{"falloff at 0", falloff, 0, 1}, CurveCase{"falloff at 2.5", falloff, 2.5f, 0.75f},
        CurveCase{"falloff at 5", falloff, 5, 0.5f}, CurveCase{"falloff at 10", falloff, 10, 0},
        CurveCase{"falloff beyond its last key holds 0", falloff, 25, 0},
        CurveCase{"speed curve at 2.5", bySpeed, 2.5f, 5}, CurveCase{"speed curve above 5 holds 10", bySpeed, 9, 10},
        CurveCase{"flat tangents: midpoint", flat01, 0.5f, 0.5f},
        CurveCase{"flat tangents ease in: h01(1/4)", flat01, 0.25f, 0.15625f},
        CurveCase{"flat tangents ease out: h01(3/4)", flat01, 0.75f, 0.84375f},
        CurveCase{"out tangent 2 lifts the start: 2 * h10(1/2)", Curve({{0, 0, 0, 2}, {1, 0, 0, 0}}), 0.5f, 0.25f},
        CurveCase{"in tangent 1 over a 2 s segment: 2 * h11(1/2)", Curve({{0, 0, 0, 0}, {2, 0, 1, 0}}), 1, -0.25f},
        CurveCase{"in tangent of the first key is unused", Curve({{0, 0, 50, 0}, {1, 1, 0, 0}}), 0.5f, 0.5f},
        CurveCase{"sorted keys: on the middle key", threeKeys, 1, 1},
        CurveCase{"sorted keys: first segment is a line", threeKeys, 0.5f, 0.5f},
        CurveCase{"sorted keys: second segment, flat end", threeKeys, 1.5f, 1 * 0.5f + 0.125f * 1 + 4 * 0.5f},
        CurveCase{"infinite out tangent holds the earlier value", Curve({{0, 1, 0, kInf}, {1, 5, 0, 0}}), 0.999f, 1},
        CurveCase{"infinite in tangent holds the earlier value", Curve({{0, 1, 0, 0}, {1, 5, -kInf, 0}}), 0.5f, 1},
        CurveCase{"a step reaches the later key on it", Curve({{0, 1, 0, kInf}, {1, 5, 0, 0}, {2, 5, 0, 0}}), 1, 5},
        CurveCase{"keys at one time: just before the jump", Curve({{0, 0, 1, 1}, {1, 1, 1, 1}, {1, 3, 0, 0}, {2, 3, 0, 0}}), 0.999f, 0.999f},
        CurveCase{"keys at one time: the later key wins on it", Curve({{0, 0, 1, 1}, {1, 1, 1, 1}, {1, 3, 0, 0}, {2, 3, 0, 0}}), 1, 3},
        CurveCase{"line with equal times is a step: on it", Curve::line(1, 2, 1, 7), 1, 2},
        CurveCase{"line with equal times is a step: after it", Curve::line(1, 2, 1, 7), 1.001f, 7},
        CurveCase{"line given right to left", Curve::line(10, 0, 0, 1), 2.5f, 0.75f},
        CurveCase{"not a number holds the first key", falloff, std::numeric_limits<float>::quiet_NaN(), 1}));

// The slope is (0 - 1) / (10 - 0) = -0.1; the segment is straight only if the tangents at both its
// ends equal it.
TEST(Curve, LineTangentsAreTheSlope) {
    Curve c = Curve::line(0, 1, 10, 0);
    ASSERT_EQ(c.keys().size(), 2u);
    for (const CurveKey& k : c.keys()) {
        EXPECT_FLOAT_EQ(k.inTangent, -0.1f);
        EXPECT_FLOAT_EQ(k.outTangent, -0.1f);
    }
}

TEST(Curve, AddKeyKeepsTimeOrder) {
    Curve c;
    c.addKey({5, 50});
    c.addKey({1, 10});
    c.addKey({3, 30});
    c.addKey({3, 31});  // after the key with the same time
    ASSERT_EQ(c.keys().size(), 4u);
    EXPECT_EQ(c.keys()[0].time, 1);
    EXPECT_EQ(c.keys()[1].value, 30);
    EXPECT_EQ(c.keys()[2].value, 31);
    EXPECT_EQ(c.keys()[3].time, 5);
    // Both times lie outside the keys' range of 1 to 5, so the end values hold and the tangents,
    // which were not given, play no part.
    EXPECT_FLOAT_EQ(c.evaluate(0), 10);
    EXPECT_FLOAT_EQ(c.evaluate(9), 50);
}

}  // namespace
}  // namespace gloam

namespace gloam {
namespace {

struct Context : FieldContext {
    std::vector<std::string> failures;
    // The comma expression sets the error first and then yields null, so each lookup fails with a
    // reason.
    SceneObject* findObject(const std::string&, std::string& error) override { return error = "none", nullptr; }
    void fail(const std::string& message) override { failures.push_back(message); }
};

TEST(CurveSceneData, KeysWithoutTangentsAreJoinedByStraightLines) {
    struct Case {
        const char* json;
        float time, expected;
    };
    // A middle key may need two different tangents: in the three-key rows the key at 1 is reached
    // with slope 1 and left with slope -0.5, which gives 0.5 at time 2.
    const Case cases[] = {
        {"[[0, 1], [10, 0]]", 2.5f, 0.75f},
        {"[[0, 0], [5, 10]]", 2.5f, 5},
        {"[[5, 10], [0, 0]]", 1, 2},                 // any order
        {"[[0, 0], [1, 1], [3, 0]]", 2, 0.5f},       // each segment straight
        {"[[0, 0], [1, 1], [3, 0]]", 0.5f, 0.5f},
        {"[[0, 0, 0, 0], [1, 1, 0, 0]]", 0.25f, 0.15625f},  // given tangents are kept
        {"[[0, 0, 0, 0], [2, 1]]", 1, 0.375f},       // mixed: the straight key arrives at slope 0.5: 0.5 + 2 * 0.5 * h11(1/2)
        {"[[4, 3]]", -1, 3},
    };
    for (const Case& k : cases) {
        Context ctx;
        Curve c;
        ASSERT_TRUE(FieldCodec<Curve>::read(gloam::testing::parseJson(k.json), c, ctx)) << k.json;
        EXPECT_NEAR(c.evaluate(k.time), k.expected, 1e-5f) << k.json << " at " << k.time;
    }
}

TEST(CurveSceneData, WrittenCurvesReadBackTheSame) {
    Context ctx;
    // The first key's two tangents differ, so swapping them in just one direction would show in
    // the comparison.
    Curve original({{0, 1, -0.5f, -0.25f}, {3, 2, 1, 1}});
    nlohmann::json j;
    FieldCodec<Curve>::write(original, j);
    Curve back;
    ASSERT_TRUE(FieldCodec<Curve>::read(j, back, ctx));
    EXPECT_EQ(back, original);
}

TEST(CurveSceneData, MalformedKeysAreReported) {
    // In turn: not a list, a key without a value, one tangent without the other, text for a
    // number, and an object in place of a key's list.
    for (const char* bad : {"3", "[[0]]", "[[0, 1, 2]]", "[[0, \"a\"]]", "[{\"t\": 0}]"}) {
        Context ctx;
        Curve c = Curve::constant(7);
        EXPECT_FALSE(FieldCodec<Curve>::read(gloam::testing::parseJson(bad), c, ctx)) << bad;
        ASSERT_EQ(ctx.failures.size(), 1u) << bad;
        EXPECT_NE(ctx.failures[0].find("a curve is a list of keys"), std::string::npos);
        EXPECT_EQ(c, Curve::constant(7)) << bad;  // left as it was
    }
}

}  // namespace
}  // namespace gloam
