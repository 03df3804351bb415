// The walking capsule (PhysicsWorld::moveCharacter) on real Bullet worlds: walls, sliding,
// creases, steps, slopes, falling, triggers, a door that moves, starting inside a box.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gloam/physics.h"

namespace gloam {
namespace {

constexpr float kDt = 1.0f / 60;
constexpr float kSpeed = 4.0f;

// A 40 m floor whose top is y = 0; the walker's capsule is r 0.35, h 1.8, step 0.3, 45 degrees.
class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }

    // A fresh world with the floor only, the walker standing at the origin.
    void reset() {
        world = std::make_unique<PhysicsWorld>();
        box({0, -0.5f, 0}, {40, 1, 40});
        feet = {0, 0, 0};
        grounded = true;
        fall = 0;
    }

    ColliderId box(Vec3 centre, Vec3 size, Quat rotation = {}, bool trigger = false,
                   Motion motion = Motion::Static) {
        ColliderDesc d;
        d.shape = Shape::box(size);
        d.pose.position = centre;
        d.pose.rotation = rotation;
        d.trigger = trigger;
        d.motion = motion;
        return world->create(d);
    }

    // Walks at kSpeed towards `dir` (x, z) for `seconds` with gravity, as the player's kit does.
    CharacterMove walk(Vec3 dir, float seconds) {
        Vec3 d = Vec3{dir.x, 0, dir.z}.normalized();
        CharacterMove m;
        for (int i = 0; i < int(std::lround(seconds / kDt)); ++i) m = tick(d * (kSpeed * kDt));
        return m;
    }

    CharacterMove tick(Vec3 across) {
        if (!grounded) fall += 9.81f * kDt;
        CharacterMove m = world->moveCharacter(shape, feet, {across.x, -fall * kDt, across.z}, grounded);
        feet = m.feet;
        grounded = m.grounded;
        if (grounded) fall = 0;
        return m;
    }

    std::unique_ptr<PhysicsWorld> world;
    CharacterShape shape{0.35f, 1.8f, 0.3f, 45.0f};
    Vec3 feet{0, 0, 0};
    bool grounded = true;
    float fall = 0;
};

TEST_F(CharacterTest, StandsOnTheFloorAndWalksFreelyAtItsSpeed) {
    CharacterMove m = tick({});
    EXPECT_TRUE(m.grounded);
    EXPECT_NEAR(m.feet.y, 0, 2e-3);
    walk({1, 0, 0}, 1);
    EXPECT_NEAR(feet.x, kSpeed, 1e-3);
    EXPECT_NEAR(feet.y, 0, 2e-3);
    EXPECT_FALSE(tick({0.01f, 0, 0}).blocker);
}

TEST_F(CharacterTest, AWallStopsItAtItsRadiusAndAlongItTheSlideKeepsTheWholeTangentialSpeed) {
    ColliderId wall = box({0, 1.5f, 3}, {20, 3, 0.4f});  // face at z = 2.8
    CharacterMove m = walk({0, 0, 1}, 1.5f);
    EXPECT_NEAR(feet.z, 2.8f - 0.35f, 0.03f);
    EXPECT_EQ(m.blocker, wall);
    EXPECT_NEAR(m.blockNormal.z, -1, 1e-3);
    EXPECT_NEAR(m.travelled, 0, 1e-3);

    // At 45 degrees into the wall: x keeps its full share of the speed, z does not move.
    float z = feet.z;
    walk({1, 0, 1}, 1);
    EXPECT_NEAR(feet.x, kSpeed * std::sqrt(0.5f), 0.02f);
    EXPECT_NEAR(feet.z, z, 0.01f);
}

TEST_F(CharacterTest, InACornerItStopsAndOutOfItItSlidesAlongTheOtherWall) {
    box({0, 1.5f, 3}, {20, 3, 0.4f});       // in front (z = 2.8)
    box({2, 1.5f, 0}, {0.4f, 3, 20});       // to the right (x = 1.8)
    walk({1, 0, 1}, 2);
    EXPECT_NEAR(feet.x, 1.8f - 0.35f, 0.03f);
    EXPECT_NEAR(feet.z, 2.8f - 0.35f, 0.03f);
    walk({1, 0, -1}, 0.5f);
    EXPECT_NEAR(feet.x, 1.8f - 0.35f, 0.03f);
    EXPECT_NEAR(feet.z, 2.45f - kSpeed * std::sqrt(0.5f) * 0.5f, 0.05f);
}

TEST_F(CharacterTest, StepsWithinTheStepHeightAreClimbedAndHigherOnesStopIt) {
    struct Case {
        float rise;
        bool climbed;
    };
    for (Case c : {Case{0.15f, true}, Case{0.28f, true}, Case{0.4f, false}, Case{0.6f, false}}) {
        SCOPED_TRACE(c.rise);
        reset();
        box({0, c.rise / 2, 5}, {4, c.rise, 4});  // near edge at z = 3
        walk({0, 0, 1}, 1.5f);
        if (c.climbed) {
            EXPECT_NEAR(feet.y, c.rise, 0.01f);
            EXPECT_NEAR(feet.z, 6, 0.05f);
            EXPECT_TRUE(grounded);
        } else {
            EXPECT_NEAR(feet.y, 0, 0.01f);
            EXPECT_LT(feet.z, 3.0f - 0.3f);
        }
    }
}

TEST_F(CharacterTest, ASmallBoxOnTheFloorIsSteppedOverNotWalkedRound) {
    box({0, 0, 2}, {0.3f, 0.3f, 0.3f});  // a pickup lying on the floor, 0.15 m high
    walk({0, 0, 1}, 1);
    EXPECT_NEAR(feet.x, 0, 0.01f);
    EXPECT_NEAR(feet.z, kSpeed, 0.05f);
    EXPECT_NEAR(feet.y, 0, 0.01f);
}

TEST_F(CharacterTest, StairsUpAndDownAreFollowedOnTheGround) {
    for (int i = 0; i < 4; ++i) box({0, 0.1f * (i + 1), 3 + 0.6f * i + 1.5f}, {3, 0.2f * (i + 1), 3});
    walk({0, 0, 1}, 1.5f);  // up four 0.2 m stairs
    EXPECT_NEAR(feet.y, 0.8f, 0.01f);
    EXPECT_TRUE(grounded);
    walk({0, 0, -1}, 1.5f);  // and back down without leaving the ground
    EXPECT_NEAR(feet.y, 0, 0.01f);
    EXPECT_TRUE(grounded);
    EXPECT_NEAR(feet.z, 0, 0.05f);
}

TEST_F(CharacterTest, ASlopeWithinTheLimitIsClimbedASteeperOneIsAWall) {
    struct Case {
        float degrees;
        bool climbed;
    };
    for (Case c : {Case{30, true}, Case{55, false}}) {
        SCOPED_TRACE(c.degrees);
        reset();
        // A long plank tilted about X, its low end buried in the floor at z = 2.
        float a = c.degrees * kDegToRad, len = 8;
        box({0, std::sin(a) * len / 2 - 0.1f, 2 + std::cos(a) * len / 2}, {4, 0.2f, len},
            Quat::angleAxis(-c.degrees, Vec3::right()));
        walk({0, 0, 1}, 1.5f);
        if (c.climbed) {
            EXPECT_GT(feet.y, 1.0f);
            EXPECT_NEAR(feet.y, (feet.z - 2) * std::tan(a), 0.15f);
        } else {
            EXPECT_LT(feet.y, 0.35f);
            EXPECT_LT(feet.z, 2.5f);
        }
    }
}

TEST_F(CharacterTest, FallsUnderGravityAndLandsAsAFreeFallWould) {
    feet = {0, 3, 0};
    grounded = false;
    int frames = 0;
    while (!grounded && frames < 200) tick({}), ++frames;
    EXPECT_NEAR(frames * kDt, std::sqrt(2 * 3 / 9.81f), 0.04f);
    EXPECT_NEAR(feet.y, 0, 2e-3);
}

TEST_F(CharacterTest, TriggersDoNotStopItAKinematicDoorDoesUntilItMovesAway) {
    box({0, 1, 2}, {4, 2, 1}, {}, true);
    ColliderId door = box({0, 1.5f, 5}, {4, 3, 0.2f}, {}, false, Motion::Kinematic);
    CharacterMove m = walk({0, 0, 1}, 2);
    EXPECT_EQ(m.blocker, door) << "the volume at z = 2 was walked through, the door stopped it";
    EXPECT_NEAR(feet.z, 4.9f - 0.35f, 0.03f);
    Pose open;
    open.position = {3, 1.5f, 5};
    world->setPose(door, open);
    walk({0, 0, 1}, 1);
    EXPECT_GT(feet.z, 6.0f);
}

TEST_F(CharacterTest, StartingInsideABoxItIsPushedOutAndItsOwnColliderNeverStopsIt) {
    box({0, 1.5f, 0.5f}, {4, 3, 0.4f});  // the capsule (r 0.35 at z = 0) sinks 0.05 into its face
    CharacterMove m = tick({});
    EXPECT_NEAR(m.feet.z, 0.3f - 0.35f, 0.02f);
    ColliderDesc own;
    own.shape = Shape::capsule(0.35f, 1.8f, 1, {0, 0.9f, 0});
    own.pose.position = {5, 0, 0};
    ColliderId self = world->create(own);
    CharacterMove free = world->moveCharacter(shape, {5, 0, 0}, {0.1f, 0, 0}, true, self);
    EXPECT_FALSE(free.blocker);
    EXPECT_NEAR(free.feet.x, 5.1f, 1e-3);
}

// What a walker standing still would meet is watched by change stamps: what changes in its box
// counts, what changes elsewhere, volumes and its own collider do not.
TEST_F(CharacterTest, ChangesAroundAStandingWalkerAreSeenAndOthersAreNot) {
    const Vec3 lo{-1, -0.5f, -1}, hi{1, 2.5f, 1};
    ColliderDesc own;
    own.shape = Shape::capsule(0.35f, 1.8f, 1, {0, 0.9f, 0});
    own.motion = Motion::Kinematic;
    ColliderId self = world->create(own);
    uint64_t stamp = world->changeStamp();
    auto changed = [&] {
        const bool c = world->changedSince(stamp, lo, hi, self, LayerMask::all().without(5));
        stamp = world->changeStamp();
        return c;
    };
    world->step();
    EXPECT_FALSE(changed()) << "a step with nothing awake";
    box({15, 0.5f, 15}, {1, 1, 1});
    Pose p;
    p.position = {0.1f, 0, 0};
    world->setPose(self, p);
    box({0.5f, 1, 0}, {0.2f, 0.2f, 0.2f}, {}, true);
    ColliderDesc hidden;
    hidden.shape = Shape::box({0.2f, 0.2f, 0.2f});
    hidden.pose.position = {-0.5f, 1, 0};
    hidden.layer = 5;
    world->create(hidden);
    EXPECT_FALSE(changed()) << "far away, its own collider, a volume, a layer it ignores";

    ColliderId door = box({0, 1.5f, 0.9f}, {2, 3, 0.2f}, {}, false, Motion::Kinematic);
    EXPECT_TRUE(changed()) << "a collider came";
    EXPECT_FALSE(changed());
    Pose shut;
    shut.position = {0, 1.5f, 0.8f};
    world->setPose(door, shut);
    EXPECT_TRUE(changed()) << "it moved";
    world->setEnabled(door, false);
    EXPECT_TRUE(changed()) << "it went";
    world->setEnabled(door, true);
    world->destroy(door);
    EXPECT_TRUE(changed()) << "destroyed";

    ColliderDesc ball;
    ball.shape = Shape::box({0.3f, 0.3f, 0.3f});
    ball.pose.position = {0.75f, 2, 0.75f};
    ball.motion = Motion::Dynamic;
    ColliderId b = world->create(ball);
    EXPECT_TRUE(changed());
    world->step();
    EXPECT_TRUE(changed()) << "a body falling beside it";
    for (int i = 0; i < 600; ++i) world->step();
    ASSERT_TRUE(world->isSleeping(b));
    stamp = world->changeStamp();
    world->step();
    EXPECT_FALSE(changed()) << "the body asleep on the floor";
}

// What moved away from under a standing walker counts as much as what moved in: a kinematic
// platform set to a pose 10 m off, a static one, and a dynamic crate knocked away in one step.
// Each time the walker's next move must be the one it would make without the stamps (it falls),
// so the stamps must say something changed.
TEST_F(CharacterTest, WhatMovesAwayFromUnderAStandingWalkerIsSeen) {
    struct Case {
        const char* what;
        Motion motion;
        bool knocked;  // pushed off by its velocity in a step, not set to a pose
    };
    for (const Case& c : {Case{"a kinematic platform set 10 m away", Motion::Kinematic, false},
                          Case{"a static platform set 10 m away", Motion::Static, false},
                          Case{"a dynamic crate set 10 m away", Motion::Dynamic, false},
                          Case{"a dynamic crate knocked away in a step", Motion::Dynamic, true}}) {
        SCOPED_TRACE(c.what);
        reset();
        // A 2 m crate on the floor (whose top is y = 0), its top at y = 2.
        ColliderDesc d;
        d.shape = Shape::box({2, 2, 2});
        d.pose.position = {0, 1, 0};
        d.motion = c.motion;
        ColliderId crate = world->create(d);
        feet = {0, 2, 0};
        CharacterMove stand = tick({});
        ASSERT_TRUE(stand.grounded);
        ASSERT_NEAR(feet.y, 2, 2e-3);
        const uint64_t stamp = world->changeStamp();
        const Vec3 lo = feet + Vec3{-0.75f, -0.4f, -0.75f}, hi = feet + Vec3{0.75f, 2.2f, 0.75f};
        if (c.knocked) {
            world->setVelocity(crate, {600, 0, 0});  // 10 m in one step
            world->step();
        } else {
            Pose away;
            away.position = {10, 1, 0};
            world->setPose(crate, away);
        }
        ASSERT_GT(world->pose(crate)->position.x, 5.0f);
        const CharacterMove next = world->moveCharacter(shape, feet, {0, -9.81f * kDt * kDt, 0}, true);
        ASSERT_LT(next.feet.y, feet.y - 1e-4f) << "with nothing under it the walker falls";
        EXPECT_TRUE(world->changedSince(stamp, lo, hi)) << "what it stood on went";
    }
}

}  // namespace
}  // namespace gloam
