// Frame conventions and the random source's range rules.
#include <gloam/math.h>
#include <gloam/random.h>

#include <gtest/gtest.h>

#include <set>

using namespace gloam;

namespace {

// Compares each coordinate within 1e-5, since float rotations seldom land on exact values.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(Frame, PositiveTurnsTipTheFrontDownAndTurnRight) {
    expectNear(Quat::euler(90, 0, 0) * Vec3::forward(), {0, -1, 0});  // about X: front tips down
    expectNear(Quat::euler(0, 90, 0) * Vec3::forward(), {1, 0, 0});   // about Y: front turns right
    expectNear(cross(Vec3::up(), Vec3::forward()), Vec3::right());     // up × forward is right
}

TEST(Frame, EulerAnglesApplyZThenXThenY) {
    Quat q = Quat::euler(30, 40, 50);
    // The rightmost factor acts on the vector first, so this product turns by 50 about Z, then 30
    // about X, then 40 about Y.
    Quat manual = Quat::angleAxis(40, Vec3::up()) * Quat::angleAxis(30, Vec3::right()) * Quat::angleAxis(50, Vec3::forward());
    expectNear(q * Vec3(1, 2, 3), manual * Vec3(1, 2, 3));
    // The angles are turned back into a rotation before comparing, because different triples of
    // angles can describe the same rotation.
    Vec3 back = q.eulerAngles();
    expectNear(Quat::euler(back) * Vec3(1, 2, 3), q * Vec3(1, 2, 3));
}

TEST(Frame, LookRotationPointsForwardAtTheTarget) {
    // Normalised because a rotation keeps the unit length of forward.
    Vec3 dir = Vec3(3, 1, -2).normalized();
    expectNear(Quat::lookRotation(dir) * Vec3::forward(), dir);
}

TEST(Frame, SlerpTurnsEvenlyTheShortWayAndClampsItsFraction) {
    const Quat from = Quat::euler(0, 10, 0), to = Quat::euler(0, 100, 0);
    struct Case {
        float t, yaw;
    } cases[] = {{0, 10}, {0.25f, 32.5f}, {0.5f, 55}, {1, 100}, {-1, 10}, {3, 100}};
    // The span is 90 degrees, so t = 0.25 gives 10 + 22.5 = 32.5. Fractions of -1 and 3 stop at
    // the ends, 10 and 100.
    for (const Case& c : cases) EXPECT_NEAR(Quat::slerp(from, to, c.t).eulerAngles().y, c.yaw, 1e-3f) << "t " << c.t;
    // 350 to 20 degrees passes through 0, not 180; -q is the same rotation as q.
    const Quat a = Quat::euler(0, 350, 0), b = Quat::euler(0, 20, 0);
    // The short way is 30 degrees, and half of it from 350 is 365, that is 5.
    EXPECT_NEAR(Quat::slerp(a, b, 0.5f).eulerAngles().y, 5, 1e-3f);
    EXPECT_NEAR(Quat::slerp(a, Quat{-b.x, -b.y, -b.z, -b.w}, 0.5f).eulerAngles().y, 5, 1e-3f);
    // Equal rotations stay put (no division by a vanishing sine).
    expectNear(Quat::slerp(to, to, 0.3f) * Vec3::forward(), to * Vec3::forward());
}

TEST(Random, RangesFollowTheirRules) {
    RandomSource r(7);
    std::set<int> ints;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(-100, 100);
        EXPECT_GE(v, -100);
        EXPECT_LT(v, 100);
        // Collected to show both sides of the rule: 2 and 3 must each turn up, and the upper end 4
        // must not.
        ints.insert(r.range(2, 4));
        float f = r.range(0.5f, 0.5f);
        EXPECT_EQ(f, 0.5f);
        // Unlike the integer range, value() may return its upper end.
        float u = r.value();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
    }
    EXPECT_EQ(ints, (std::set<int>{2, 3}));
    EXPECT_EQ(r.range(5, 5), 5) << "an empty integer range yields its lower end";
    EXPECT_EQ(r.range(5, 2), 5);
}

TEST(Random, OneSeedOneSequence) {
    RandomSource a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.nextU32();
        EXPECT_EQ(x, b.nextU32());
        // c draws in every round, keeping the three sources in step. The differences are gathered
        // over 100 draws because a single pair could match by chance.
        differs |= x != c.nextU32();
    }
    EXPECT_TRUE(differs);
}

}  // namespace
