// The walking capsule (PhysicsWorld::moveCharacter) beside the bare Bullet queries it makes.
//
// A 60 m floor with 484 one-metre boxes on a 2.5 m grid; the capsule (r 0.35, h 1.8) walks the
// lanes between them at 4 m/s, one 60 Hz move per iteration, from a fixed list of positions so both
// sides do the same work. On the ground with nothing ahead a move is three queries:
//   Ours: moveCharacter (recovery contact test, the sweep across the ground, the sweep down onto it,
//         with our filters and the sliding and stepping logic that finds nothing to do).
//   Bare: the same contactTest, convexSweepTest across and convexSweepTest down, with Bullet's
//         default callbacks, on a world whose static boxes have settled in the broadphase.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "gloam/physics.h"

namespace {

using namespace gloam;

constexpr float kStep = 4.0f / 60;
constexpr CharacterShape kShape{0.35f, 1.8f, 0.3f, 45.0f};
constexpr float kSkin = 0.01f;  // the character's own skin, to stand the bare capsule where ours stands

std::vector<Vec3> boxes() {
    std::vector<Vec3> out;
    for (int i = 0; i < 22; ++i)
        for (int j = 0; j < 22; ++j) out.push_back({2.5f * float(i), 0.5f, 2.5f * float(j)});
    return out;
}

// Feet positions along the lanes (x = 1.25 + 2.5 k), walking +z.
std::vector<Vec3> walk() {
    std::vector<Vec3> out;
    for (int lane = 0; lane < 20; ++lane)
        for (float z = 0; z < 50; z += kStep) out.push_back({1.25f + 2.5f * float(lane), 0, z});
    return out;
}

void BM_CharacterMove_Ours(benchmark::State& state) {
    PhysicsWorld w;
    ColliderDesc floor;
    floor.shape = Shape::box({60, 1, 60});
    floor.pose.position = {25, -0.5f, 25};
    w.create(floor);
    for (Vec3 p : boxes()) {
        ColliderDesc d;
        d.shape = Shape::box({1, 1, 1});
        d.pose.position = p;
        w.create(d);
    }
    const std::vector<Vec3> path = walk();
    std::size_t i = 0, grounded = 0;
    for (auto _ : state) {
        CharacterMove m = w.moveCharacter(kShape, path[i++ % path.size()], {0, 0, kStep}, true);
        grounded += m.grounded;
        benchmark::DoNotOptimize(m);
    }
    state.counters["grounded"] = benchmark::Counter(double(grounded) / double(i));
}
BENCHMARK(BM_CharacterMove_Ours);

void BM_CharacterMove_BareBullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](btVector3 half, btVector3 at) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addRigidBody(bodies.back().get());
    };
    add({30, 0.5f, 30}, {25, -0.5f, 25});
    for (Vec3 p : boxes()) add({0.5f, 0.5f, 0.5f}, {p.x, p.y, p.z});
    world.setForceUpdateAllAabbs(false);
    for (int k = 0; k < 20; ++k) world.performDiscreteCollisionDetection();

    const float height = kShape.height - kSkin;
    btCapsuleShape capsule(kShape.radius, height - 2 * kShape.radius);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    struct Contacts : btCollisionWorld::ContactResultCallback {
        int n = 0;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            n += cp.getDistance() < 0;
            return 0;
        }
    };
    const std::vector<Vec3> path = walk();
    const btScalar lift = kSkin + height * 0.5f, down = kShape.stepHeight + kSkin;
    std::size_t i = 0, grounded = 0;
    for (auto _ : state) {
        const Vec3 f = path[i++ % path.size()];
        const btVector3 c(f.x, f.y + lift, f.z);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
        Contacts contacts;
        world.contactTest(&probe, contacts);
        const btVector3 ahead = c + btVector3(0, 0, kStep);
        btCollisionWorld::ClosestConvexResultCallback across(c, ahead);
        world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), c),
                              btTransform(btQuaternion::getIdentity(), ahead), across, 0);
        const btVector3 below = ahead - btVector3(0, down, 0);
        btCollisionWorld::ClosestConvexResultCallback ground(ahead, below);
        world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), ahead),
                              btTransform(btQuaternion::getIdentity(), below), ground, 0);
        grounded += ground.hasHit();
        benchmark::DoNotOptimize(contacts.n);
        benchmark::DoNotOptimize(across.m_closestHitFraction);
    }
    state.counters["grounded"] = benchmark::Counter(double(grounded) / double(i));
}
BENCHMARK(BM_CharacterMove_BareBullet);

}  // namespace
