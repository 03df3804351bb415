// The capsule sweep's pre-test (capsuleSweepClearsBox) against Bullet's own convex cast, on the
// real library: a box it clears is one the cast reports nothing for, in grazing cases on both
// sides of the cast's contact (a turned box's edge and corner, a large margin, a plate thinner
// than its margin, a slope, a step); and the walking capsule's moves come out to the bit as
// Bullet's walk makes them, with the pre-test on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "capsule_sweep.h"
#include "gloam/physics.h"

namespace gloam {
namespace {

// The character's capsule (r 0.35, h 1.8 less the skin): half height 0.545 between the caps.
constexpr btScalar kRadius = 0.35f, kHalfHeight = 0.545f;

// Every result the cast hands its callback.
struct RecordingCb : btCollisionWorld::ConvexResultCallback {
    int calls = 0;
    btScalar fraction = 1;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        ++calls;
        fraction = r.m_hitFraction;
        point = r.m_hitPointLocal;
        normal = r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

struct Box {
    btVector3 half;
    btQuaternion turn = btQuaternion::getIdentity();
    btVector3 centre{0, 0, 0};
    btScalar margin = -1;  // Bullet's default (0.04) unless set
};

struct Sweep {
    btVector3 from, to;
};

struct Outcome {
    bool clears = false;
    RecordingCb cast;  // Bullet's plain cast
};

Outcome sweepPast(const Box& b, const Sweep& s) {
    btCapsuleShape capsule(kRadius, 2 * kHalfHeight);
    btBoxShape shape(b.half);
    if (b.margin >= 0) shape.setMargin(b.margin);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(b.turn, b.centre));
    const btTransform from(btQuaternion::getIdentity(), s.from), to(btQuaternion::getIdentity(), s.to);
    Outcome out;
    out.clears = capsuleSweepClearsBox(capsule, s.from, s.to, shape, object.getWorldTransform());
    btCollisionWorld::objectQuerySingle(&capsule, from, to, &object, &shape, object.getWorldTransform(), out.cast, 0);
    return out;
}

// The grazing geometries, each placed by `gap`: the nearest the capsule's surface comes to the
// box (taken whole, margin in) along the sweep, in metres.
const btScalar kEdge = std::sqrt(btScalar(0.5));       // the edge of a unit-wide box turned 45 degrees
const btScalar kCorner = std::sqrt(btScalar(0.75));    // the top corner of a unit cube stood on a corner
const btVector3 kSlopeNormal(-std::sin(btScalar(0.5236)), std::cos(btScalar(0.5236)), 0);  // 30 degrees up +x

struct Geometry {
    const char* name;
    Box box;
    Sweep (*place)(btScalar gap);
};

const Geometry kGeometries[] = {
    // Walking past the upright edge of a box turned about the vertical: the edge points at +x.
    {"edge", {{0.5f, 1, 0.5f}, btQuaternion(btVector3(0, 1, 0), btScalar(0.7853982))},
     [](btScalar gap) {
         const btScalar x = kEdge + kRadius + gap;
         return Sweep{{x, 0, -0.3f}, {x, 0, 0.3f}};
     }},
    // The same edge met head on, the motion ending at `gap` from it.
    {"edge head on", {{0.5f, 1, 0.5f}, btQuaternion(btVector3(0, 1, 0), btScalar(0.7853982))},
     [](btScalar gap) {
         const btScalar x = kEdge + kRadius + gap;
         return Sweep{{x + 0.07f, 0, 0}, {x, 0, 0}};
     }},
    // Over the top corner of a cube stood on that corner (its diagonal upright), across it.
    {"corner", {{0.5f, 0.5f, 0.5f}, btQuaternion(btVector3(-1, 0, 1).normalized(), std::acos(1 / std::sqrt(btScalar(3))))},
     [](btScalar gap) {
         const btScalar y = kCorner + kRadius + kHalfHeight + gap;
         return Sweep{{-0.2f, y, 0.01f}, {0.2f, y, 0.01f}};
     }},
    // Down onto that corner, stopping at `gap` above it.
    {"corner from above", {{0.5f, 0.5f, 0.5f}, btQuaternion(btVector3(-1, 0, 1).normalized(), std::acos(1 / std::sqrt(btScalar(3))))},
     [](btScalar gap) {
         const btScalar y = kCorner + kRadius + kHalfHeight + gap;
         return Sweep{{0, y + 0.3f, 0}, {0, y, 0}};
     }},
    // Past the edge of a box whose margin (0.2) rounds its edges well inside the box.
    {"round edge", {{0.5f, 1, 0.5f}, btQuaternion(btVector3(0, 1, 0), btScalar(0.7853982)), {0, 0, 0}, 0.2f},
     [](btScalar gap) {
         const btScalar x = kEdge + kRadius + gap;
         return Sweep{{x, 0, -0.3f}, {x, 0, 0.3f}};
     }},
    // Down onto a plate whose margin (0.04) is more than half its thickness (0.02): its core's
    // extents are negative, and the pre-test takes the plate as thick as the core's corners grown
    // by the margin (0.06 above its top) whatever Bullet makes of it.
    {"thin plate", {{1, 0.01f, 1}, btQuaternion::getIdentity(), {0, 0, 0}, 0.04f},
     [](btScalar gap) {
         const btScalar y = 0.01f + kRadius + kHalfHeight + gap;
         return Sweep{{0, y + 0.31f, 0}, {0, y, 0}};
     }},
    // Along a 30-degree slope, keeping `gap` above it.
    {"along a slope", {{2, 0.1f, 2}, btQuaternion(btVector3(0, 0, 1), btScalar(0.5236))},
     [](btScalar gap) {
         const btVector3 c = kSlopeNormal * (0.1f + kRadius + gap) + btVector3(0, kHalfHeight, 0);
         const btVector3 up(std::cos(btScalar(0.5236)), std::sin(btScalar(0.5236)), 0);
         return Sweep{c - up * 0.05f, c + up * 0.05f};
     }},
    // Level across the slope, uphill, from `gap` above it (the motion runs into it).
    {"uphill into a slope", {{2, 0.1f, 2}, btQuaternion(btVector3(0, 0, 1), btScalar(0.5236))},
     [](btScalar gap) {
         const btVector3 c = kSlopeNormal * (0.1f + kRadius + gap) + btVector3(0, kHalfHeight, 0);
         return Sweep{c, c + btVector3(0.07f, 0, 0)};
     }},
    // Towards a 0.25 m step from a skin above the floor: the round bottom (its centre 0.11 above
    // the step) meets the step's front edge, and the motion stops `gap` short of it.
    {"into a step", {{0.5f, 0.125f, 1}, btQuaternion::getIdentity(), {1, 0.125f, 0}},
     [](btScalar gap) {
         const btScalar x = 0.5f - std::sqrt((kRadius + gap) * (kRadius + gap) - 0.11f * 0.11f);
         return Sweep{{x - 0.07f, 0.01f + kRadius + kHalfHeight, 0}, {x, 0.01f + kRadius + kHalfHeight, 0}};
     }},
    // Across the top of that step, raised `gap` above it (the step up).
    {"over a step", {{0.5f, 0.125f, 1}, btQuaternion::getIdentity(), {1, 0.125f, 0}},
     [](btScalar gap) {
         const btScalar y = 0.25f + kRadius + kHalfHeight + gap;
         return Sweep{{0.8f, y, 0}, {0.87f, y, 0}};
     }},
    // Down onto the step's top, stopping `gap` above it.
    {"down onto a step", {{0.5f, 0.125f, 1}, btQuaternion::getIdentity(), {1, 0.125f, 0}},
     [](btScalar gap) {
         const btScalar y = 0.25f + kRadius + kHalfHeight + gap;
         return Sweep{{1, y + 0.31f, 0}, {1, y, 0}};
     }},
};

const Geometry& geometry(const std::string& name) {
    for (const Geometry& g : kGeometries)
        if (name == g.name) return g;
    ADD_FAILURE() << "no geometry " << name;
    return kGeometries[0];
}

// Each geometry at gaps on both sides of the cast's contact and of the pre-test's clearance: what
// the cast reports, and whether the pre-test clears the box. A box is cleared only where the cast
// reports nothing. The cast meets the box as Bullet rounds it (its margin rounds the edges and
// corners a few centimetres in) and a motion along a surface not at all, while the pre-test takes
// the box whole; it keeps the boxes within a few millimetres of the path and clears the farther
// ones where one of its axes parts them (a step's edge nearest the round bottom along a diagonal
// is parted by none, and is cleared farther out).
TEST(CapsuleSweep, ABoxIsClearedOnlyWhereBulletsCastMeetsNothing) {
    struct Case {
        const char* geometry;
        btScalar gap;
        bool hits, clears;
    };
    const Case cases[] = {
        {"edge", -0.02f, true, false},
        {"edge", 0.004f, false, false},
        {"edge", 0.008f, false, true},
        {"edge", 0.05f, false, true},
        {"edge head on", -0.02f, true, false},
        {"edge head on", 0.004f, false, false},
        {"edge head on", 0.008f, false, true},
        {"corner", 0.004f, false, false},
        {"corner", 0.008f, false, true},
        {"corner from above", 0.004f, false, false},
        {"corner from above", 0.008f, false, true},
        {"round edge", -0.01f, false, false},
        {"round edge", 0.008f, false, true},
        {"thin plate", 0.0f, true, false},
        {"thin plate", 0.03f, false, false},
        {"thin plate", 0.07f, false, true},
        {"along a slope", 0.0005f, false, false},
        {"along a slope", 0.008f, false, true},
        {"uphill into a slope", 0.03f, true, false},
        {"uphill into a slope", 0.05f, false, true},
        {"into a step", -0.01f, true, false},
        {"into a step", 0.01f, false, false},
        {"into a step", 0.03f, false, true},
        {"over a step", 0.004f, false, false},
        {"over a step", 0.008f, false, true},
        {"down onto a step", -0.001f, true, false},
        {"down onto a step", 0.004f, false, false},
        {"down onto a step", 0.008f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.geometry) + " at " + std::to_string(c.gap));
        const Geometry& g = geometry(c.geometry);
        const Outcome o = sweepPast(g.box, g.place(c.gap));
        EXPECT_EQ(o.cast.calls > 0, c.hits);
        EXPECT_EQ(o.clears, c.clears);
        if (o.clears) {
            EXPECT_EQ(o.cast.calls, 0);
        }
    }
}

// Every geometry from 4 cm inside to 12 cm out in steps of a quarter millimetre: never a box
// cleared that the cast meets, and every geometry cleared from some gap on.
TEST(CapsuleSweep, AFineScanThroughTheContactNeverClearsABoxTheCastMeets) {
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        int cleared = 0;
        for (int i = -160; i <= 480; ++i) {
            const btScalar gap = btScalar(i) * 0.00025f;
            const Outcome o = sweepPast(g.box, g.place(gap));
            if (!o.clears) continue;
            ++cleared;
            EXPECT_EQ(o.cast.calls, 0) << "gap " << gap;
        }
        EXPECT_GT(cleared, 0);
    }
}

// The capsule at rest at either end of each sweep of the fine scan, against Bullet's contact test:
// a box cleared has no point at negative distance (the walker's recovery takes only those).
TEST(CapsuleSweep, ACapsuleAtRestClearedOfABoxHasNoPointInsideIt) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    struct Deepest : btCollisionWorld::ContactResultCallback {
        btScalar depth = 0;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            depth = std::min(depth, cp.getDistance());
            return 0;
        }
    };
    int inside = 0;
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        btCapsuleShape capsule(kRadius, 2 * kHalfHeight);
        btBoxShape shape(g.box.half);
        if (g.box.margin >= 0) shape.setMargin(g.box.margin);
        btCollisionObject box, probe;
        box.setCollisionShape(&shape);
        box.setWorldTransform(btTransform(g.box.turn, g.box.centre));
        probe.setCollisionShape(&capsule);
        int cleared = 0;
        for (int i = -160; i <= 480; ++i) {
            const Sweep s = g.place(btScalar(i) * 0.00025f);
            for (const btVector3& at : {s.from, s.to}) {
                probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
                Deepest cb;
                world.contactPairTest(&probe, &box, cb);
                inside += cb.depth < 0;
                if (!capsuleSweepClearsBox(capsule, at, at, shape, box.getWorldTransform())) continue;
                ++cleared;
                EXPECT_EQ(cb.depth, 0) << "at " << at.x() << " " << at.y() << " " << at.z();
            }
        }
        EXPECT_GT(cleared, 0);
    }
    EXPECT_GT(inside, 100);  // the scan reaches into the boxes too
}

// Far from the origin the same geometry, moved 300 m: the rounding of the coordinates is allowed
// for, and the answers are the same.
TEST(CapsuleSweep, FarFromTheOriginTheClearanceAllowsForTheRounding) {
    const btVector3 far(300, 20, -300);
    for (const Geometry& g : kGeometries) {
        SCOPED_TRACE(g.name);
        for (int i = -20; i <= 200; ++i) {
            const btScalar gap = btScalar(i) * 0.0005f;
            Box b = g.box;
            b.centre += far;
            Sweep s = g.place(gap);
            s.from += far;
            s.to += far;
            const Outcome o = sweepPast(b, s);
            if (o.clears) {
                EXPECT_EQ(o.cast.calls, 0) << "gap " << gap;
            }
        }
    }
}

// The walking capsule in the grazing places (along a turned box's edge a skin away, past a corner,
// along and up a slope, onto and over a step, over a thin plate) with the short-ray index on (the
// trees, with the pre-test) and off (Bullet's walk, every candidate cast): the same moves to the bit.
TEST(CapsuleSweep, TheWalkerMovesAsBulletsWalkMovesItPastGrazedBoxes) {
    PhysicsWorld w;
    auto box = [&](Vec3 centre, Vec3 size, Quat rotation = {}) {
        ColliderDesc d;
        d.shape = Shape::box(size);
        d.pose.position = centre;
        d.pose.rotation = rotation;
        return w.create(d);
    };
    box({0, -0.5f, 0}, {40, 1, 40});
    box({2, 1, 0}, {1, 2, 1}, Quat::angleAxis(45, {0, 1, 0}));
    box({-2, 0.6f, 0}, {1, 1, 1}, Quat::euler(35.26f, 45, 0));
    box({0, 0.2f, 4}, {4, 0.2f, 3}, Quat::angleAxis(25, {1, 0, 0}));
    box({0, 0.125f, -3}, {2, 0.25f, 1});
    box({4, 0.01f, -3}, {2, 0.02f, 2});
    const CharacterShape shape{0.35f, 1.8f, 0.3f, 45.0f};
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    struct Walk {
        Vec3 start, step;
    };
    const Walk walks[] = {
        {{2 + 0.7071f + 0.36f, 0, -1}, {0, 0, 0.066f}},   // along the edge, a skin off
        {{2 + 0.7071f + 0.36f, 0, -1}, {-0.02f, 0, 0.066f}},  // into it, sliding
        {{-3, 0, 0.05f}, {0.066f, 0, 0}},                  // past the standing cube's corners
        {{0, 0, 1}, {0, 0, 0.066f}},                       // up the slope
        {{0, 0, 7}, {0, 0, -0.066f}},                      // down it
        {{0, 0, -1}, {0, 0, -0.066f}},                     // onto the step
        {{0, 0, -5}, {0, 0, 0.066f}},                      // onto it from the other side
        {{2.5f, 0, -3}, {0.066f, 0, 0}},                   // over the thin plate
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.start.x * 1000 + walk.start.z);
        Vec3 feet = walk.start;
        float fall = 0;
        bool grounded = true;
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(i);
            if (!grounded) fall += 9.81f / 60;
            const Vec3 motion{walk.step.x, -fall / 60, walk.step.z};
            w.setShortRayIndex(false);
            const CharacterMove m0 = w.moveCharacter(shape, feet, motion, grounded);
            w.setShortRayIndex(true);
            const CharacterMove m1 = w.moveCharacter(shape, feet, motion, grounded);
            EXPECT_TRUE(same(m1.feet, m0.feet));
            EXPECT_EQ(m1.grounded, m0.grounded);
            EXPECT_TRUE(same(m1.groundNormal, m0.groundNormal));
            EXPECT_TRUE(same(m1.groundPoint, m0.groundPoint));
            EXPECT_EQ(m1.blocker, m0.blocker);
            EXPECT_TRUE(same(m1.blockPoint, m0.blockPoint));
            EXPECT_TRUE(same(m1.blockNormal, m0.blockNormal));
            EXPECT_TRUE(same(m1.travelled, m0.travelled));
            if (HasFailure()) return;
            feet = m1.feet;
            grounded = m1.grounded;
            if (grounded) fall = 0;
        }
    }
}

}  // namespace
}  // namespace gloam
