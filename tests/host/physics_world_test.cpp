// PhysicsWorld on real Bullet worlds: ids, triggers, contacts, queries, rigid bodies.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "gloam/camera_ray.h"
#include "gloam/physics.h"
#include "gloam/random.h"

namespace gloam {
namespace {

using Kind = PhysicsEvent::Kind;

ColliderDesc staticBox(Vec3 pos, Vec3 size = {1, 1, 1}, int layer = 0) {
    ColliderDesc d;
    d.shape = Shape::box(size);
    d.pose.position = pos;
    d.layer = layer;
    return d;
}

ColliderDesc volume(Vec3 pos, Vec3 size = {2, 2, 2}) {
    ColliderDesc d = staticBox(pos, size);
    d.trigger = true;
    return d;
}

ColliderDesc kinematicSphere(Vec3 pos, float r = 0.5f) {
    ColliderDesc d;
    d.shape = Shape::sphere(r);
    d.pose.position = pos;
    d.motion = Motion::Kinematic;
    return d;
}

ColliderDesc dynamicSphere(Vec3 pos, float r = 0.5f) {
    ColliderDesc d = kinematicSphere(pos, r);
    d.motion = Motion::Dynamic;
    return d;
}

ColliderDesc dynamicSphereFor(Shape shape) {
    ColliderDesc d;
    d.shape = std::move(shape);
    d.motion = Motion::Dynamic;
    d.body.useGravity = false;
    return d;
}

float turnDegrees(Quat q) { return 2 * std::acos(std::min(1.0f, std::fabs(q.w))) * kRadToDeg; }

void moveTo(PhysicsWorld& w, ColliderId id, Vec3 p) {
    Pose pose = *w.pose(id);
    pose.position = p;
    w.setPose(id, pose);
}

// The crowds of the ray tests, over the 10 m x 10 m middle of their floor: a scenery box (turned,
// up to 1.5 m a side, every seventh on layer 4) or a small box that moves (dynamic or kinematic).
ColliderDesc crowdScenery(RandomSource& random, int i) {
    ColliderDesc d = staticBox({random.range(-5.0f, 5.0f), random.range(0.0f, 2.0f), random.range(-5.0f, 5.0f)},
                               {random.range(0.1f, 1.5f), random.range(0.1f, 1.5f), random.range(0.1f, 1.5f)},
                               i % 7 == 0 ? 4 : 0);
    d.pose.rotation = random.rotation();
    return d;
}
ColliderDesc crowdMover(RandomSource& random, int i) {
    ColliderDesc d = staticBox({random.range(-5.0f, 5.0f), random.range(0.5f, 3.0f), random.range(-5.0f, 5.0f)},
                               {random.range(0.1f, 0.4f), random.range(0.1f, 0.4f), random.range(0.1f, 0.4f)});
    d.motion = i % 2 ? Motion::Dynamic : Motion::Kinematic;
    return d;
}

// Compact event log: "E(v,o) S(v,o) X(v,o)" in the order handed out.
struct Log {
    PhysicsWorld& w;
    std::vector<std::pair<ColliderId, std::string>> names = {};

    std::string name(ColliderId id) const {
        for (auto& [i, n] : names)
            if (i == id) return n;
        return "?";
    }
    std::string take(bool withStays = true) {
        std::string out;
        for (const PhysicsEvent& e : w.takeEvents()) {
            char k = e.kind == Kind::VolumeEntered ? 'E'
                     : e.kind == Kind::VolumeStaying ? 'S'
                     : e.kind == Kind::VolumeExited  ? 'X'
                                                     : 'C';
            if (k == 'S' && !withStays) continue;
            if (!out.empty()) out += ' ';
            out += k;
            out += "(" + name(e.self) + "," + name(e.other) + ")";
        }
        return out;
    }
};

// --- ids and shapes ------------------------------------------------------------------

TEST(PhysicsIds, StaleIdReadsAsNoneAfterDestroyAndSlotReuse) {
    PhysicsWorld w;
    ColliderId a = w.create(staticBox({0, 0, 0}));
    ASSERT_TRUE(a);
    w.setUserData(a, 42);
    w.destroy(a);
    EXPECT_FALSE(w.isValid(a));
    EXPECT_EQ(w.userData(a), 0u);
    EXPECT_FALSE(w.pose(a).has_value());
    EXPECT_EQ(w.layer(a), -1);

    ColliderId b = w.create(staticBox({5, 0, 0}));
    ASSERT_TRUE(b);
    EXPECT_EQ(b.index, a.index);  // the slot is reused...
    EXPECT_NE(b, a);              // ...under a new generation
    EXPECT_FALSE(w.isValid(a));
    w.setPose(a, Pose{{100, 100, 100}});  // ignored: must not move b
    EXPECT_EQ(w.pose(b)->position, (Vec3{5, 0, 0}));
    w.destroy(a);  // ignored
    EXPECT_TRUE(w.isValid(b));
    EXPECT_EQ(w.colliderCount(), 1u);
    EXPECT_FALSE(ColliderId{});
}

TEST(PhysicsShapes, UnbuildableShapesGiveNone) {
    struct Case {
        const char* what;
        Shape shape;
        Motion motion;
    };
    const Case cases[] = {
        {"flat box", Shape::box({1, 0, 1}), Motion::Static},
        {"negative radius", Shape::sphere(-1), Motion::Static},
        {"capsule on a bad axis", Shape::capsule(0.5f, 2, 3), Motion::Static},
        {"mesh without triangles", Shape::mesh({{0, 0, 0}}, {}), Motion::Static},
        {"mesh index out of range", Shape::mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}),
         Motion::Static},
        {"dynamic mesh", Shape::mesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2}), Motion::Dynamic},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        ColliderDesc d;
        d.shape = c.shape;
        d.motion = c.motion;
        EXPECT_FALSE(w.create(d)) << c.what;
        EXPECT_EQ(w.colliderCount(), 0u) << c.what;
    }
}

TEST(PhysicsShapes, CentreOffsetAndScaleFollowThePose) {
    PhysicsWorld w;
    ColliderDesc d;
    d.shape = Shape::box({1, 2, 1}, {0, 1, 0});
    d.pose.position = {5, 0, 0};
    d.pose.rotation = Quat::angleAxis(90, Vec3::forward());  // local up -> world -x
    d.pose.scale = {2, 2, 2};
    ColliderId id = w.create(d);
    ASSERT_TRUE(id);
    auto [lo, hi] = *w.bounds(id);
    Vec3 c = (lo + hi) * 0.5f;
    EXPECT_NEAR(c.x, 3.0f, 1e-3f);  // centre (0,1,0) scaled by 2, turned onto -x
    EXPECT_NEAR(c.y, 0.0f, 1e-3f);
    EXPECT_NEAR(hi.x - lo.x, 4.0f, 0.1f);  // the 2 m edge, scaled, lies along x
    EXPECT_NEAR(hi.y - lo.y, 2.0f, 0.1f);
    // The object's pose comes back, not the shape centre's.
    EXPECT_NEAR(w.pose(id)->position.x, 5.0f, 1e-5f);
}

TEST(PhysicsShapes, ScaleChangeRebuildsTheShape) {
    PhysicsWorld w;
    ColliderDesc d = dynamicSphereFor(Shape::box({1, 1, 1}));
    ColliderId id = w.create(d);
    w.setPose(id, Pose{{0, 0, 0}, {}, {2, 3, 4}});
    auto [lo, hi] = *w.bounds(id);
    EXPECT_NEAR(hi.x - lo.x, 2, 0.1f);
    EXPECT_NEAR(hi.y - lo.y, 3, 0.1f);
    EXPECT_NEAR(hi.z - lo.z, 4, 0.1f);
    // A sphere takes its largest scale component.
    ColliderId s = w.create(dynamicSphereFor(Shape::sphere(0.5f)));
    w.setPose(s, Pose{{5, 0, 0}, {}, {1, 3, 1}});
    auto [slo, shi] = *w.bounds(s);
    EXPECT_NEAR(shi.x - slo.x, 3, 0.1f);
}

// --- trigger volumes -------------------------------------------------------------------

struct VolumeFixture : ::testing::Test {
    PhysicsWorld w;
    Log log{w};
    ColliderId vol, ball;

    void SetUp() override {
        vol = w.create(volume({0, 0, 0}));
        ball = w.create(kinematicSphere({-5, 0, 0}));
        log.names = {{vol, "v"}, {ball, "b"}};
    }
};

TEST_F(VolumeFixture, EnterStayExitAsAKinematicColliderPassesThrough) {
    w.step();
    EXPECT_EQ(log.take(), "");
    moveTo(w, ball, {0, 0, 0});
    w.step();
    EXPECT_EQ(log.take(), "E(v,b)");
    for (int i = 0; i < 3; ++i) {
        w.step();
        EXPECT_EQ(log.take(), "S(v,b)");
    }
    EXPECT_EQ(w.overlaps(vol), std::vector<ColliderId>{ball});
    moveTo(w, ball, {5, 0, 0});
    w.step();
    EXPECT_EQ(log.take(), "X(v,b)");
    w.step();
    EXPECT_EQ(log.take(), "");
}

// A volume's pair of boxes or spheres is decided by an exact test of our own rather than by
// Bullet's contact algorithms; both find the same pairs inside (Bullet: a contact point at
// negative distance) over random turned boxes and spheres, but for a few pairs of boxes that
// overlap by less than a centimetre at an edge or corner, where Bullet's tests (which stop within
// about a centimetre) see them apart.
TEST(PhysicsVolumes, BoxAndSphereVolumesAgreeWithBulletsContacts) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld bare(&dispatcher, &broadphase, &config);
    auto bulletInside = [&](btCollisionShape& sa, const btTransform& ta, btCollisionShape& sb, const btTransform& tb) {
        btCollisionObject a, b;
        a.setCollisionShape(&sa), a.setWorldTransform(ta);
        b.setCollisionShape(&sb), b.setWorldTransform(tb);
        struct Cb : btCollisionWorld::ContactResultCallback {
            bool inside = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                                     int) override {
                if (cp.getDistance() < 0) inside = true;
                return 0;
            }
        } cb;
        bare.contactPairTest(&a, &b, cb);
        return cb.inside;
    };
    auto bt = [](Vec3 v) { return btVector3(v.x, v.y, v.z); };
    RandomSource random(11);
    int inside = 0, outside = 0, shallow = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const bool sphere = i % 3 == 0;
        const Vec3 size{random.range(0.2f, 3.0f), random.range(0.2f, 3.0f), random.range(0.2f, 3.0f)};
        const Vec3 other{random.range(0.2f, 2.0f), random.range(0.2f, 2.0f), random.range(0.2f, 2.0f)};
        const Quat ra = random.rotation(), rb = random.rotation();
        const Vec3 at{random.range(-2.5f, 2.5f), random.range(-2.5f, 2.5f), random.range(-2.5f, 2.5f)};
        PhysicsWorld w;
        ColliderDesc v = volume({}, size);
        v.pose.rotation = ra;
        const ColliderId vol = w.create(v);
        ColliderDesc k = kinematicSphere(at, other.x);
        if (!sphere) k.shape = Shape::box(other);
        k.pose.rotation = rb;
        w.create(k);
        w.step();
        const bool ours = !w.overlaps(vol).empty();
        btBoxShape boxA(bt(size * 0.5f)), boxB(bt(other * 0.5f));
        btSphereShape ball(other.x);
        const btTransform ta(btQuaternion(ra.x, ra.y, ra.z, ra.w)), tb(btQuaternion(rb.x, rb.y, rb.z, rb.w), bt(at));
        const bool theirs = bulletInside(boxA, ta, sphere ? static_cast<btCollisionShape&>(ball) : boxB, tb);
        if (ours != theirs && !sphere && ours) {
            // How deep the two boxes overlap: the least overlap of their projections on the
            // fifteen axes that could part them.
            const btVector3 A[3] = {ta.getBasis().getColumn(0), ta.getBasis().getColumn(1), ta.getBasis().getColumn(2)};
            const btVector3 B[3] = {tb.getBasis().getColumn(0), tb.getBasis().getColumn(1), tb.getBasis().getColumn(2)};
            const btVector3 ha = bt(size * 0.5f), hb = bt(other * 0.5f), d = bt(at);
            float depth = 1e9f;
            auto project = [&](btVector3 axis) {
                if (axis.length2() < 1e-12f) return;
                axis.normalize();
                float ea = 0, eb = 0;
                for (int q = 0; q < 3; ++q) ea += ha[q] * std::fabs(A[q].dot(axis)), eb += hb[q] * std::fabs(B[q].dot(axis));
                depth = std::min(depth, ea + eb - std::fabs(d.dot(axis)));
            };
            for (int q = 0; q < 3; ++q) project(A[q]), project(B[q]);
            for (int q = 0; q < 3; ++q)
                for (int r = 0; r < 3; ++r) project(A[q].cross(B[r]));
            EXPECT_GT(depth, 0);
            EXPECT_LT(depth, 0.01f);
            ++shallow;
            continue;
        }
        EXPECT_EQ(ours, theirs) << (sphere ? "sphere" : "box");
        (ours ? inside : outside) += 1;
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
    EXPECT_LE(shallow, 400 / 50);
}

// At the touching point of two boxes the world's volume test (which shares products between axes,
// takes an axis-aligned box's zero terms out and tries the axis that parted the pair last first)
// gives the plain separating-axis test's answer, float for float: a sensor box, turned about the
// vertical or any way, is moved one float a step across the point where it starts to touch a wall
// box, axis-aligned or turned, made before or after it.
TEST(PhysicsVolumes, BoxPairsAtTheTouchingPointAgreeWithThePlainAxisTest) {
    auto bt = [](Vec3 v) { return btVector3(v.x, v.y, v.z); };
    auto turn = [](Quat q) {
        const Quat n = q.normalized();
        return btQuaternion(n.x, n.y, n.z, n.w);
    };
    // No axis of the fifteen parts them.
    auto plain = [](const btVector3& ha, const btTransform& ta, const btVector3& hb, const btTransform& tb) {
        const btVector3 A[3] = {ta.getBasis().getColumn(0), ta.getBasis().getColumn(1), ta.getBasis().getColumn(2)};
        const btVector3 B[3] = {tb.getBasis().getColumn(0), tb.getBasis().getColumn(1), tb.getBasis().getColumn(2)};
        const btVector3 d = tb.getOrigin() - ta.getOrigin();
        auto parts = [&](const btVector3& axis) {
            if (axis.length2() < 1e-12f) return false;
            btScalar ea = 0, eb = 0;
            for (int i = 0; i < 3; ++i) ea += ha[i] * std::fabs(A[i].dot(axis)), eb += hb[i] * std::fabs(B[i].dot(axis));
            return std::fabs(d.dot(axis)) >= ea + eb;
        };
        for (int i = 0; i < 3; ++i)
            if (parts(A[i]) || parts(B[i])) return false;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (parts(A[i].cross(B[j]))) return false;
        return true;
    };
    RandomSource random(5);
    int inside = 0, apart = 0;
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(i);
        const Vec3 wall{random.range(0.2f, 8.0f), random.range(0.2f, 3.0f), random.range(0.2f, 8.0f)};
        const Vec3 sensor{random.range(0.5f, 4.0f), random.range(0.5f, 3.0f), random.range(0.5f, 8.0f)};
        const Quat wallTurn = i % 2 ? Quat{} : random.rotation();
        const Quat sensorTurn = i % 3 ? Quat::angleAxis(random.range(0.0f, 360.0f), {0, 1, 0}) : random.rotation();
        const Vec3 dir = Vec3{random.range(-1.0f, 1.0f), random.range(-0.3f, 0.3f), random.range(-1.0f, 1.0f)}.normalized();
        PhysicsWorld w;
        ColliderDesc wd = staticBox({}, wall), sd = volume({}, sensor);
        wd.pose.rotation = wallTurn;
        sd.pose.rotation = sensorTurn;
        sd.motion = Motion::Kinematic;
        ColliderId vol;
        if (i % 4 == 0) vol = w.create(sd), w.create(wd);
        else w.create(wd), vol = w.create(sd);
        // The half extents as the shapes keep them (less their margin, which is added back).
        const btVector3 ha = btBoxShape(bt(wall * 0.5f)).getHalfExtentsWithMargin();
        const btVector3 hb = btBoxShape(bt(sensor * 0.5f)).getHalfExtentsWithMargin();
        const btTransform ta(turn(wallTurn));
        auto sensorAt = [&](float t) { return btTransform(turn(sensorTurn), bt(dir * t)); };
        float lo = 0, hi = 16;  // inside at lo, apart at hi
        for (int k = 0; k < 40; ++k) (plain(ha, ta, hb, sensorAt(0.5f * (lo + hi))) ? lo : hi) = 0.5f * (lo + hi);
        float t = lo;
        for (int k = 0; k < 4; ++k) t = std::nextafter(t, 0.0f);
        for (int k = 0; k < 9; ++k, t = std::nextafter(t, 100.0f)) {
            Pose p = sd.pose;
            p.position = dir * t;
            w.setPose(vol, p);
            w.step();
            const bool expected = plain(ha, ta, hb, sensorAt(t));
            EXPECT_EQ(!w.overlaps(vol).empty(), expected) << "float " << k;
            (expected ? inside : apart) += 1;
        }
    }
    EXPECT_GT(inside, 500);
    EXPECT_GT(apart, 500);
}

TEST_F(VolumeFixture, OverlapIsDecidedOnTheShapesNotTheBounds) {
    // Table of ball centres around the 2 m volume (faces at +-1) for a 0.5 m ball.
    struct Case {
        Vec3 at;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{1.4f, 0, 0}, true},           // 0.1 m into the face
        {{1.505f, 0, 0}, false},        // 5 mm off the face
        {{1.3f, 1.3f, 1.3f}, false},    // bounds overlap at the corner, shapes do not
        {{1.2f, 1.2f, 0}, true},        // the ball reaches over the edge
    };
    for (const Case& c : cases) {
        moveTo(w, ball, c.at);
        for (int i = 0; i < 10; ++i) w.step();
        EXPECT_EQ(w.overlaps(vol).size(), c.inside ? 1u : 0u)
            << c.at.x << "," << c.at.y << "," << c.at.z;
        moveTo(w, ball, {-5, 0, 0});
        w.step();
        w.takeEvents();
    }
}

TEST_F(VolumeFixture, ExitIsReportedWithoutLagWhenTheBallLeaves) {
    moveTo(w, ball, {1.3f, 0, 0});
    w.step();
    moveTo(w, ball, {1.52f, 0, 0});  // just out: stale points would keep it inside
    w.step();
    EXPECT_EQ(log.take(), "E(v,b) X(v,b)");
}

TEST_F(VolumeFixture, DisablingOrDestroyingReportsExitsAtOnce) {
    struct Case {
        const char* what;
        void (*act)(PhysicsWorld&, ColliderId vol, ColliderId ball);
        const char* expected;
    };
    const Case cases[] = {
        {"other disabled", [](PhysicsWorld& w, ColliderId, ColliderId b) { w.setEnabled(b, false); },
         "X(v,b)"},
        {"other destroyed", [](PhysicsWorld& w, ColliderId, ColliderId b) { w.destroy(b); }, "X(v,b)"},
        {"volume disabled", [](PhysicsWorld& w, ColliderId v, ColliderId) { w.setEnabled(v, false); },
         "X(v,b)"},
        {"volume destroyed", [](PhysicsWorld& w, ColliderId v, ColliderId) { w.destroy(v); }, "X(v,b)"},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        Log log{w};
        ColliderId v = w.create(volume({0, 0, 0}));
        ColliderId b = w.create(kinematicSphere({0, 0, 0}));
        log.names = {{v, "v"}, {b, "b"}};
        w.step();
        ASSERT_EQ(log.take(), "E(v,b)") << c.what;
        c.act(w, v, b);
        EXPECT_EQ(log.take(), c.expected) << c.what;  // before any further step
        w.step();
        w.step();
        EXPECT_EQ(log.take(), "") << c.what;
    }
}

TEST_F(VolumeFixture, ReEnabledColliderEntersAgain) {
    moveTo(w, ball, {0, 0, 0});
    w.step();
    w.setEnabled(ball, false);
    w.step();
    EXPECT_EQ(log.take(), "E(v,b) X(v,b)");
    w.setEnabled(ball, true);
    w.step();
    EXPECT_EQ(log.take(), "E(v,b)");
}

TEST_F(VolumeFixture, DisabledColliderIsNotMovedIntoVolumesByPoseChanges) {
    w.setEnabled(ball, false);
    moveTo(w, ball, {0, 0, 0});
    w.step();
    EXPECT_EQ(log.take(), "");
    EXPECT_FALSE(w.bounds(ball).has_value());
}

// A volume pair of boxes and spheres is tested again only when one of the two has moved since the
// last step; otherwise it keeps its answer. The ball sits exactly on the volume's face (x = 1.5 for
// a 0.5 m ball: apart) or one step of a float inside it; the smallest move across must be seen.
TEST(PhysicsVolumes, APairNeitherOfWhichMovedKeepsItsAnswerAndAHairsMoveIsTested) {
    const float onFace = 1.5f, justIn = std::nextafter(1.5f, 0.0f);
    using Act = void (*)(PhysicsWorld&, ColliderId vol, ColliderId ball);
    struct Case {
        const char* what;
        float ballFrom;
        Act act;
        const char* events;
        bool insideAfter;
        uint32_t tested, kept;  // the step's volume pairs
    };
    const Case cases[] = {
        {"nothing moves, inside", justIn, [](PhysicsWorld&, ColliderId, ColliderId) {}, "S(v,b)", true, 0, 1},
        {"nothing moves, apart", onFace, [](PhysicsWorld&, ColliderId, ColliderId) {}, "", false, 0, 1},
        {"the ball moves a hair out", justIn,
         [](PhysicsWorld& w, ColliderId, ColliderId b) { moveTo(w, b, {1.5f, 0, 0}); }, "X(v,b)", false, 1, 0},
        {"the ball moves a hair in", onFace,
         [](PhysicsWorld& w, ColliderId, ColliderId b) { moveTo(w, b, {std::nextafter(1.5f, 0.0f), 0, 0}); },
         "E(v,b)", true, 1, 0},
        {"the volume moves a hair towards the ball", onFace,
         [](PhysicsWorld& w, ColliderId v, ColliderId) { moveTo(w, v, {1e-6f, 0, 0}); }, "E(v,b)", true, 1, 0},
        {"the ball is set where it is", justIn,
         [](PhysicsWorld& w, ColliderId, ColliderId b) { w.setPose(b, *w.pose(b)); }, "S(v,b)", true, 1, 0},
        {"the volume grows around the ball", 2.0f,
         [](PhysicsWorld& w, ColliderId v, ColliderId) { w.setShape(v, Shape::box({4, 4, 4})); }, "E(v,b)", true,
         1, 0},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        Log log{w};
        ColliderId v = w.create(volume({0, 0, 0}));
        ColliderId b = w.create(kinematicSphere({c.ballFrom, 0, 0}));
        log.names = {{v, "v"}, {b, "b"}};
        for (int i = 0; i < 3; ++i) w.step();
        log.take();
        c.act(w, v, b);
        w.step();
        EXPECT_EQ(log.take(), c.events) << c.what;
        EXPECT_EQ(w.overlaps(v).size(), c.insideAfter ? 1u : 0u) << c.what;
        EXPECT_EQ(w.lastStepVolumePairs().tested, c.tested) << c.what;
        EXPECT_EQ(w.lastStepVolumePairs().kept, c.kept) << c.what;
    }
}

// A dynamic body asleep in a volume has not moved: its pair keeps its answer until the body wakes
// and moves, and the exit comes in the step it leaves.
TEST(PhysicsVolumes, ASleepingBodyKeepsItsPairUntilItMovesOut) {
    PhysicsWorld w;
    Log log{w};
    ColliderId floor = w.create(staticBox({0, -0.5f, 0}, {20, 1, 20}));
    ColliderId v = w.create(volume({0, 0.5f, 0}, {2, 1, 2}));
    ColliderDesc d;
    d.shape = Shape::box({0.5f, 0.5f, 0.5f});
    d.pose.position = {0, 0.25f, 0};
    d.motion = Motion::Dynamic;
    ColliderId b = w.create(d);
    log.names = {{v, "v"}, {b, "b"}, {floor, "f"}};
    for (int i = 0; i < 300 && !w.isSleeping(b); ++i) w.step();
    ASSERT_TRUE(w.isSleeping(b));
    EXPECT_EQ(log.take(false), "E(v,b) C(f,b) C(b,f)");
    w.step();
    EXPECT_EQ(w.lastStepVolumePairs().kept, 1u);
    EXPECT_EQ(w.lastStepVolumePairs().tested, 0u);
    // Woken, it moves in the step's integration, after the pairs are decided. From the next step
    // on its pair is kept only while the body's moves since the last test stay within the depth
    // it reached into the volume by (half a metre, its height in it), then tested in every step as
    // it nears the volume's side; the step it leaves in is a tested one.
    w.setVelocity(b, {6, 0, 0});
    w.step();
    std::string events;
    uint32_t kept = 0, tested = 0, testedLast = 0;
    for (int steps = 0; steps < 50 && events.empty(); ++steps) {
        w.step();
        events = log.take(false);
        const auto pairs = w.lastStepVolumePairs();
        EXPECT_EQ(pairs.tested + pairs.kept, 1u) << "moving, step " << steps;
        kept += pairs.kept, tested += pairs.tested, testedLast = pairs.tested;
    }
    EXPECT_EQ(events, "X(v,b)");
    EXPECT_EQ(testedLast, 1u);
    EXPECT_GT(kept, 0u);
    EXPECT_GT(tested, 2u);
    // Out exactly when its box no longer reaches into the volume (faces at x = 1 and x = pose - 0.25).
    EXPECT_GE(w.pose(b)->position.x, 1.25f - 0.02f);
}

// Every event of two worlds made and moved alike, one keeping the answers of volume pairs (the
// default), the other testing every pair in every step: "E 3 1" for an enter of volume 3 by
// collider 1, in the order handed out.
struct KeptAndTested {
    PhysicsWorld kept, tested;
    PhysicsWorld::VolumePairCounts keptPairs;  // summed over the kept world's steps
    explicit KeptAndTested(const PhysicsSettings& settings = {}) : kept(settings), tested(settings) {
        tested.setVolumeAnswersKept(false);
    }
    template <class F>
    void both(F&& f) {
        f(kept);
        f(tested);
    }
    static std::string events(PhysicsWorld& w) {
        std::string out;
        for (const PhysicsEvent& e : w.takeEvents()) {
            const char k = e.kind == Kind::VolumeEntered ? 'E'
                           : e.kind == Kind::VolumeStaying ? 'S'
                           : e.kind == Kind::VolumeExited  ? 'X'
                                                           : 'C';
            out += std::string(1, k) + " " + std::to_string(e.self.index) + " " + std::to_string(e.other.index) + "; ";
        }
        return out;
    }
    // Steps both; the events of the kept world, which must be the other's.
    std::string step(const char* what, int n) {
        kept.step();
        tested.step();
        const auto c = kept.lastStepVolumePairs();
        keptPairs.tested += c.tested, keptPairs.kept += c.kept;
        std::string a = events(kept), b = events(tested);
        EXPECT_EQ(a, b) << what << ", step " << n;
        return a;
    }
};

// A kept answer must not outlive what changed it, whichever way the change came: a volume moved
// onto a body at rest, a resting body woken and rolling out or knocked out by another, a collider
// switched off, re-layered or made not to collide, teleports, a long sensor turning about its
// end, a volume shrunk or scaled down around a body. Each case runs in a world that keeps answers
// and in one that tests every pair, step by step; every event must agree, and the kept world must
// have kept answers along the way (the reach, since something moves in every case).
TEST(PhysicsVolumes, KeptAnswersFollowEveryChangeAsTestingEveryStepDoes) {
    using Ids = std::vector<ColliderId>;
    using Setup = void (*)(PhysicsWorld&, Ids&);
    using Act = void (*)(PhysicsWorld&, const Ids&, int step);
    struct Case {
        const char* what;
        Setup setup;
        Act act;
        int steps;
        const char* events;  // what must happen along the way (in the events of some step)
    };
    static auto settle = [](PhysicsWorld& w, ColliderId body) {
        for (int i = 0; i < 400 && !w.isSleeping(body); ++i) w.step();
        EXPECT_TRUE(w.isSleeping(body));
    };
    // A floor, and a box at rest on it at the origin (ids[0], ids[1]).
    static auto restingBox = [](PhysicsWorld& w, Ids& ids) {
        ids.push_back(w.create(staticBox({0, -0.5f, 0}, {40, 1, 40})));
        ColliderDesc d;
        d.shape = Shape::box({0.5f, 0.5f, 0.5f});
        d.pose.position = {0, 0.25f, 0};
        d.motion = Motion::Dynamic;
        ids.push_back(w.create(d));
    };
    const Case cases[] = {
        {"a volume slid across a box at rest",
         [](PhysicsWorld& w, Ids& ids) {
             restingBox(w, ids);
             settle(w, ids[1]);
             ColliderDesc v = volume({-4, 0.5f, 0}, {2, 1, 2});
             v.motion = Motion::Kinematic;
             ids.push_back(w.create(v));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) { moveTo(w, ids[2], {-4 + 0.05f * float(n), 0.5f, 0}); }, 170,
         "X 3 2"},
        {"a volume set down on a box at rest and lifted a hair off it",
         [](PhysicsWorld& w, Ids& ids) {
             restingBox(w, ids);
             settle(w, ids[1]);
             ids.push_back(w.create(volume({0, 5, 0}, {3, 1, 3})));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             // Down over the box at once (its top at 0.5 m), then up by a millimetre a step until
             // it clears the box's top.
             if (n == 3) moveTo(w, ids[2], {0, 0.6f, 0});
             if (n > 10) moveTo(w, ids[2], {0, 0.6f + 0.001f * float(n - 10), 0});
         },
         1000, "X 3 2"},
        {"a box at rest woken and rolling out",
         [](PhysicsWorld& w, Ids& ids) {
             restingBox(w, ids);
             ids.push_back(w.create(volume({0.5f, 0.5f, 0}, {2, 1, 2})));
             settle(w, ids[1]);
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             if (n == 5) w.setVelocity(ids[1], {3, 0, 0.5f});
         },
         120, "X 3 2"},
        {"a box at rest knocked out by a ball",
         [](PhysicsWorld& w, Ids& ids) {
             restingBox(w, ids);
             ids.push_back(w.create(volume({0, 1, 0}, {4, 2, 4})));
             settle(w, ids[1]);
             ids.push_back(w.create(dynamicSphere({-6, 0.5f, 0})));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             if (n == 2) w.setVelocity(ids[3], {12, 0, 0});
         },
         150, "X 3 2"},
        {"a collider deep inside switched off and on, re-layered, made not to collide",
         [](PhysicsWorld& w, Ids& ids) {
             ids.push_back(w.create(volume({0, 0, 0}, {10, 10, 10})));
             ColliderDesc d = dynamicSphereFor(Shape::box({1, 1, 1}));
             ids.push_back(w.create(d));
             ColliderDesc k = kinematicSphere({1, 0, 0});
             k.shape = Shape::box({1, 1, 1});
             ids.push_back(w.create(k));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             w.setVelocity(ids[1], {0.3f, 0, 0});
             moveTo(w, ids[2], {1 + 0.01f * float(n), 0, 0});
             if (n == 5) w.setEnabled(ids[1], false), w.setEnabled(ids[2], false);
             if (n == 9) w.setEnabled(ids[1], true), w.setEnabled(ids[2], true);
             if (n == 13) w.setLayer(ids[1], 3), w.setLayer(ids[2], 3);
             if (n == 17) w.setLayer(ids[1], 0), w.setLayer(ids[2], 0);
             if (n == 21) w.setCollides(ids[1], false), w.setCollides(ids[2], false);
             if (n == 25) w.setCollides(ids[1], true), w.setCollides(ids[2], true);
             if (n == 29) w.setTrigger(ids[0], false);
             if (n == 33) w.setTrigger(ids[0], true);
         },
         40, "X 1 3"},
        {"teleports out and back",
         [](PhysicsWorld& w, Ids& ids) {
             ids.push_back(w.create(volume({0, 0, 0}, {10, 10, 10})));
             ids.push_back(w.create(dynamicSphereFor(Shape::box({1, 1, 1}))));
             ColliderDesc k = kinematicSphere({1, 0, 0});
             k.shape = Shape::box({1, 1, 1});
             ids.push_back(w.create(k));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             const float x = n % 8 == 4 ? 5.6f : n % 8 == 5 ? 5.4f : n % 8 == 6 ? 40 : 0.01f * float(n);
             moveTo(w, ids[1], {x, 0, 0});
             moveTo(w, ids[2], {0, -x, 0});
             if (n == 20) moveTo(w, ids[0], {0, 0, 6.5f});
             if (n == 24) moveTo(w, ids[0], {0, 0, 0});
         },
         40, "X 1 2"},
        {"a long sensor turned about its end, through a pillar, over a floor",
         [](PhysicsWorld& w, Ids& ids) {
             ids.push_back(w.create(staticBox({0, -0.5f, 0}, {40, 1, 40})));
             ids.push_back(w.create(staticBox({0, 1, 10}, {0.3f, 2, 0.3f})));
             ColliderDesc v = volume({}, {0.5f, 2, 12});
             v.motion = Motion::Kinematic;
             ids.push_back(w.create(v));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             // About the pivot at the origin, half a degree a step: the far end sweeps 0.1 m, the
             // centre 0.05 m; its lower 0.3 m in the floor.
             const Quat turn = Quat::angleAxis(-15 + 0.5f * float(n), {0, 1, 0});
             Pose p;
             p.rotation = turn;
             p.position = Vec3{0, 0.7f, 0} + turn * Vec3{0, 0, 6};
             w.setPose(ids[2], p);
         },
         60, "X 3 2"},
        {"a volume shrunk and scaled down around a body",
         [](PhysicsWorld& w, Ids& ids) {
             ids.push_back(w.create(volume({0, 0, 0}, {4, 4, 4})));
             ColliderDesc k = kinematicSphere({1.2f, 0, 0});
             k.shape = Shape::box({0.6f, 0.6f, 0.6f});
             ids.push_back(w.create(k));
         },
         [](PhysicsWorld& w, const Ids& ids, int n) {
             moveTo(w, ids[1], {1.2f + 0.001f * float(n), 0, 0});
             if (n == 6) w.setShape(ids[0], Shape::box({1, 4, 4}));
             if (n == 9) w.setShape(ids[0], Shape::box({4, 4, 4}));
             if (n == 12) w.setPose(ids[0], Pose{{}, {}, {0.4f, 1, 1}});
         },
         20, "X 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsSettings settings;
        settings.setLayersCollide(0, 3, false);
        KeptAndTested worlds(settings);
        Ids ka, ta;
        c.setup(worlds.kept, ka);
        c.setup(worlds.tested, ta);
        ASSERT_EQ(ka, ta);
        EXPECT_EQ(KeptAndTested::events(worlds.kept), KeptAndTested::events(worlds.tested));
        worlds.keptPairs = {};
        std::string all;
        for (int n = 0; n < c.steps; ++n) {
            c.act(worlds.kept, ka, n);
            c.act(worlds.tested, ta, n);
            all += worlds.step(c.what, n);
        }
        EXPECT_NE(all.find(c.events), std::string::npos) << all;
        EXPECT_GT(worlds.keptPairs.kept, 0u);
        EXPECT_GT(worlds.keptPairs.tested, 0u);
    }
}

// Volumes and movers of boxes and spheres, turned any way, and walls, all moving in small steps
// and turns, now and then one teleported or stopped: every step's events agree between a world
// that keeps answers and one that tests every pair, over many crossings of the touching point.
TEST(PhysicsVolumes, KeptAnswersAgreeWithTestingEveryStepOnRandomMoves) {
    RandomSource random(23);
    KeptAndTested worlds;
    struct Mover {
        ColliderId id;
        Pose pose;
        Vec3 velocity;
        float spin;  // degrees a step about `axis`
        Vec3 axis;
    };
    std::vector<Mover> movers;
    auto make = [&](bool trigger, Motion motion, float extent) {
        ColliderDesc d;
        const bool sphere = random.range(0, 3) == 0;
        d.shape = sphere ? Shape::sphere(random.range(0.2f, extent))
                         : Shape::box({random.range(0.2f, 2 * extent), random.range(0.2f, 2 * extent), random.range(0.2f, 2 * extent)});
        d.pose.position = {random.range(-6.0f, 6.0f), random.range(-2.0f, 2.0f), random.range(-6.0f, 6.0f)};
        d.pose.rotation = random.range(0, 2) ? random.rotation() : Quat::angleAxis(random.range(0.0f, 360.0f), {0, 1, 0});
        d.trigger = trigger;
        d.motion = motion;
        ColliderId a = worlds.kept.create(d), b = worlds.tested.create(d);
        EXPECT_EQ(a, b);
        const float speed = random.range(0.0f, 0.04f);
        movers.push_back({a, d.pose, Vec3{random.range(-1.0f, 1.0f), random.range(-0.3f, 0.3f), random.range(-1.0f, 1.0f)}.normalized() * speed,
                          random.range(0, 2) ? 0.0f : random.range(-1.5f, 1.5f),
                          random.range(0, 2) ? Vec3{0, 1, 0} : Vec3{random.range(-1.0f, 1.0f), 1, random.range(-1.0f, 1.0f)}.normalized()});
    };
    for (int i = 0; i < 12; ++i) make(true, Motion::Kinematic, 3);   // sensors
    for (int i = 0; i < 6; ++i) make(true, Motion::Static, 2);       // zones, moved now and then
    for (int i = 0; i < 16; ++i) make(false, Motion::Kinematic, 1);  // props and walkers
    for (int i = 0; i < 8; ++i) make(false, Motion::Static, 4);      // walls
    uint32_t enters = 0, exits = 0, stays = 0;
    for (int n = 0; n < 600; ++n) {
        for (Mover& m : movers) {
            const int roll = random.range(0, 400);
            if (roll == 0) {
                m.pose.position = {random.range(-6.0f, 6.0f), random.range(-2.0f, 2.0f), random.range(-6.0f, 6.0f)};
            } else if (roll < 40) {
                continue;  // stands still this step
            } else {
                m.pose.position = m.pose.position + m.velocity;
                m.pose.rotation = (Quat::angleAxis(m.spin, m.axis) * m.pose.rotation).normalized();
                // Back towards the middle when it strays.
                if (m.pose.position.length() > 8) m.velocity = m.velocity * -1.0f;
            }
            worlds.both([&](PhysicsWorld& w) { w.setPose(m.id, m.pose); });
        }
        const std::string events = worlds.step("random moves", n);
        for (size_t at = events.find("E "); at != std::string::npos; at = events.find("E ", at + 1)) ++enters;
        for (size_t at = events.find("X "); at != std::string::npos; at = events.find("X ", at + 1)) ++exits;
        for (size_t at = events.find("S "); at != std::string::npos; at = events.find("S ", at + 1)) ++stays;
    }
    EXPECT_GT(enters, 100u);
    EXPECT_GT(exits, 100u);
    // Most overlaps that go on are kept (pairs apart are tested in every step).
    EXPECT_GT(worlds.keptPairs.kept, stays / 2) << worlds.keptPairs.tested << " " << stays;
}

TEST(PhysicsVolumes, WhoSensesWhom) {
    struct Case {
        const char* what;
        ColliderDesc inside;
        bool sensed;
    };
    ColliderDesc staticSolid = staticBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    ColliderDesc otherVolume = volume({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    otherVolume.motion = Motion::Kinematic;
    ColliderDesc otherLayer = kinematicSphere({0, 0, 0});
    otherLayer.layer = 5;
    const Case cases[] = {
        {"kinematic collider", kinematicSphere({0, 0, 0}), true},
        {"dynamic body", [] { auto d = dynamicSphere({0, 0, 0}); d.body.useGravity = false; return d; }(),
         true},
        {"static collider (two statics never report)", staticSolid, false},
        {"another volume", otherVolume, false},
        {"a layer that does not collide with the volume's", otherLayer, false},
    };
    for (const Case& c : cases) {
        PhysicsSettings s;
        s.setLayersCollide(0, 5, false);
        PhysicsWorld w(s);
        ColliderId v = w.create(volume({0, 0, 0}));
        ColliderId o = w.create(c.inside);
        ASSERT_TRUE(o) << c.what;
        w.step();
        w.step();
        EXPECT_EQ(w.overlaps(v).size(), c.sensed ? 1u : 0u) << c.what;
    }
}

TEST(PhysicsVolumes, PartsOfOneGroupIgnoreEachOther) {
    PhysicsWorld w;
    ColliderDesc v = volume({0, 0, 0});
    v.group = 7;
    ColliderDesc k = kinematicSphere({0, 0, 0});
    k.group = 7;
    ColliderId vol = w.create(v);
    w.create(k);
    ColliderId other = w.create(kinematicSphere({0, 0, 0}));
    w.step();
    EXPECT_EQ(w.overlaps(vol), std::vector<ColliderId>{other});
}

TEST(PhysicsVolumes, StaticColliderMadeKinematicIsSensed) {
    PhysicsWorld w;
    ColliderId v = w.create(volume({0, 0, 0}));
    ColliderId wall = w.create(staticBox({5, 0, 0}));
    w.setMotion(wall, Motion::Kinematic);
    moveTo(w, wall, {0.5f, 0, 0});
    w.step();
    EXPECT_EQ(w.overlaps(v), std::vector<ColliderId>{wall});
}

TEST(PhysicsVolumes, FallingBodyEntersAndLeaves) {
    PhysicsWorld w;
    Log log{w};
    ColliderId v = w.create(volume({0, 0, 0}, {4, 1, 4}));
    ColliderId b = w.create(dynamicSphere({0, 3, 0}, 0.25f));
    log.names = {{v, "v"}, {b, "b"}};
    std::string all;
    for (int i = 0; i < 100; ++i) {
        w.step();
        std::string s = log.take(false);
        if (!s.empty()) all += (all.empty() ? "" : " ") + s;
    }
    EXPECT_EQ(all, "E(v,b) X(v,b)");
}

TEST(PhysicsVolumes, EventsComeInCreationOrderOfThePairs) {
    PhysicsWorld w;
    Log log{w};
    ColliderId v1 = w.create(volume({0, 0, 0}));
    ColliderId v2 = w.create(volume({0, 0, 0}));
    ColliderId a = w.create(kinematicSphere({0, 0, 0}));
    ColliderId b = w.create(kinematicSphere({0, 0, 0}));
    log.names = {{v1, "v1"}, {v2, "v2"}, {a, "a"}, {b, "b"}};
    w.step();
    EXPECT_EQ(log.take(), "E(v1,a) E(v1,b) E(v2,a) E(v2,b)");
    moveTo(w, a, {9, 0, 0});
    w.step();
    EXPECT_EQ(log.take(), "X(v1,a) S(v1,b) X(v2,a) S(v2,b)");
}

// --- contacts --------------------------------------------------------------------------

TEST(PhysicsContacts, BeganOncePerPairWithTheImpactSpeed) {
    PhysicsWorld w;
    ColliderId ground = w.create(staticBox({0, -0.5f, 0}, {10, 1, 10}));
    ColliderId ball = w.create(dynamicSphere({0, 1.5f, 0}, 0.5f));  // falls 1 m
    std::vector<PhysicsEvent> began;
    for (int i = 0; i < 150; ++i) {
        w.step();
        for (const PhysicsEvent& e : w.takeEvents())
            if (e.kind == Kind::ContactBegan) began.push_back(e);
    }
    ASSERT_EQ(began.size(), 2u);  // one record per side, once
    const PhysicsEvent& onBall = began[0].self == ball ? began[0] : began[1];
    const PhysicsEvent& onGround = began[0].self == ball ? began[1] : began[0];
    EXPECT_EQ(onBall.other, ground);
    EXPECT_EQ(onGround.other, ball);
    float expected = std::sqrt(2 * 9.81f * 1.0f);  // 4.43 m/s
    EXPECT_NEAR(onBall.relativeVelocity.length(), expected, 0.15f);
    EXPECT_GT(onBall.relativeVelocity.y, 0);  // the ground comes up at the ball
    EXPECT_GT(onBall.normal.y, 0.9f);         // normal towards the ball
    EXPECT_LT(onGround.normal.y, -0.9f);
    EXPECT_NEAR(onBall.point.y, 0.0f, 0.05f);
}

TEST(PhysicsContacts, ASpinDoesNotCountInTheImpactSpeed) {
    PhysicsWorld w;
    w.create(staticBox({0, -0.5f, 0}, {10, 1, 10}));
    ColliderId ball = w.create(dynamicSphere({0, 0.52f, 0}, 0.5f));  // 2 cm above the ground
    w.setAngularVelocity(ball, {0, 0, 40});  // its surface moves at 20 m/s
    std::vector<PhysicsEvent> began;
    for (int i = 0; i < 20 && began.empty(); ++i) {
        w.step();
        for (const PhysicsEvent& e : w.takeEvents())
            if (e.kind == Kind::ContactBegan && e.self == ball) began.push_back(e);
    }
    ASSERT_EQ(began.size(), 1u);
    EXPECT_LT(began[0].relativeVelocity.length(), 1.0f) << "it only dropped 2 cm";
}

TEST(PhysicsContacts, TriggersAndDisabledPairsMakeNoContacts) {
    PhysicsWorld w;
    w.create(volume({0, 0, 0}, {10, 1, 10}));
    ColliderId ball = w.create(dynamicSphere({0, 1, 0}, 0.5f));
    for (int i = 0; i < 30; ++i) w.step();
    for (const PhysicsEvent& e : w.takeEvents()) EXPECT_NE(e.kind, Kind::ContactBegan);
    EXPECT_LT(w.pose(ball)->position.y, 0);  // fell through the volume
}

// Bodies heaped at one point each pair with a bounded number of the others, so what the world keeps
// (Bullet's contact manifolds, our events) grows with the heap, not with its square; the heap still
// falls apart and comes to rest on the floor, every box on it.
TEST(PhysicsContacts, AHeapAtOnePointPairsEachBodyWithBoundedlyMany) {
    PhysicsWorld w;
    ColliderId floor = w.create(staticBox({0, -0.5f, 0}, {40, 1, 40}));
    constexpr int kBoxes = 250;
    std::vector<ColliderId> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        ColliderDesc d;
        d.shape = Shape::box({0.3f, 0.3f, 0.3f});
        d.pose.position = {0, 1, 0};
        d.motion = Motion::Dynamic;
        boxes.push_back(w.create(d));
    }
    w.step();
    std::map<uint32_t, int> pairsOf;
    for (const PhysicsEvent& e : w.takeEvents())
        if (e.kind == Kind::ContactBegan && e.self != floor && e.other != floor) ++pairsOf[e.self.index];
    int most = 0;
    for (auto& [body, n] : pairsOf) most = std::max(most, n);
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 64) << "each box met every other one: " << kBoxes - 1;
    for (int i = 0; i < 250; ++i) w.step();
    for (ColliderId b : boxes) {
        EXPECT_GT(w.pose(b)->position.y, 0.1f) << "a box sank into the floor";
        EXPECT_LT(w.pose(b)->position.y, 3.0f) << "a box hangs in the air or was flung away";
    }
}

// The worlds of a process share one collision configuration and its pools of manifolds and
// algorithms: worlds alive together, and one torn down between steps, must not disturb each
// other's contacts.
TEST(PhysicsContacts, WorldsAliveTogetherStepAsAWorldAlone) {
    auto heap = [](PhysicsWorld& w) {
        w.create(staticBox({0, -0.5f, 0}, {20, 1, 20}));
        std::vector<ColliderId> boxes;
        for (int i = 0; i < 40; ++i) {
            ColliderDesc d;
            d.shape = Shape::box({0.4f, 0.4f, 0.4f});
            d.pose.position = {0.1f * float(i % 5), 0.5f + 0.45f * float(i), 0.07f * float(i % 3)};
            d.motion = Motion::Dynamic;
            boxes.push_back(w.create(d));
        }
        return boxes;
    };
    auto record = [](PhysicsWorld& w, const std::vector<ColliderId>& boxes, std::vector<float>& out, int& began) {
        w.step();
        for (const PhysicsEvent& e : w.takeEvents()) began += e.kind == Kind::ContactBegan;
        for (ColliderId b : boxes) {
            const Pose p = *w.pose(b);
            out.insert(out.end(), {p.position.x, p.position.y, p.position.z, p.rotation.x, p.rotation.w});
        }
    };
    constexpr int kSteps = 150;
    std::vector<float> alone;
    int aloneBegan = 0;
    {
        PhysicsWorld w;
        const auto boxes = heap(w);
        for (int i = 0; i < kSteps; ++i) record(w, boxes, alone, aloneBegan);
    }
    std::vector<float> a, b;
    int aBegan = 0, bBegan = 0;
    PhysicsWorld wa;
    const auto boxesA = heap(wa);
    auto wb = std::make_unique<PhysicsWorld>();
    const auto boxesB = heap(*wb);
    std::unique_ptr<PhysicsWorld> passing;
    for (int i = 0; i < kSteps; ++i) {
        record(wa, boxesA, a, aBegan);
        record(*wb, boxesB, b, bBegan);
        if (i == 40) heap(*(passing = std::make_unique<PhysicsWorld>()));
        if (passing) passing->step();
        if (i == 90) passing.reset();
    }
    EXPECT_GT(aloneBegan, 40);
    EXPECT_EQ(aBegan, aloneBegan);
    EXPECT_EQ(bBegan, aloneBegan);
    EXPECT_TRUE(a == alone) << "a world beside others moved differently";
    EXPECT_TRUE(b == alone) << "a world beside others moved differently";
}

TEST(PhysicsContacts, BeganAgainAfterSeparation) {
    PhysicsWorld w;
    w.create(staticBox({0, -0.5f, 0}, {10, 1, 10}));
    ColliderId ball = w.create(dynamicSphere({0, 0.6f, 0}, 0.5f));
    auto count = [&](int steps) {
        int n = 0;
        for (int i = 0; i < steps; ++i) {
            w.step();
            for (const PhysicsEvent& e : w.takeEvents())
                if (e.kind == Kind::ContactBegan && e.self == ball) ++n;
        }
        return n;
    };
    EXPECT_EQ(count(50), 1);
    w.setPose(ball, Pose{{0, 3, 0}});
    w.setVelocity(ball, {});
    EXPECT_EQ(count(100), 1);
    // Disabling and enabling forgets the pair: resting again is a new contact.
    w.setEnabled(ball, false);
    w.setEnabled(ball, true);
    EXPECT_EQ(count(5), 1);
}

// --- rays and sweeps -------------------------------------------------------------------

struct QueryFixture : ::testing::Test {
    PhysicsWorld w;
    ColliderId near_, far_;
    void SetUp() override {
        near_ = w.create(staticBox({0, 0, 5}));
        far_ = w.create(staticBox({0, 0, 10}));
    }
};

TEST_F(QueryFixture, RayMeetsTheNearestColliderWithinReach) {
    auto hit = w.raycast({0, 0, 0}, {0, 0, 2});  // direction need not be unit
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, near_);
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 1}, 4.4f));
    EXPECT_TRUE(w.raycast({0, 0, 0}, {0, 0, 1}, 4.6f));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, -1}));
    EXPECT_FALSE(w.raycast({0, 0, 0}, {0, 0, 0}));
}

TEST_F(QueryFixture, RayLayersAndFlags) {
    struct Case {
        const char* what;
        void (*setup)(PhysicsWorld&, ColliderId near_);
        LayerMask mask;
        bool hitsNear;
    };
    const Case cases[] = {
        {"default mask", [](PhysicsWorld&, ColliderId) {}, LayerMask::defaultQuery(), true},
        {"ignore-rays layer under the default mask",
         [](PhysicsWorld& w, ColliderId n) { w.setLayer(n, kIgnoreRaysLayer); }, LayerMask::defaultQuery(),
         false},
        {"ignore-rays layer asked for explicitly",
         [](PhysicsWorld& w, ColliderId n) { w.setLayer(n, kIgnoreRaysLayer); },
         LayerMask::of(kIgnoreRaysLayer), true},
        {"layer outside the mask", [](PhysicsWorld& w, ColliderId n) { w.setLayer(n, 7); },
         LayerMask::of(0), false},
        // A collider on a layer that collides with nothing is still met by queries.
        {"layer with no collisions", [](PhysicsWorld& w, ColliderId n) { w.setLayer(n, 31); },
         LayerMask::of(31), true},
        {"trigger volume", [](PhysicsWorld& w, ColliderId n) { w.setTrigger(n, true); },
         LayerMask::defaultQuery(), false},
        {"disabled", [](PhysicsWorld& w, ColliderId n) { w.setEnabled(n, false); }, LayerMask::all(),
         false},
        {"destroyed", [](PhysicsWorld& w, ColliderId n) { w.destroy(n); }, LayerMask::all(), false},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        ColliderId n = w.create(staticBox({0, 0, 5}));
        ColliderId f = w.create(staticBox({0, 0, 10}));
        c.setup(w, n);
        auto ray = w.raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask);
        auto sweep = w.sphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 100, c.mask);
        ColliderId expected = c.hitsNear ? n : f;
        bool farOnMask = c.mask.has(0);
        if (!c.hitsNear && !farOnMask) {
            EXPECT_FALSE(ray) << c.what;
            EXPECT_FALSE(sweep) << c.what;
            continue;
        }
        ASSERT_TRUE(ray) << c.what;
        ASSERT_TRUE(sweep) << c.what;
        EXPECT_EQ(ray->collider, expected) << c.what;
        EXPECT_EQ(sweep->collider, expected) << c.what;
    }
}

TEST(PhysicsQueries, TriggersAreMetWhenTheProjectSaysSo) {
    PhysicsSettings s;
    s.queriesHitTriggers = true;
    PhysicsWorld w(s);
    ColliderId v = w.create(volume({0, 0, 5}));
    auto ray = w.raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->collider, v);
    ASSERT_TRUE(w.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}));
}

TEST(PhysicsQueries, RayFromInsideAConvexShapeDoesNotMeetIt) {
    PhysicsWorld w;
    w.create(staticBox({0, 0, 0}, {2, 2, 2}));
    ColliderId wall = w.create(staticBox({0, 0, 5}));
    auto hit = w.raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, wall);
}

// Rays against boxes are answered by an exact test of our own, not by Bullet's general convex
// cast; the two must agree on what is met, by which face and where (Bullet's cast stops within
// about a centimetre of the surface, from outside).
struct BareBox {
    btBoxShape shape;
    btCollisionObject object;
    BareBox(Vec3 size, Vec3 pos, Quat rot) : shape(btVector3(size.x, size.y, size.z) * 0.5f) {
        object.setCollisionShape(&shape);
        object.setWorldTransform(btTransform(btQuaternion(rot.x, rot.y, rot.z, rot.w), btVector3(pos.x, pos.y, pos.z)));
    }
};

std::optional<QueryHit> bulletRay(BareBox& box, Vec3 from, Vec3 dir, float length) {
    const Vec3 to = from + dir.normalized() * length;
    const btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
    btCollisionWorld::ClosestRayResultCallback cb(a, b);
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), a), btTransform(btQuaternion::getIdentity(), b),
                                    &box.object, &box.shape, box.object.getWorldTransform(), cb);
    if (!cb.hasHit()) return std::nullopt;
    QueryHit h;
    h.distance = cb.m_closestHitFraction * length;
    const btVector3 n = cb.m_hitNormalWorld.normalized();
    h.normal = {n.x(), n.y(), n.z()};
    h.point = {cb.m_hitPointWorld.x(), cb.m_hitPointWorld.y(), cb.m_hitPointWorld.z()};
    return h;
}

TEST(PhysicsQueries, BoxRaysAgreeWithBulletsConvexCast) {
    struct Case {
        const char* what;
        Vec3 size, pos, euler;   // the box
        Vec3 from, dir;
        float length;
        bool hit;
        float distance;          // exact, when met
    };
    const Case cases[] = {
        {"straight at a face", {2, 2, 2}, {0, 0, 5}, {}, {0, 0, 0}, {0, 0, 1}, 10, true, 4},
        {"ends short of it", {2, 2, 2}, {0, 0, 5}, {}, {0, 0, 0}, {0, 0, 1}, 3.9f, false, 0},
        {"ends just inside", {2, 2, 2}, {0, 0, 5}, {}, {0, 0, 0}, {0, 0, 1}, 4.1f, true, 4},
        {"passes beside it", {2, 2, 2}, {0, 0, 5}, {}, {1.5f, 0, 0}, {0, 0, 1}, 10, false, 0},
        {"points away", {2, 2, 2}, {0, 0, 5}, {}, {0, 0, 0}, {0, 0, -1}, 10, false, 0},
        {"starts inside", {2, 2, 2}, {0, 0, 0}, {}, {0, 0.5f, 0}, {0, 0, 1}, 10, false, 0},
        {"from above onto a floor slab", {20, 0.2f, 20}, {0, -0.1f, 0}, {}, {3, 0.05f, -2}, {0, -1, 0}, 0.1f, true, 0.05f},
        {"a probe's short ray onto a crate", {0.4f, 0.4f, 0.4f}, {1, 0.2f, 1}, {}, {1, 0.45f, 1.1f}, {0, -1, 0}, 0.08f, true, 0.05f},
        {"slanting onto a face", {2, 2, 2}, {0, 0, 5}, {}, {0, 0, 0}, {0, 0.1f, 1}, 10, true, 4 * std::sqrt(1.01f)},
        {"a turned box, at its end", {2, 1, 4}, {3, 0, 3}, {0, 45, 0}, {0, 0, 0}, {1, 0, 1}, 10, true, std::sqrt(18.0f) - 2},
        {"a tilted box, from below", {1, 1, 1}, {0, 3, 0}, {30, 0, 20}, {0, 0, 0}, {0, 1, 0}, 10, true, 0},
        {"a thin wall, end on", {0.1f, 3, 8}, {0, 1.5f, 0}, {}, {0, 1, -6}, {0, 0, 1}, 5, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsWorld w;
        ColliderDesc d = staticBox(c.pos, c.size);
        d.pose.rotation = Quat::euler(c.euler);
        const ColliderId id = w.create(d);
        BareBox bare(c.size, c.pos, d.pose.rotation);
        auto ours = w.raycast(c.from, c.dir, c.length);
        auto theirs = bulletRay(bare, c.from, c.dir, c.length);
        ASSERT_EQ(ours.has_value(), c.hit);
        ASSERT_EQ(theirs.has_value(), c.hit);
        if (!c.hit) continue;
        EXPECT_EQ(ours->collider, id);
        if (c.distance > 0) EXPECT_NEAR(ours->distance, c.distance, 1e-5f);
        EXPECT_NEAR(ours->distance, theirs->distance, 0.01f);
        EXPECT_LE(theirs->distance, ours->distance + 1e-5f) << "Bullet's cast stops short, from outside";
        EXPECT_GT(dot(ours->normal, theirs->normal), 0.999f);
        EXPECT_NEAR(ours->normal.length(), 1, 1e-5f);
        EXPECT_LT(dot(ours->normal, c.dir), 0) << "the face the ray enters by";
    }

    // Random rays aimed near random boxes: the same boxes met, ours on the surface, Bullet's before
    // ours and up to a centimetre outside the box (its cast advances from outside and stops once
    // its simplex is within 1 cm), a few of them further out on rays that graze an edge.
    RandomSource random(7);
    int met = 0, same = 0, diverging = 0, farOff = 0;
    for (int i = 0; i < 1000; ++i) {
        SCOPED_TRACE(i);
        const Vec3 size{random.range(0.05f, 3.0f), random.range(0.05f, 3.0f), random.range(0.05f, 3.0f)};
        const Vec3 pos{random.range(-2.0f, 2.0f), random.range(-2.0f, 2.0f), random.range(-2.0f, 2.0f)};
        const Quat rot = random.rotation();
        const Vec3 from{random.range(-4.0f, 4.0f), random.range(-4.0f, 4.0f), random.range(-4.0f, 4.0f)};
        const Vec3 aim = pos + Vec3{random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)};
        const Vec3 dir = aim - from;
        const float length = random.range(0.5f, 1.5f) * dir.length();
        if (dir.length() < 0.1f) continue;
        PhysicsWorld w;
        ColliderDesc d = staticBox(pos, size);
        d.pose.rotation = rot;
        w.create(d);
        BareBox bare(size, pos, rot);
        auto ours = w.raycast(from, dir, length);
        auto theirs = bulletRay(bare, from, dir, length);
        // How far a point lies outside the box (0 inside or on it).
        auto outside = [&](Vec3 p) {
            const Vec3 l = rot.inverse() * (p - pos);
            const Vec3 e{std::max(0.0f, std::fabs(l.x) - size.x / 2), std::max(0.0f, std::fabs(l.y) - size.y / 2),
                         std::max(0.0f, std::fabs(l.z) - size.z / 2)};
            return e.length();
        };
        if (ours.has_value() != theirs.has_value()) {
            // Rays that graze an edge: Bullet's cast may meet the box a little off it, or miss it.
            ++diverging;
            if (ours) {
                EXPECT_LT(outside(ours->point), 1e-4f);
            } else {
                const Vec3 step = dir.normalized() * (length / 4000);
                float nearest = 1e9f;
                for (int k = 0; k <= 4000; ++k) nearest = std::min(nearest, outside(from + step * float(k)));
                EXPECT_GT(nearest, 0) << "our ray missed a box it passes through";
                EXPECT_LT(nearest, 0.2f) << "Bullet met a box far from the ray";
            }
            continue;
        }
        if (!ours) continue;
        ++met;
        EXPECT_LT(outside(ours->point), 1e-4f);
        EXPECT_NEAR(distance(ours->point, from + dir.normalized() * ours->distance), 0, 1e-4f);
        if (outside(theirs->point) > 0.0101f) ++farOff;
        EXPECT_LE(theirs->distance, ours->distance + 1e-4f);
        if (ours->distance - theirs->distance < 1e-4f) {
            ++same;
            EXPECT_GT(dot(ours->normal, theirs->normal), 0.99f);
        }
    }
    EXPECT_GT(met, 300);
    EXPECT_GT(same, met / 2) << "most hits agree to a tenth of a millimetre";
    EXPECT_LE(diverging, 1000 / 100);
    EXPECT_LE(farOff, met / 100);
}

// Short rays are answered from the world's own trees of collider bounds; Bullet's walk (the index
// switched off) is the reference, and the two must agree to the bit: the same collider, distance,
// point and normal, or both none.
void expectSameHit(const std::optional<QueryHit>& ours, const std::optional<QueryHit>& walk) {
    ASSERT_EQ(ours.has_value(), walk.has_value());
    if (!ours) return;
    EXPECT_EQ(ours->collider, walk->collider);
    EXPECT_EQ(ours->userData, walk->userData);
    EXPECT_EQ(std::memcmp(&ours->distance, &walk->distance, sizeof(float)), 0) << ours->distance << " " << walk->distance;
    EXPECT_EQ(std::memcmp(&ours->point, &walk->point, sizeof(Vec3)), 0);
    EXPECT_EQ(std::memcmp(&ours->normal, &walk->normal, sizeof(Vec3)), 0);
}

void expectSameRay(PhysicsWorld& w, uint64_t group, Vec3 from, Vec3 dir, float length,
                   LayerMask mask = LayerMask::defaultQuery()) {
    w.setShortRayIndex(false);
    const auto walk = w.raycastBy(group, from, dir, length, mask);
    w.setShortRayIndex(true);
    expectSameHit(w.raycastBy(group, from, dir, length, mask), walk);
}

void expectSameSweep(PhysicsWorld& w, Vec3 from, float radius, Vec3 dir, float length,
                     LayerMask mask = LayerMask::defaultQuery()) {
    w.setShortRayIndex(false);
    const auto walk = w.sphereCast(from, radius, dir, length, mask);
    w.setShortRayIndex(true);
    expectSameHit(w.sphereCast(from, radius, dir, length, mask), walk);
}

TEST(PhysicsShortRays, AnswerAsBulletsWalkOnATableOfCases) {
    PhysicsWorld w;
    const ColliderId floor = w.create(staticBox({0, -0.1f, 0}, {20, 0.2f, 20}));
    // Two slabs whose tops are level with each other and overlap: rays down onto the overlap meet
    // both at exactly the same distance, where the walk's order picks one.
    w.create(staticBox({3, 0.1f, 0}, {2, 0.2f, 2}));
    w.create(staticBox({3.5f, 0.1f, 0}, {2, 0.2f, 2}));
    ColliderDesc turned = staticBox({-3, 0.5f, 2}, {1, 1, 1});
    turned.pose.rotation = Quat::euler(0, 45, 0);
    w.create(turned);
    w.create(staticBox({0, 0.5f, 5}, {1, 1, 1}, 5));      // on layer 5
    w.create(volume({0, 0.5f, -5}));                       // a trigger volume
    ColliderDesc off = staticBox({5, 0.5f, 5});
    off.enabled = false;
    w.create(off);
    const ColliderId moved = w.create(staticBox({-5, 0.5f, -5}));
    moveTo(w, moved, {-6, 0.5f, -5});
    const ColliderId gone = w.create(staticBox({6, 0.5f, -6}));
    w.destroy(gone);
    w.create(kinematicSphere({-2, 0.5f, -2}, 0.3f));       // a shape Bullet tests itself
    ColliderDesc own = staticBox({8, 0.5f, 8}, {0.4f, 0.4f, 0.4f});
    own.group = 42;
    w.create(own);
    ColliderDesc wall = staticBox({8, 0.5f, 8.5f}, {2, 2, 0.2f});
    w.create(wall);

    struct Case {
        const char* what;
        uint64_t group;
        Vec3 from, dir;
        float length;
        LayerMask mask = LayerMask::defaultQuery();
    };
    const Case cases[] = {
        {"straight down onto the floor", 0, {1, 0.3f, 1}, {0, -1, 0}, 0.5f},
        {"ends short of the floor", 0, {1, 0.3f, 1}, {0, -1, 0}, 0.2f},
        {"ends exactly on the floor", 0, {1, 0.25f, 1}, {0, -1, 0}, 0.25f},
        {"starts inside the floor", 0, {1, -0.1f, 1}, {0, -1, 0}, 0.5f},
        {"along the floor's top face", 0, {1, 0, 1}, {1, 0, 0}, 1.5f},
        {"grazing the floor's edge", 0, {10, 0.2f, 0}, {0, -1, 0}, 0.5f},
        {"onto two level slabs at once", 0, {3.2f, 0.5f, 0.3f}, {0, -1, 0}, 1},
        {"onto the slabs' shared top, slanting", 0, {2.6f, 0.5f, 0}, {0.3f, -1, 0.1f}, 1},
        {"into a turned box's edge", 0, {-4, 0.5f, 1}, {1, 0, 1}, 1.5f},
        {"at a box on layer 5", 0, {0, 0.5f, 4}, {0, 0, 1}, 1.5f},
        {"at a box on layer 5, layer 5 left out", 0, {0, 0.5f, 4}, {0, 0, 1}, 1.5f, LayerMask::defaultQuery().without(5)},
        {"at a box on layer 5, only layer 5", 0, {0, 0.5f, 4}, {0, 0, 1}, 1.5f, LayerMask::of(5)},
        {"through a trigger volume", 0, {0, 0.5f, -6.5f}, {0, 0, 1}, 1.8f},
        {"at a disabled box", 0, {5, 0.5f, 4}, {0, 0, 1}, 1.5f},
        {"where a moved box was", 0, {-5, 0.5f, -6}, {0, 0, 1}, 1.5f},
        {"where a moved box is", 0, {-6, 0.5f, -6}, {0, 0, 1}, 1.5f},
        {"where a destroyed box was", 0, {6, 0.5f, -7}, {0, 0, 1}, 1.5f},
        {"at a sphere", 0, {-2, 0.5f, -3}, {0, 0, 1}, 1.5f},
        {"from inside its own box to the wall", 42, {8, 0.5f, 8}, {0, 0, 1}, 1.5f},
        {"from beside its own box, through it", 42, {8, 0.5f, 7.5f}, {0, 0, 1}, 1.5f},
        {"the same ray cast by no one", 0, {8, 0.5f, 7.5f}, {0, 0, 1}, 1.5f},
        {"a zero-length ray", 0, {1, 0.3f, 1}, {0, -1, 0}, 0},
        {"a long ray (the walk answers)", 0, {1, 5, 1}, {0, -1, 0}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameRay(w, c.group, c.from, c.dir, c.length, c.mask);
    }
    // The cases meet what they should (the comparison above would pass on two empty answers).
    EXPECT_EQ(w.raycast({1, 0.3f, 1}, {0, -1, 0}, 0.5f)->collider, floor);
    EXPECT_FALSE(w.raycast({5, 0.5f, 4}, {0, 0, 1}, 1.5f));
    EXPECT_TRUE(w.raycast({-6, 0.5f, -6}, {0, 0, 1}, 1.5f));
    EXPECT_FALSE(w.raycast({-5, 0.5f, -6}, {0, 0, 1}, 1.5f));
    EXPECT_FALSE(w.raycastBy(42, {8, 0.5f, 7.5f}, {0, 0, 1}, 1.5f));
    EXPECT_TRUE(w.raycastBy(42, {8, 0.5f, 8}, {0, 0, 1}, 1.5f));

    // Where the project lets rays meet volumes, short ones meet them too.
    PhysicsSettings settings;
    settings.queriesHitTriggers = true;
    PhysicsWorld seeing(settings);
    const ColliderId v = seeing.create(volume({0, 0.5f, 0}));
    ColliderDesc moving = volume({0, 0.5f, 2});
    moving.motion = Motion::Kinematic;
    const ColliderId mv = seeing.create(moving);
    expectSameRay(seeing, 0, {0, 0.5f, -1.5f}, {0, 0, 1}, 1);
    expectSameRay(seeing, 0, {0, 0.5f, 3.5f}, {0, 0, -1}, 1);
    EXPECT_EQ(seeing.raycast({0, 0.5f, -1.5f}, {0, 0, 1}, 1)->collider, v);
    EXPECT_EQ(seeing.raycast({0, 0.5f, 3.5f}, {0, 0, -1}, 1)->collider, mv);
}

// The trees pass over whole subtrees on none of a ray's layers (clusters of boxes on one layer,
// and mixed ones); the answers stay the walk's for masks of one layer, several and none, also as
// colliders change layer, move, are switched off and destroyed between the rays.
TEST(PhysicsShortRays, LayerMasksAnswerAsBulletsWalkAsCollidersChange) {
    PhysicsWorld w;
    RandomSource random(23);
    w.create(staticBox({0, -0.1f, 0}, {40, 0.2f, 10}));
    std::vector<ColliderId> boxes;
    for (int i = 0; i < 48; ++i) {
        // Clusters of eight along x: layer 1, layer 2, then layers 1, 2 and 5 in turn.
        const int cluster = i / 8;
        const int layer = cluster % 3 == 0 ? 1 : cluster % 3 == 1 ? 2 : (i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 5);
        ColliderDesc d = staticBox({-18 + 0.75f * float(i), random.range(0.1f, 1.0f), random.range(-1.0f, 1.0f)},
                                   {0.4f, random.range(0.2f, 0.8f), 0.4f}, layer);
        if (i % 4 == 0) d.pose.rotation = Quat::euler(0, random.range(0.0f, 90.0f), 0);
        boxes.push_back(w.create(d));
    }
    for (int i = 0; i < 12; ++i) {
        ColliderDesc d = staticBox({-18 + 3.0f * float(i), 0.15f, 2}, {0.3f, 0.3f, 0.3f}, i % 2 ? 6 : 1);
        d.motion = Motion::Dynamic;
        boxes.push_back(w.create(d));
    }
    // Two boxes one behind the other: the nearer on layer 1, the farther on layer 2.
    const ColliderId nearer = w.create(staticBox({25, 0.5f, 0}, {0.2f, 0.2f, 0.2f}, 1));
    const ColliderId farther = w.create(staticBox({25.6f, 0.5f, 0}, {0.2f, 0.2f, 0.2f}, 2));
    for (int s = 0; s < 10; ++s) w.step();

    const LayerMask masks[] = {LayerMask::defaultQuery(), LayerMask::of(1), LayerMask::of(2), LayerMask::of(1).with(2),
                               LayerMask::of(5),         LayerMask::of(6), LayerMask::all().without(1), LayerMask::none()};
    auto rays = [&] {
        for (int i = 0; i < 200; ++i) {
            SCOPED_TRACE(i);
            const Vec3 from{random.range(-19.0f, 27.0f), random.range(0.0f, 1.2f), random.range(-1.5f, 2.5f)};
            const Vec3 dir = i % 2 ? Vec3{1, 0, 0} : random.rotation() * Vec3::forward();
            const float length = random.range(0.1f, 2.0f);
            for (LayerMask m : masks) expectSameRay(w, 0, from, dir, length, m);
            if (HasFailure()) return;
        }
    };
    auto met = [&](LayerMask m) {
        const auto h = w.raycast({24.5f, 0.5f, 0}, {1, 0, 0}, 1.5f, m);
        expectSameRay(w, 0, {24.5f, 0.5f, 0}, {1, 0, 0}, 1.5f, m);
        return h ? h->collider : ColliderId{};
    };
    rays();
    EXPECT_EQ(met(LayerMask::defaultQuery()), nearer);
    EXPECT_EQ(met(LayerMask::of(1)), nearer);
    EXPECT_EQ(met(LayerMask::of(2)), farther);
    EXPECT_EQ(met(LayerMask::of(5)), ColliderId{});

    // Re-layered: the nearer box onto layer 2, a whole cluster onto layer 5, a body onto layer 1.
    w.setLayer(nearer, 2);
    for (int i = 8; i < 16; ++i) w.setLayer(boxes[std::size_t(i)], 5);
    w.setLayer(boxes[49], 1);
    EXPECT_EQ(met(LayerMask::of(1)), ColliderId{});
    EXPECT_EQ(met(LayerMask::of(2)), nearer);
    rays();
    // Moved away, then the farther one destroyed; one box of each cluster switched off, some moved.
    moveTo(w, nearer, {25, 3, 0});
    EXPECT_EQ(met(LayerMask::of(2)), farther);
    w.destroy(farther);
    EXPECT_EQ(met(LayerMask::of(2)), ColliderId{});
    for (int i = 0; i < 48; i += 8) w.setEnabled(boxes[std::size_t(i + 3)], false);
    for (int i = 0; i < 48; i += 5) moveTo(w, boxes[std::size_t(i)], {random.range(-18.0f, 18.0f), 0.5f, random.range(-1.0f, 1.0f)});
    rays();
    w.step();
    rays();
}

// A ray cast by a group weighs the group's own colliders only after the others: one nearer than
// everything else met means no hit, as in the walk; several of them, one level with another
// collider's face, a body of the group and a sphere of the group are answered as the walk does.
TEST(PhysicsShortRays, OwnCollidersAreWeighedAsTheWalkWeighsThem) {
    PhysicsWorld w;
    w.create(staticBox({0, -0.1f, 0}, {20, 0.2f, 20}));
    const ColliderId wall = w.create(staticBox({0, 0.5f, 1}, {4, 2, 0.2f}));
    auto own = [&](Vec3 at, Vec3 size, uint64_t group) {
        ColliderDesc d = staticBox(at, size);
        d.group = group;
        return w.create(d);
    };
    own({0, 0.5f, 0}, {0.4f, 0.4f, 0.4f}, 1);          // around the ray's start
    own({1, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, 2);       // between the start and the wall
    own({-1, 0.5f, 1.4f}, {0.2f, 0.2f, 0.2f}, 3);      // behind the wall
    own({1.5f, 0.5f, 0.8f}, {0.2f, 0.2f, 0.2f}, 4);    // its face level with the wall's (z 0.9)
    for (int i = 0; i < 6; ++i) own({-1.5f, 0.5f, 0.1f + 0.12f * float(i)}, {0.3f, 0.3f, 0.05f}, 5);  // more than a few
    ColliderDesc body = staticBox({3, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    body.motion = Motion::Dynamic;
    body.group = 6;
    w.create(body);
    ColliderDesc ball = kinematicSphere({-3, 0.5f, 0.5f}, 0.2f);
    ball.group = 7;
    w.create(ball);
    for (int s = 0; s < 20; ++s) w.step();

    struct Case {
        const char* what;
        uint64_t group;
        Vec3 from, dir;
        float length;
        bool hits;
    };
    const Case cases[] = {
        {"from inside its box to the wall", 1, {0, 0.5f, 0}, {0, 0, 1}, 1.5f, true},
        {"from inside its box, nothing else met", 1, {0, 0.5f, 0}, {0, 0, 1}, 0.3f, false},
        {"its box nearer than the wall", 2, {1, 0.5f, 0}, {0, 0, 1}, 1.5f, false},
        {"its box met, nothing else", 2, {1, 0.5f, 0}, {0, 0, 1}, 0.6f, false},
        {"its box behind the wall", 3, {-1, 0.5f, 0}, {0, 0, 1}, 1.8f, true},
        {"its box's face level with the wall's", 4, {1.5f, 0.5f, 0}, {0, 0, 1}, 1.5f, false},
        {"through several of its boxes to the wall", 5, {-1.5f, 0.5f, -0.5f}, {0, 0, 1}, 1.8f, false},
        {"from among its boxes to the wall", 5, {-1.5f, 0.5f, 0.75f}, {0, 0, 1}, 1.0f, true},
        {"from inside its body to the floor", 6, {3, 0.15f, 0}, {0, -1, 0}, 0.4f, true},
        {"from inside its body, nothing else met", 6, {3, 0.15f, 0}, {0, 1, 0}, 0.5f, false},
        {"its sphere before the wall", 7, {-3, 0.5f, 0}, {0, 0, 1}, 1.5f, false},
        {"its sphere, nothing else met", 7, {-3, 0.5f, 0}, {0, 0, 1}, 0.6f, false},
        {"another group's sphere before the wall", 1, {-3, 0.5f, 0}, {0, 0, 1}, 1.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameRay(w, c.group, c.from, c.dir, c.length);
        EXPECT_EQ(w.raycastBy(c.group, c.from, c.dir, c.length).has_value(), c.hits);
    }
    EXPECT_EQ(w.raycastBy(3, {-1, 0.5f, 0}, {0, 0, 1}, 1.8f)->collider, wall);
}

// A body knocked away in the last step stands outside the bounds Bullet gave it before the step,
// where Bullet's walk does not meet it; the short rays agree with the walk there too (rays through
// where it stands now, and where it stood).
TEST(PhysicsShortRays, ABodyKnockedAwayIsMetAsTheWalkMeetsIt) {
    PhysicsWorld w;
    w.create(staticBox({0, -0.1f, 0}, {20, 0.2f, 20}));
    ColliderDesc body = staticBox({0, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    body.motion = Motion::Dynamic;
    const ColliderId b = w.create(body);
    ColliderDesc pusher = staticBox({-1, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    pusher.motion = Motion::Kinematic;
    const ColliderId k = w.create(pusher);
    for (int i = 0; i < 20; ++i) w.step();
    moveTo(w, k, {-0.2f, 0.15f, 0});
    w.step();
    const Vec3 at = w.pose(b)->position;
    ASSERT_GT(at.x, 0.05f) << "knocked away";
    int met = 0;
    for (float x = -0.4f; x <= at.x + 0.4f; x += 0.02f)
        for (float y : {0.05f, 0.15f, 0.25f}) {
            SCOPED_TRACE(testing::Message() << x << " " << y);
            expectSameRay(w, 0, {x, y, -0.5f}, {0, 0, 1}, 1);
            expectSameRay(w, 0, {x, 1, 0}, {0, -1, 0}, 1.1f);
            // Slanting rays whose bounds reach the body's old bounds while they pass beside them.
            expectSameRay(w, 0, {x - 0.5f, y, -0.5f}, {1, 0, 1}, 1.2f);
            expectSameRay(w, 0, {x + 0.5f, y, -0.5f}, {-1, 0, 1}, 1.2f);
            // And thin sphere sweeps along them.
            for (Vec3 d : {Vec3{1, 0, 1}, Vec3{-1, 0, 1}}) expectSameSweep(w, {x - 0.5f * d.x, y, -0.5f}, 0.02f, d, 1.2f);
            if (auto h = w.raycast({x, y, -0.5f}, {0, 0, 1}, 1); h && h->collider == b) ++met;
        }
    // Until the next step refreshes its bounds, the walk does not meet the body where it stands.
    EXPECT_EQ(met, 0);
    w.step();
    EXPECT_EQ(w.raycast({w.pose(b)->position.x, 0.15f, -0.5f}, {0, 0, 1}, 1)->collider, b);
}

// Short sweeps (the sphere cast, the walking capsule's moves) take their colliders from the same
// trees, handed to the sweep in the order of Bullet's walk; the answers are the walk's to the bit,
// also where several colliders are met at the start or at one distance (level slabs side by side,
// the floor under a capsule standing on a seam).
TEST(PhysicsShortRays, SweepsAnswerAsBulletsWalk) {
    PhysicsWorld w;
    RandomSource random(5);
    w.create(staticBox({0, -0.1f, 0}, {8, 0.2f, 8}));
    w.create(staticBox({6, -0.1f, 0}, {4, 0.2f, 8}));  // a seam at x = 4, level with the other
    for (int i = 0; i < 40; ++i) {
        ColliderDesc d = staticBox({random.range(-4.0f, 8.0f), random.range(0.0f, 1.5f), random.range(-4.0f, 4.0f)},
                                   {random.range(0.2f, 1.5f), random.range(0.1f, 1.0f), random.range(0.2f, 1.5f)},
                                   i % 9 == 0 ? 4 : 0);
        if (i % 3 == 0) d.pose.rotation = random.rotation();
        if (i % 10 == 5) d.shape = Shape::sphere(random.range(0.1f, 0.5f));
        if (i % 10 == 7) d.trigger = true;
        if (i % 4 == 1) d.motion = Motion::Dynamic;
        w.create(d);
    }
    for (int s = 0; s < 30; ++s) w.step();
    auto same = [](const void* a, const void* b, std::size_t n) { return std::memcmp(a, b, n) == 0; };
    for (int i = 0; i < 600; ++i) {
        SCOPED_TRACE(i);
        const Vec3 from{random.range(-4.0f, 8.0f), random.range(0.0f, 2.0f), random.range(-4.0f, 4.0f)};
        const Vec3 dir = i % 3 == 0 ? Vec3{0, -1, 0} : random.rotation() * Vec3::forward();
        const float radius = random.range(0.05f, 0.5f), length = random.range(0.05f, 2.0f);
        const LayerMask mask = i % 7 == 0 ? LayerMask::of(4) : LayerMask::defaultQuery();
        expectSameSweep(w, from, radius, dir, length, mask);
        // The walking capsule from the same place: on the floor, on the seam, into boxes.
        const Vec3 feet{from.x, i % 2 ? 0.0f : from.y, from.z};
        const Vec3 motion = Vec3{dir.x, i % 2 ? 0.0f : -0.1f, dir.z} * random.range(0.0f, 0.3f);
        const CharacterShape shape;
        w.setShortRayIndex(false);
        const CharacterMove m0 = w.moveCharacter(shape, feet, motion, i % 4 == 0);
        w.setShortRayIndex(true);
        const CharacterMove m1 = w.moveCharacter(shape, feet, motion, i % 4 == 0);
        EXPECT_TRUE(same(&m1.feet, &m0.feet, sizeof(Vec3)));
        EXPECT_EQ(m1.grounded, m0.grounded);
        EXPECT_TRUE(same(&m1.groundNormal, &m0.groundNormal, sizeof(Vec3)));
        EXPECT_TRUE(same(&m1.groundPoint, &m0.groundPoint, sizeof(Vec3)));
        EXPECT_EQ(m1.blocker, m0.blocker);
        EXPECT_TRUE(same(&m1.blockPoint, &m0.blockPoint, sizeof(Vec3)));
        EXPECT_TRUE(same(&m1.blockNormal, &m0.blockNormal, sizeof(Vec3)));
        EXPECT_TRUE(same(&m1.travelled, &m0.travelled, sizeof(float)));
        if (HasFailure()) return;
    }
}

// A crowd of moving boxes over static ones: falling bodies (whose bounds Bullet leaves a step
// behind), kinematic ones moved every step, colliders made, moved, switched off and destroyed
// between the batches of rays; thousands of random short rays, each answered as the walk does.
TEST(PhysicsShortRays, AnswerAsBulletsWalkInAMovingCrowd) {
    PhysicsWorld w;
    RandomSource random(11);
    w.create(staticBox({0, -0.1f, 0}, {12, 0.2f, 12}));
    std::vector<ColliderId> statics, kinematic, dynamic;
    for (int i = 0; i < 60; ++i) {
        ColliderDesc d = crowdScenery(random, i);
        d.group = uint64_t(i % 5);
        statics.push_back(w.create(d));
    }
    for (int i = 0; i < 40; ++i) {
        ColliderDesc d = crowdMover(random, i);
        d.group = uint64_t(i % 5);
        (i % 2 ? dynamic : kinematic).push_back(w.create(d));
    }
    auto aimedRays = [&](int n) {
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const Vec3 from{random.range(-6.0f, 6.0f), random.range(-0.2f, 3.0f), random.range(-6.0f, 6.0f)};
            Vec3 dir = random.rotation() * Vec3::forward();
            // Every fourth ray along an axis, as the probes of a spider standing level cast them.
            if (i % 4 == 0) dir = Vec3{0, i % 8 == 0 ? -1.0f : 1.0f, 0};
            const uint64_t group = uint64_t(i % 6);
            const LayerMask mask = i % 9 == 0 ? LayerMask::of(4) : LayerMask::defaultQuery();
            expectSameRay(w, group, from, dir, random.range(0.05f, 2.0f), mask);
            if (HasFatalFailure()) return;
        }
    };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        for (ColliderId id : kinematic)
            moveTo(w, id, {random.range(-5.0f, 5.0f), random.range(0.2f, 2.0f), random.range(-5.0f, 5.0f)});
        if (round % 3 == 1) moveTo(w, statics[round], {random.range(-5.0f, 5.0f), 0.5f, random.range(-5.0f, 5.0f)});
        if (round % 3 == 2) w.setEnabled(statics[round], false);
        if (round % 4 == 3) w.destroy(statics[round + 20]);
        if (round % 4 == 0) statics.push_back(w.create(staticBox({random.range(-5.0f, 5.0f), 0.3f, random.range(-5.0f, 5.0f)})));
        for (int s = 0; s < 3; ++s) w.step();
        aimedRays(400);
        if (HasFatalFailure()) return;
    }
}

// The ray memo: a ray asked again is answered from the kept answer while nothing that could change
// it changed. A world in a few colliders: the player's capsule around the eye, a wall ahead, a door
// and a prop beside the ray, a volume and a box on the ignored layer in it, a box switched off in
// it, and a box far away.
struct MemoScene {
    PhysicsWorld w;
    ColliderId player, wall, door, prop, sensor, ignored, off, far;
    static constexpr Vec3 kEye{0, 1.6f, 0};

    MemoScene() {
        w.create(staticBox({0, -0.1f, 0}, {20, 0.2f, 20}));
        ColliderDesc capsule;
        capsule.shape = Shape::capsule(0.4f, 1.8f);
        capsule.pose.position = {0, 0.9f, 0};
        capsule.motion = Motion::Kinematic;
        player = w.create(capsule);
        wall = w.create(staticBox({0, 1.5f, 2.5f}, {4, 3, 0.2f}));
        ColliderDesc leaf = staticBox({1.5f, 1, 1.2f}, {1, 2, 0.1f});
        leaf.motion = Motion::Kinematic;
        door = w.create(leaf);
        ColliderDesc box = staticBox({1.5f, 0.25f, -0.8f}, {0.5f, 0.5f, 0.5f});
        box.motion = Motion::Dynamic;
        prop = w.create(box);
        sensor = w.create(volume({0, 1.6f, 1}, {0.5f, 0.5f, 0.5f}));
        ignored = w.create(staticBox({0, 1.6f, 2}, {0.3f, 0.3f, 0.3f}, kIgnoreRaysLayer));
        ColliderDesc dark = staticBox({0, 1.6f, 1.6f}, {0.3f, 0.3f, 0.3f});
        dark.enabled = false;
        off = w.create(dark);
        ColliderDesc distant = staticBox({8, 0.5f, 8});
        distant.motion = Motion::Kinematic;
        far = w.create(distant);
        for (int i = 0; i < 5; ++i) w.step();  // the prop settles on the floor
    }
};

TEST(PhysicsRayMemo, AnswersAsTheWalkAfterEachChange) {
    struct Case {
        const char* what;
        Vec3 dir;                            // from the eye, 3 m
        std::function<void(MemoScene&)> change;
        bool kept;                           // answered from the memo
        bool changes;                        // the answer is not the first one (collider or distance)
    };
    const Vec3 ahead{0, 0, 1}, behind{0, 0, -1};
    const Case cases[] = {
        {"nothing changes but a step", ahead, [](MemoScene& s) { s.w.step(); }, true, false},
        {"nothing changes but a step, nothing met", behind, [](MemoScene& s) { s.w.step(); }, true, false},
        {"a box far away moves", ahead, [](MemoScene& s) { moveTo(s.w, s.far, {8, 0.5f, 7}); }, true, false},
        {"the wall's owner value changes", ahead, [](MemoScene& s) { s.w.setUserData(s.wall, 77); }, true, false},
        {"a door swings into the ray", ahead, [](MemoScene& s) { moveTo(s.w, s.door, {0, 1, 1.2f}); }, false, true},
        {"a prop is put across the ray by its edge", ahead, [](MemoScene& s) { moveTo(s.w, s.prop, {0.245f, 1.845f, 1}); },
         false, true},
        {"a prop is put into an empty ray", behind, [](MemoScene& s) { moveTo(s.w, s.prop, {0, 1.6f, -1}); }, false, true},
        {"a prop is put into the ray and steps", ahead,
         [](MemoScene& s) {
             moveTo(s.w, s.prop, {0, 1.6f, 1.5f});
             s.w.step();
         },
         false, true},
        {"the wall is switched off", ahead, [](MemoScene& s) { s.w.setEnabled(s.wall, false); }, false, true},
        {"the wall is destroyed, its slot taken far away", ahead,
         [](MemoScene& s) {
             s.w.destroy(s.wall);
             s.w.create(staticBox({-8, 0.5f, -8}));
         },
         false, true},
        {"the wall is moved away", ahead, [](MemoScene& s) { moveTo(s.w, s.wall, {0, 1.5f, 6}); }, false, true},
        {"the wall goes on the ignored layer", ahead, [](MemoScene& s) { s.w.setLayer(s.wall, kIgnoreRaysLayer); }, false, true},
        {"an ignored box comes on a seen layer", ahead, [](MemoScene& s) { s.w.setLayer(s.ignored, 0); }, false, true},
        {"the volume turns solid", ahead, [](MemoScene& s) { s.w.setTrigger(s.sensor, false); }, false, true},
        {"a box switched off in the ray comes on", ahead, [](MemoScene& s) { s.w.setEnabled(s.off, true); }, false, true},
        {"a box is made in the ray", behind, [](MemoScene& s) { s.w.create(staticBox({0, 1.6f, -2})); }, false, true},
        {"the door grows into the ray", ahead,
         [](MemoScene& s) { s.w.setShape(s.door, Shape::box({4, 2, 0.1f})); }, false, true},
        {"the wall is scaled thicker", ahead,
         [](MemoScene& s) {
             Pose p = *s.w.pose(s.wall);
             p.scale = {1, 1, 4};
             s.w.setPose(s.wall, p);
         },
         false, true},
        {"the player's capsule stops colliding", ahead, [](MemoScene& s) { s.w.setCollides(s.player, false); }, true, false},
        {"the player's capsule steps ahead into the ray", ahead, [](MemoScene& s) { moveTo(s.w, s.player, {0, 0.9f, 1.5f}); },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoScene s;
        const auto first = s.w.raycast(MemoScene::kEye, c.dir, 3);
        if (c.dir == ahead) {
            ASSERT_TRUE(first && first->collider == s.wall);
        } else {
            ASSERT_FALSE(first);
        }
        c.change(s);
        s.w.setShortRayIndex(false);
        const auto walk = s.w.raycast(MemoScene::kEye, c.dir, 3);
        s.w.setShortRayIndex(true);
        const uint64_t answered = s.w.rayMemoAnswers();
        expectSameHit(s.w.raycast(MemoScene::kEye, c.dir, 3), walk);
        EXPECT_EQ(s.w.rayMemoAnswers() - answered, c.kept ? 1u : 0u);
        EXPECT_EQ(first.has_value() != walk.has_value() ||
                      (first && (first->collider != walk->collider || first->distance != walk->distance)),
                  c.changes);
        if (c.kept && walk) {
            EXPECT_EQ(walk->userData, s.w.userData(s.wall));
        }
    }
}

// A body falling through the ray: asked every step, the ray is answered from the memo while the
// body is well above it and again once it lies below, and as the walk answers throughout.
TEST(PhysicsRayMemo, ABodyFallingIntoTheRayIsMet) {
    MemoScene s;
    ColliderDesc box = staticBox({0, 3.5f, 1.5f}, {0.3f, 0.3f, 0.3f});
    box.motion = Motion::Dynamic;
    const ColliderId falling = s.w.create(box);
    int met = 0, kept = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        s.w.step();
        s.w.setShortRayIndex(false);
        const auto walk = s.w.raycast(MemoScene::kEye, {0, 0, 1}, 3);
        s.w.setShortRayIndex(true);
        const uint64_t answered = s.w.rayMemoAnswers();
        expectSameHit(s.w.raycast(MemoScene::kEye, {0, 0, 1}, 3), walk);
        kept += int(s.w.rayMemoAnswers() - answered);
        if (walk && walk->collider == falling) ++met;
        if (HasFailure()) return;
    }
    EXPECT_GT(met, 0);
    EXPECT_GT(kept, 100);  // most steps: the body above the ray, then resting on the floor
}

// Two boxes met at exactly one distance (their fronts level, the ray on their overlap): which one
// the walk names follows the order of Bullet's trees, which the steps reshuffle. Such an answer is
// not kept: at every step the ray names what the walk names.
TEST(PhysicsRayMemo, TiesAreLeftToTheWalk) {
    PhysicsWorld w;
    RandomSource random(41);
    ColliderDesc left = staticBox({-0.2f, 1, 2}, {0.5f, 0.5f, 0.2f}), right = staticBox({0.2f, 1, 2}, {0.5f, 0.5f, 0.2f});
    left.motion = right.motion = Motion::Kinematic;
    const ColliderId a = w.create(left), b = w.create(right);
    std::vector<ColliderId> others;
    for (int i = 0; i < 12; ++i) {
        ColliderDesc d = staticBox({random.range(3.0f, 9.0f), 1, random.range(-5.0f, 5.0f)}, {0.3f, 0.3f, 0.3f});
        d.motion = Motion::Kinematic;
        others.push_back(w.create(d));
    }
    std::optional<ColliderId> named;
    int flips = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        moveTo(w, others[size_t(i) % others.size()], {random.range(3.0f, 9.0f), 1, random.range(-5.0f, 5.0f)});
        w.step();
        w.setShortRayIndex(false);
        const auto walk = w.raycast({0, 1, 0}, {0, 0, 1}, 3);
        w.setShortRayIndex(true);
        expectSameHit(w.raycast({0, 1, 0}, {0, 0, 1}, 3), walk);
        ASSERT_TRUE(walk && (walk->collider == a || walk->collider == b));
        if (named && *named != walk->collider) ++flips;
        named = walk->collider;
    }
    EXPECT_GT(flips, 0) << "the walk's order never changed: the case tests nothing";
}

// Many rays asked again and again in a moving crowd: falling and sliding bodies, kinematic ones
// moved every step, a long plank turning slowly until it sleeps, colliders made, moved, switched
// and destroyed between steps; rays from inside spheres and capsules, short and long. Every answer
// is the walk's, and the memo answers a good share of them.
TEST(PhysicsRayMemo, AnswersAsTheWalkInAMovingCrowd) {
    PhysicsWorld w;
    RandomSource random(23);
    w.create(staticBox({0, -0.1f, 0}, {12, 0.2f, 12}));
    std::vector<ColliderId> statics, kinematic, dynamic;
    for (int i = 0; i < 40; ++i) {
        ColliderDesc d = crowdScenery(random, i);
        if (i % 9 == 4) d.trigger = true;
        statics.push_back(w.create(d));
    }
    for (int i = 0; i < 30; ++i) {
        ColliderDesc d = crowdMover(random, i);
        if (i % 5 == 2) d.shape = Shape::sphere(random.range(0.1f, 0.4f));
        if (i % 5 == 3) d.shape = Shape::capsule(random.range(0.1f, 0.3f), random.range(0.6f, 1.2f), i % 3);
        (i % 2 ? dynamic : kinematic).push_back(w.create(d));
    }
    // A long plank turning slowly about its middle: far from its axis it moves a few centimetres
    // a step when its body goes to sleep.
    ColliderDesc plank = staticBox({0, 4, 0}, {20, 0.1f, 0.3f});
    plank.motion = Motion::Dynamic;
    plank.body.useGravity = false;
    plank.body.angularDamping = 0;
    const ColliderId turning = w.create(plank);
    w.setAngularVelocity(turning, {0, 0.09f, 0});
    int asked = 0;
    const uint64_t answeredBefore = w.rayMemoAnswers();
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        struct Ray {
            Vec3 from, dir;
            float length;
            LayerMask mask;
        };
        std::vector<Ray> rays;
        for (int i = 0; i < 3; ++i) {
            Ray r{{random.range(-6.0f, 6.0f), random.range(0.2f, 4.2f), random.range(-6.0f, 6.0f)},
                  random.rotation() * Vec3::forward(), i == 2 ? random.range(3.0f, 20.0f) : random.range(0.5f, 3.0f),
                  round % 5 == 0 && i == 1 ? LayerMask::of(4) : LayerMask::defaultQuery()};
            // From inside a moving sphere or capsule, as the player's eye in its capsule.
            if (i == 0 && round % 2 == 0) r.from = w.pose(kinematic[size_t(round) % kinematic.size()])->position;
            if (i == 1 && round % 4 == 1) r.from = {random.range(-9.0f, 9.0f), 4, 0};  // along the plank
            rays.push_back(r);
        }
        for (int s = 0; s < 25; ++s) {
            SCOPED_TRACE(s);
            if (s % 5 == 0)
                for (size_t k = 0; k < kinematic.size(); k += 3)
                    moveTo(w, kinematic[k], {random.range(-5.0f, 5.0f), random.range(0.2f, 2.0f), random.range(-5.0f, 5.0f)});
            if (s == 7 && round % 3 == 1) moveTo(w, statics[size_t(round)], {random.range(-5.0f, 5.0f), 0.5f, random.range(-5.0f, 5.0f)});
            if (s == 9 && round % 3 == 2) w.setEnabled(statics[size_t(round)], round % 2 == 0);
            if (s == 11 && round % 4 == 3) w.setLayer(statics[size_t(round) + 10], kIgnoreRaysLayer);
            if (s == 13 && round % 4 == 0) statics.push_back(w.create(staticBox({random.range(-5.0f, 5.0f), 1, random.range(-5.0f, 5.0f)})));
            if (s == 15 && round % 5 == 4) w.destroy(statics[size_t(round) + 20]);
            if (s == 17 && round % 2 == 1) w.setVelocity(dynamic[size_t(round) % dynamic.size()], {random.range(-2.0f, 2.0f), 3, 0});
            w.step();
            for (const Ray& r : rays) {
                w.setShortRayIndex(false);
                const auto walk = w.raycast(r.from, r.dir, r.length, r.mask);
                w.setShortRayIndex(true);
                expectSameHit(w.raycast(r.from, r.dir, r.length, r.mask), walk);
                ++asked;
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_TRUE(w.isSleeping(turning));
    EXPECT_GT(w.rayMemoAnswers() - answeredBefore, uint64_t(asked / 4));
}

// A ray starting inside a sphere or capsule skips Bullet's test of that shape, which meets nothing
// from there: rays from random points inside (near the surface too), far from the origin and near
// it, in every direction, short and long, answer as the walk does with Bullet testing the shape.
TEST(PhysicsRayMemo, RaysFromInsideSpheresAndCapsulesAnswerAsTheWalk) {
    PhysicsWorld w;
    RandomSource random(31);
    struct Inside {
        ColliderId id;
        Vec3 at;
        Quat turn;
        float radius, half;
        int axis;
    };
    std::vector<Inside> shapes;
    for (int i = 0; i < 24; ++i) {
        const Vec3 at = Vec3{random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)} *
                        (i % 3 == 0 ? 90.0f : 4.0f);
        ColliderDesc d;
        const float radius = random.range(0.05f, 0.6f), height = random.range(0.0f, 2.5f);
        const int axis = i % 3;
        d.shape = i % 4 == 0 ? Shape::sphere(radius) : Shape::capsule(radius, height, axis);
        d.pose.position = at;
        d.pose.rotation = random.rotation();
        d.motion = i % 2 ? Motion::Kinematic : Motion::Static;
        const float half = i % 4 == 0 ? 0 : std::max(0.0f, height - 2 * radius) / 2;
        shapes.push_back({w.create(d), at, d.pose.rotation, radius, half, axis});
        // A box behind each, for the rays to meet.
        w.create(staticBox(at + Vec3{0, 0, 1.5f}, {1, 1, 0.2f}));
    }
    w.step();
    int met = 0;
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        const Inside& s = shapes[size_t(i) % shapes.size()];
        // A point at a random depth: from the axis out to just under the surface.
        Vec3 local = random.rotation() * Vec3::forward() * (s.radius * (i % 5 == 0 ? random.range(0.9f, 1.0f) : random.value()));
        const float along = random.range(-s.half, s.half);
        (s.axis == 0 ? local.x : s.axis == 1 ? local.y : local.z) += along;
        const Vec3 from = s.at + s.turn * local;
        const Vec3 dir = i % 2 ? Vec3{0, 0, 1} : random.rotation() * Vec3::forward();
        const float length = i % 3 == 0 ? random.range(2.5f, 8.0f) : random.range(0.1f, 2.0f);
        w.setShortRayIndex(false);
        const auto walk = w.raycast(from, dir, length);
        w.setShortRayIndex(true);
        expectSameHit(w.raycast(from, dir, length), walk);
        if (walk) ++met;
        if (HasFailure()) return;
    }
    EXPECT_GT(met, 300);
}

TEST(PhysicsQueries, MeshIsMetFromTheFrontOnly) {
    PhysicsWorld w;
    // A floor quad at y = 0 whose front faces up.
    ColliderDesc d;
    d.shape = Shape::mesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    ColliderId floor = w.create(d);
    ASSERT_TRUE(floor);
    auto down = w.raycast({0, 2, 0}, {0, -1, 0});
    ASSERT_TRUE(down);
    EXPECT_EQ(down->collider, floor);
    EXPECT_NEAR(down->distance, 2.0f, 1e-3f);
    EXPECT_FALSE(w.raycast({0, -2, 0}, {0, 1, 0}));
}

TEST(PhysicsQueries, UnboundedRayReachesFarColliders) {
    PhysicsWorld w;
    w.create(staticBox({0, 0, 5000}, {10, 10, 10}));
    auto hit = w.raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 4995.0f, 0.5f);
}

TEST(PhysicsQueries, SweepCases) {
    // The sphere of radius 0.3 starts at the origin and moves along +z for 10 m.
    struct Case {
        const char* what;
        std::vector<ColliderDesc> world;
        int expectedHit;  // index into world, -1 for none
        float distance;
    };
    const Case cases[] = {
        {"clear path", {staticBox({3, 0, 5})}, -1, 0},
        {"blocker ahead", {staticBox({0, 0, 5})}, 0, 4.2f},
        // Met at the edge x = 0.2: 4.5 - sqrt(0.3^2 - 0.2^2); Bullet rounds box edges a little.
        {"grazing blocker within the radius", {staticBox({0.7f, 0, 5})}, 0, 4.276f},
        {"blocker beyond the length", {staticBox({0, 0, 12})}, -1, 0},
        {"overlapped at the start, moving into it, is skipped",
         {staticBox({0, 0, 0.6f}), staticBox({0, 0, 6})}, 1, 5.2f},
        {"centre inside a box at the start", {staticBox({0, 0, 0}, {2, 2, 2}), staticBox({0, 0, 6})}, 1,
         5.2f},
        {"touching at the start is not overlapping", {staticBox({0, 0, 0.8f})}, 0, 0.0f},
        // Two boxes with a 0.4 m gap between them along the line: the 0.6 m sphere does not pass.
        {"gap narrower than the sphere",
         {staticBox({-0.65f, 0, 5}, {1, 1, 1}), staticBox({0.75f, 0, 5}, {1, 1, 1})}, 0, 4.24f},
        {"gap wider than the sphere",
         {staticBox({-0.9f, 0, 5}, {1, 1, 1}), staticBox({0.9f, 0, 5}, {1, 1, 1})}, -1, 0},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        std::vector<ColliderId> ids;
        for (const ColliderDesc& d : c.world) ids.push_back(w.create(d));
        auto hit = w.sphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 10);
        if (c.expectedHit < 0) {
            EXPECT_FALSE(hit) << c.what;
            continue;
        }
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->collider, ids[c.expectedHit]) << c.what;
        EXPECT_NEAR(hit->distance, c.distance, 0.03f) << c.what;
    }
}

TEST(PhysicsQueries, OverlapSphereListsShapesNotBounds) {
    PhysicsWorld w;
    ColliderId a = w.create(staticBox({0, 0, 0}));
    w.create(staticBox({1.75f, 0.85f, 0.85f}));  // bounds overlap the sphere, the box does not
    w.create(volume({0, 0, 0}));                 // triggers are not listed by default
    EXPECT_EQ(w.overlapSphere({0.9f, 0, 0}, 0.5f), std::vector<ColliderId>{a});
    EXPECT_TRUE(w.overlapSphere({0.9f, 0, 0}, 0.5f, LayerMask::of(3)).empty());
}

// --- rigid bodies ----------------------------------------------------------------------

ColliderId floatingBox(PhysicsWorld& w, Quat rotation = {}) {
    ColliderDesc d;
    d.shape = Shape::box({1, 1, 1});
    d.pose.rotation = rotation;
    d.motion = Motion::Dynamic;
    d.body.useGravity = false;
    d.body.angularDamping = 0;
    return w.create(d);
}

TEST(PhysicsBodies, GravityOnAndOff) {
    PhysicsWorld w;
    ColliderId on = w.create(dynamicSphere({0, 100, 0}));
    ColliderDesc off = dynamicSphere({5, 100, 0});
    off.body.useGravity = false;
    ColliderId offId = w.create(off);
    for (int i = 0; i < 50; ++i) w.step();
    // Semi-implicit Euler over 50 steps of 0.02 s: g dt^2 n(n+1)/2.
    EXPECT_NEAR(w.pose(on)->position.y, 100 - 9.81f * 0.0004f * 1275, 1e-3f);
    EXPECT_FLOAT_EQ(w.pose(offId)->position.y, 100);
    w.setUseGravity(offId, true);
    w.step();
    EXPECT_LT(w.pose(offId)->position.y, 100);
    w.setUseGravity(on, false);
    Vec3 v = w.velocity(on);
    w.step();
    EXPECT_NEAR(w.velocity(on).y, v.y, 1e-4f);
}

TEST(PhysicsBodies, ForcesAndTorquesInWorldAndBodyFrame) {
    struct Case {
        const char* what;
        ForceSpace space;
        bool torque;
        Vec3 expected;  // direction of the resulting (angular) velocity
    };
    // The body is turned 90 degrees about Y: its own forward (z) is world +x.
    const Case cases[] = {
        {"force in world space", ForceSpace::World, false, {0, 0, 1}},
        {"force in the body's frame", ForceSpace::Self, false, {1, 0, 0}},
        {"torque in world space", ForceSpace::World, true, {0, 0, 1}},
        {"torque in the body's frame", ForceSpace::Self, true, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        ColliderId b = floatingBox(w, Quat::angleAxis(90, Vec3::up()));
        if (c.torque) w.addTorque(b, {0, 0, 1}, c.space);
        else w.addForce(b, {0, 0, 1}, c.space);
        w.step();
        Vec3 v = (c.torque ? w.angularVelocity(b) : w.velocity(b)).normalized();
        EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(v.z, c.expected.z, 1e-3f) << c.what;
        // The force acts for one step only.
        Vec3 after = c.torque ? w.angularVelocity(b) : w.velocity(b);
        w.step();
        Vec3 later = c.torque ? w.angularVelocity(b) : w.velocity(b);
        EXPECT_NEAR((later - after).length(), 0, 1e-4f) << c.what;
    }
    // Force of 1 N on 1 kg for 0.02 s.
    PhysicsWorld w;
    ColliderId b = floatingBox(w);
    w.addForce(b, {0, 0, 1});
    w.step();
    EXPECT_NEAR(w.velocity(b).z, 0.02f, 1e-5f);
}

TEST(PhysicsBodies, MaximumAngularVelocityIsEnforced) {
    PhysicsWorld w;
    ColliderId b = floatingBox(w);
    w.setMaxAngularVelocity(b, 3);
    w.setAngularVelocity(b, {0, 10, 0});
    w.step();
    EXPECT_NEAR(w.angularVelocity(b).length(), 3.0f, 1e-4f);
    // And the rotation integrated in that step used the clamped speed.
    EXPECT_NEAR(turnDegrees(w.pose(b)->rotation), 3.0f * 0.02f * kRadToDeg, 0.01f);
    w.addTorque(b, {0, 1000, 0});
    w.step();
    EXPECT_NEAR(w.angularVelocity(b).length(), 3.0f, 1e-4f);
    w.setMaxAngularVelocity(b, 50);
    w.setAngularVelocity(b, {0, 40, 0});
    w.step();
    EXPECT_NEAR(w.angularVelocity(b).length(), 40.0f, 1e-3f);
}

TEST(PhysicsBodies, ConstraintsFreezeAndZeroComponents) {
    PhysicsWorld w;
    ColliderDesc d = dynamicSphere({0, 10, 0});
    ColliderId b = w.create(d);
    w.setVelocity(b, {1, 2, 3});
    w.setAngularVelocity(b, {4, 5, 6});
    w.setConstraints(b, {Constraints::FreezePositionY | Constraints::FreezeRotationX});
    EXPECT_EQ(w.velocity(b), (Vec3{1, 0, 3}));
    EXPECT_EQ(w.angularVelocity(b), (Vec3{0, 5, 6}));
    for (int i = 0; i < 20; ++i) w.step();
    EXPECT_FLOAT_EQ(w.pose(b)->position.y, 10);  // gravity cannot move it down
    EXPECT_NEAR(w.pose(b)->position.x, 20 * 0.02f, 1e-4f);
    w.setConstraints(b, {});
    w.step();
    EXPECT_LT(w.pose(b)->position.y, 10);
}

TEST(PhysicsBodies, SleepingBodyWakesWhenPushed) {
    PhysicsWorld w;
    w.create(staticBox({0, -0.5f, 0}, {20, 1, 20}));
    ColliderDesc d;
    d.shape = Shape::box({1, 1, 1});
    d.pose.position = {0, 0.5f, 0};
    d.motion = Motion::Dynamic;
    ColliderId b = w.create(d);
    for (int i = 0; i < 300 && !w.isSleeping(b); ++i) w.step();
    ASSERT_TRUE(w.isSleeping(b));
    w.setVelocity(b, {2, 0, 0});
    EXPECT_FALSE(w.isSleeping(b));
    w.step();
    EXPECT_GT(w.pose(b)->position.x, 0.01f);
}

// The solver's islands are built from the world's list of dynamic bodies, which is made again
// whenever a body comes, goes or changes its motion: each of these, done after the world has run
// a while, falls onto the floor and rests on it (a body missing from the islands would fall
// through it), and the box that went back to kinematic stays where it is put.
TEST(PhysicsBodies, BodiesThatBecomeDynamicMidRunRestOnTheFloor) {
    using Act = ColliderId (*)(PhysicsWorld&);
    struct Case {
        const char* what;
        Act act;
    };
    auto box = [](Vec3 at, Motion m) {
        ColliderDesc d;
        d.shape = Shape::box({0.5f, 0.5f, 0.5f});
        d.pose.position = at;
        d.motion = m;
        return d;
    };
    static const decltype(box) make = box;
    const Case cases[] = {
        {"created", [](PhysicsWorld& w) { return w.create(make({0, 2, 0}, Motion::Dynamic)); }},
        {"static made dynamic",
         [](PhysicsWorld& w) {
             ColliderId id = w.create(make({0, 2, 0}, Motion::Static));
             w.step();
             w.setMotion(id, Motion::Dynamic);
             return id;
         }},
        {"kinematic made dynamic",
         [](PhysicsWorld& w) {
             ColliderId id = w.create(make({0, 2, 0}, Motion::Kinematic));
             w.step();
             w.setMotion(id, Motion::Dynamic);
             return id;
         }},
        {"disabled and enabled again",
         [](PhysicsWorld& w) {
             ColliderId id = w.create(make({0, 2, 0}, Motion::Dynamic));
             w.setEnabled(id, false);
             w.step();
             w.setEnabled(id, true);
             return id;
         }},
        {"a neighbour destroyed",
         [](PhysicsWorld& w) {
             ColliderId other = w.create(make({5, 2, 0}, Motion::Dynamic));
             ColliderId id = w.create(make({0, 2, 0}, Motion::Dynamic));
             w.step();
             w.destroy(other);
             return id;
         }},
    };
    for (const Case& c : cases) {
        PhysicsWorld w;
        w.create(staticBox({0, -0.5f, 0}, {20, 1, 20}));
        // Company the islands must keep apart: a resting box and one that turns kinematic.
        ColliderId resting = w.create(make({-3, 0.25f, 0}, Motion::Dynamic));
        ColliderId turned = w.create(make({3, 0.25f, 0}, Motion::Dynamic));
        for (int i = 0; i < 20; ++i) w.step();
        w.setMotion(turned, Motion::Kinematic);
        ColliderId id = c.act(w);
        for (int i = 0; i < 150; ++i) w.step();
        EXPECT_NEAR(w.pose(id)->position.y, 0.25f, 0.02f) << c.what;
        EXPECT_NEAR(w.pose(resting)->position.y, 0.25f, 0.02f) << c.what;
        EXPECT_NEAR(w.pose(turned)->position.x, 3.0f, 1e-5f) << c.what;
    }
}

TEST(PhysicsBodies, SlowBodyKeepsMoving) {
    PhysicsWorld w;
    ColliderDesc d = dynamicSphere({0, 0, 0});
    d.body.useGravity = false;
    d.body.linearDamping = 0;
    ColliderId b = w.create(d);
    w.setVelocity(b, {0.3f, 0, 0});
    for (int i = 0; i < 200; ++i) w.step();  // 4 s, beyond the 2 s it takes to fall asleep
    EXPECT_FALSE(w.isSleeping(b));
    EXPECT_NEAR(w.pose(b)->position.x, 0.3f * 4, 1e-3f);
}

TEST(PhysicsBodies, KinematicVelocityIsMeasuredFromPoses) {
    PhysicsWorld w;
    ColliderId k = w.create(kinematicSphere({0, 0, 0}));
    for (int i = 1; i <= 3; ++i) {
        moveTo(w, k, {0.1f * i, 0, 0});
        w.step();
    }
    EXPECT_NEAR(w.velocity(k).x, 5.0f, 1e-3f);
}

TEST(PhysicsBodies, KinematicColliderPushesDynamicBodies) {
    PhysicsWorld w;
    ColliderId k = w.create(kinematicSphere({-2, 0, 0}));
    ColliderDesc d = dynamicSphere({0, 0, 0});
    d.body.useGravity = false;
    ColliderId b = w.create(d);
    for (int i = 1; i <= 30; ++i) {
        moveTo(w, k, {-2 + 0.1f * i, 0, 0});
        w.step();
    }
    EXPECT_GT(w.pose(b)->position.x, 0.5f);
    EXPECT_NEAR(w.pose(k)->position.x, 1.0f, 1e-5f);
}

// --- the step's kept bounds and velocities ------------------------------------------------

// Two worlds run alike, one keeping the bounds and velocities of kinematic colliders that did not
// move, the other working every one out as Bullet does: after every step their broadphases (trees,
// lists, pairs), events, poses and velocities must be the same bits. A bound kept too long (a
// moved, teleported, re-shaped or re-entered collider) shows in the broadphase digest; a
// velocity kept too long in the velocities.
struct TwinWorlds {
    PhysicsWorld kept, plain;
    std::vector<ColliderId> ids;  // the same in both

    TwinWorlds() { plain.setStepShortcuts(false); }

    template <class F>
    void both(F&& f) {
        f(kept);
        f(plain);
    }
    size_t create(const ColliderDesc& d) {
        ColliderId a = kept.create(d), b = plain.create(d);
        EXPECT_EQ(a, b);
        ids.push_back(a);
        return ids.size() - 1;
    }
    void moveBy(size_t i, Vec3 by, float turnDegrees = 0) {
        both([&](PhysicsWorld& w) {
            Pose p = *w.pose(ids[i]);
            p.position = p.position + by;
            if (turnDegrees != 0) p.rotation = Quat::angleAxis(turnDegrees, Vec3::up()) * p.rotation;
            w.setPose(ids[i], p);
        });
    }
    // Volumes' velocities are read only when `readVolumes` (they are worked out when asked for).
    void stepAndCompare(bool readVolumes = true) {
        both([](PhysicsWorld& w) { w.step(); });
        EXPECT_EQ(kept.broadphaseDigest(), plain.broadphaseDigest());
        std::vector<PhysicsEvent> a = kept.takeEvents(), b = plain.takeEvents();
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].kind, b[i].kind);
            EXPECT_EQ(a[i].self, b[i].self);
            EXPECT_EQ(a[i].other, b[i].other);
            EXPECT_EQ(std::memcmp(&a[i].relativeVelocity, &b[i].relativeVelocity, sizeof(Vec3)), 0);
        }
        for (ColliderId id : ids) {
            ASSERT_EQ(kept.isValid(id), plain.isValid(id));
            if (!kept.isValid(id)) continue;
            const Pose pa = *kept.pose(id), pb = *plain.pose(id);
            EXPECT_EQ(std::memcmp(&pa.position, &pb.position, sizeof(Vec3)), 0) << id.index;
            EXPECT_EQ(std::memcmp(&pa.rotation, &pb.rotation, sizeof(Quat)), 0) << id.index;
            if (kept.isTrigger(id) && !readVolumes) continue;
            const Vec3 va = kept.velocity(id), vb = plain.velocity(id);
            const Vec3 wa = kept.angularVelocity(id), wb = plain.angularVelocity(id);
            EXPECT_EQ(std::memcmp(&va, &vb, sizeof(Vec3)), 0) << id.index;
            EXPECT_EQ(std::memcmp(&wa, &wb, sizeof(Vec3)), 0) << id.index;
            EXPECT_EQ(kept.isSleeping(id), plain.isSleeping(id)) << id.index;
        }
    }
};

TEST(PhysicsStepShortcuts, KeptBoundsAndVelocitiesAreThoseBulletWorksOut) {
    TwinWorlds t;
    t.create(staticBox({0, -0.5f, 0}, {30, 1, 30}));
    for (int i = 0; i < 6; ++i) t.create(staticBox({-6.0f + 2.5f * i, 1, 3}, {0.4f, 2, 0.4f}));
    t.create(volume({2, 1, 0}, {4, 2, 4}));
    ColliderDesc crawler = staticBox({-4, 0.3f, 0}, {0.4f, 0.2f, 0.6f});
    crawler.motion = Motion::Kinematic;
    const size_t creeper = t.create(crawler);   // moved and turned a little every step
    crawler.pose.position = {-4, 0.3f, 1.5f};
    const size_t strider = t.create(crawler);   // moved 0.2 m every third step
    const size_t stander = t.create(kinematicSphere({2.5f, 0.5f, 0.5f}, 0.3f));  // still, in the volume
    crawler.pose.position = {8, 0.3f, -2};
    const size_t jumper = t.create(crawler);    // teleported in and out of the volume
    ColliderDesc sensor = volume({-2, 1, -1}, {1, 1, 3});
    sensor.motion = Motion::Kinematic;
    const size_t sight = t.create(sensor);      // a kinematic volume moved every other step
    ColliderDesc box = staticBox({4, 1.2f, -3}, {0.5f, 0.5f, 0.5f});
    box.motion = Motion::Dynamic;
    const size_t prop = t.create(box);          // falls, sleeps, is woken
    const size_t ball = t.create(dynamicSphere({-1, 0.3f, 0.05f}, 0.3f));  // met by the creeper
    crawler.pose.position = {-6, 0.3f, -4};
    crawler.pose.rotation = Quat::angleAxis(33, {0.3f, 1, 0.2f});
    const size_t shaker = t.create(crawler);    // stands, turns and steps there and back, stands
    // A crowd of still boxes and one of kinematic ones, which a large sensor jumps into and out of:
    // many pairs found by one setting of bounds, in the order of both trees' walks.
    for (int i = 0; i < 12; ++i) t.create(staticBox({-9.0f + 0.7f * float(i % 4), 0.5f, -9.0f + 0.7f * float(i / 4)}, {0.4f, 0.4f, 0.4f}));
    crawler.pose.rotation = {};
    for (int i = 0; i < 6; ++i) {
        crawler.pose.position = {-9.0f + 0.7f * float(i % 3), 0.5f, -6.5f + 0.7f * float(i / 3)};
        t.create(crawler);
    }
    ColliderDesc wide = volume({12, 1, 12}, {3.2f, 1.5f, 4.5f});
    wide.motion = Motion::Kinematic;
    const size_t seer = t.create(wide);
    sensor.pose.position = {6, 1, 6};
    const size_t glancer = t.create(sensor);    // a volume that stands, steps there and back, stands

    for (int s = 0; s < 420; ++s) {
        SCOPED_TRACE(s);
        t.moveBy(creeper, {0.012f, 0, 0}, s < 200 ? 0.5f : 0);
        if (s % 3 == 0) t.moveBy(strider, {0.2f * (s < 210 ? 1 : -1), 0, 0});
        if (s % 2 == 0) t.moveBy(sight, {0, 0, s % 80 < 40 ? 0.05f : -0.05f}, 3);
        if (s % 25 == 0) t.moveBy(jumper, s % 50 == 0 ? Vec3{-6, 0, 2} : Vec3{6, 0, -2});
        if (s % 30 == 0) t.moveBy(seer, s % 60 == 0 ? Vec3{-20, 0, -19} : Vec3{20, 0, 19});
        if (s % 30 == 15) t.moveBy(seer, {0, 0, s % 60 == 15 ? 2.5f : -2.5f});
        if (s % 40 == 10) t.moveBy(shaker, {0.3f, 0, 0}, 20);
        if (s % 40 == 20) t.moveBy(shaker, {0.1f, 0, 0});
        if (s % 40 == 21) t.moveBy(shaker, {-0.1f, 0, 0});
        if (s % 40 == 20) t.moveBy(glancer, {0.1f, 0, 0}, 10);
        if (s % 40 == 21) t.moveBy(glancer, {-0.1f, 0, 0}, -10);
        if (s == 150) t.both([&](PhysicsWorld& w) { w.setShape(t.ids[stander], Shape::box({0.8f, 0.8f, 0.8f})); });
        if (s == 180)
            t.both([&](PhysicsWorld& w) {
                Pose p = *w.pose(t.ids[stander]);
                p.scale = {2, 2, 2};
                w.setPose(t.ids[stander], p);
            });
        if (s == 200) t.both([&](PhysicsWorld& w) { w.setEnabled(t.ids[strider], false); });
        if (s == 212) t.both([&](PhysicsWorld& w) { w.setEnabled(t.ids[strider], true); });
        if (s == 220) t.both([&](PhysicsWorld& w) { w.setLayer(t.ids[creeper], 3); });
        if (s == 230) t.both([&](PhysicsWorld& w) { w.setMotion(t.ids[stander], Motion::Static); });
        if (s == 260) t.both([&](PhysicsWorld& w) { w.setMotion(t.ids[stander], Motion::Kinematic); });
        if (s == 250) t.both([&](PhysicsWorld& w) { w.setVelocity(t.ids[prop], {-1, 0, 0}); });
        if (s == 300) t.create(kinematicSphere({-3, 0.4f, -3}, 0.4f));
        if (s == 340) t.both([&](PhysicsWorld& w) { w.destroy(t.ids[jumper]); });
        t.stepAndCompare(s % 4 == 2);
        if (HasFatalFailure()) return;
        if (s == 240) EXPECT_TRUE(t.kept.isSleeping(t.ids[prop]));  // it did sleep before it was woken
    }
    EXPECT_NE(t.kept.pose(t.ids[ball])->position.x, -1.0f);  // the creeper did meet the ball
    EXPECT_FALSE(t.kept.overlaps(t.ids[6 + 1]).empty());
}

// A kinematic collider that stands still after a move is met where it stands, and a teleported
// one only where it went: by the broadphase's own walk (long rays) and by a volume.
TEST(PhysicsStepShortcuts, AStillOrTeleportedKinematicIsMetWhereItStands) {
    PhysicsWorld w;
    w.setShortRayIndex(false);
    ColliderId field = w.create(volume({10, 0, 0}, {2, 2, 2}));
    ColliderDesc d = staticBox({0, 0, 0}, {1, 1, 1});
    d.motion = Motion::Kinematic;
    ColliderId k = w.create(d);
    auto metAt = [&](float x) {
        auto hit = w.raycast({x, 5, 0}, {0, -1, 0}, 10);
        return hit && hit->collider == k;
    };
    struct Case {
        const char* what;
        float x;     // where it is set (or stays, when equal to the last)
        int steps;   // steps taken there
        float away;  // where it must not be met (where it was before, for a jump)
    };
    const Case cases[] = {
        {"still where it was made", 0, 3, 3},
        {"moved a hair", 0.01f, 1, 3},
        {"still after the hair", 0.01f, 4, 3},
        {"moved a metre", 1.01f, 1, -0.7f},
        {"still after the metre", 1.01f, 5, -0.7f},
        {"teleported into the volume", 10, 1, 1.01f},
        {"still in the volume", 10, 6, 1.01f},
        {"teleported back", 0, 1, 10},
        {"still back", 0, 6, 10},
    };
    float last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.x != last) moveTo(w, k, {c.x, 0, 0});
        last = c.x;
        for (int i = 0; i < c.steps; ++i) w.step();
        EXPECT_TRUE(metAt(c.x));
        EXPECT_FALSE(metAt(c.away));
        EXPECT_EQ(!w.overlaps(field).empty(), c.x == 10);
    }
}

// --- determinism -----------------------------------------------------------------------

uint64_t runAndHash() {
    PhysicsWorld w;
    w.create(staticBox({0, -0.5f, 0}, {20, 1, 20}));
    std::vector<ColliderId> bodies;
    for (int i = 0; i < 40; ++i) {
        ColliderDesc d = dynamicSphere({float(i % 5) * 0.3f, 1.0f + i * 0.7f, float(i / 5) * 0.2f}, 0.3f);
        bodies.push_back(w.create(d));
    }
    w.create(volume({0, 1, 0}, {3, 2, 3}));
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (int s = 0; s < 300; ++s) {
        w.step();
        for (const PhysicsEvent& e : w.takeEvents()) mix(&e.kind, 1), mix(&e.other, sizeof e.other);
    }
    for (ColliderId b : bodies) {
        Pose p = *w.pose(b);
        mix(&p.position, sizeof p.position);
        mix(&p.rotation, sizeof p.rotation);
    }
    return h;
}

TEST(PhysicsDeterminism, SameInputsGiveTheSameRun) { EXPECT_EQ(runAndHash(), runAndHash()); }

}  // namespace
}  // namespace gloam

// --- camera rays ---------------------------------------------------------------------

namespace gloam {
namespace {

TEST(CameraRays, ThroughViewAndScreenPoints) {
    CameraView cam;
    cam.position = {0, 1, 0};
    cam.rotation = Quat::angleAxis(90, Vec3::up());  // looks along +x
    cam.verticalFovDegrees = 90;
    cam.aspect = 2;
    Ray centre = viewPointToRay(cam, 0.5f, 0.5f);
    EXPECT_NEAR(centre.direction.x, 1, 1e-5f);
    EXPECT_NEAR(centre.origin.x, 0.3f, 1e-5f);  // on the near plane
    EXPECT_NEAR(centre.origin.y, 1, 1e-5f);
    // Top edge at 45 degrees up for a 90 degree field of view.
    Ray top = viewPointToRay(cam, 0.5f, 1);
    EXPECT_NEAR(top.direction.y, std::sqrt(0.5f), 1e-5f);
    // The right edge: 2 units across per unit ahead, turned right of +x is -z.
    Ray right = viewPointToRay(cam, 1, 0.5f);
    EXPECT_NEAR(right.direction.z / right.direction.x, -2, 1e-4f);
    Ray px = screenPointToRay(cam, 640, 360, 1280, 720);
    EXPECT_NEAR(px.direction.x, 1, 1e-5f);

    // Picking: the ray through the centre meets a box ahead.
    PhysicsWorld w;
    ColliderId box = w.create(staticBox({5, 1, 0}));
    auto hit = w.raycast(centre.origin, centre.direction);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, box);
}

}  // namespace
}  // namespace gloam
