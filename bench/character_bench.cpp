// The walking capsule (PhysicsWorld::moveCharacter) beside the bare Bullet queries it makes, both
// sides timed in the same loop, batch for batch, so that the machine's load falls on both alike.
//
// A 60 m floor with 484 one-metre boxes on a 2.5 m grid; the capsule (r 0.35, h 1.8) walks the
// lanes between them at 4 m/s, one 60 Hz move per step, from a fixed list of positions so both
// sides do the same work. On the ground with nothing ahead a move is three queries:
//   Ours: moveCharacter (recovery contact test, the sweep across the ground, the sweep down onto it,
//         with our filters and the sliding and stepping logic that finds nothing to do).
//   Bare: the same contactTest, convexSweepTest across and convexSweepTest down, with Bullet's
//         default callbacks, on a world whose static boxes have settled in the broadphase.
// One iteration is a batch of kBatch moves on each side; the counters are per move (ns) and the
// ratio ours / bare. BM_CharacterMove/1 walks along twenty walls turned 30 degrees about the
// vertical instead, a skin from their faces: a turned wall's bounds take in the capsule's path,
// so every sweep across is handed the wall beside it, which Bullet's cast finds the capsule runs
// alongside and ours passes over before the cast.
// BM_CharacterStanding times what a player standing still costs: the kit's check that nothing
// around it changed (changedSince, with a collider moving elsewhere, as creatures do) against the
// move it skips (a still moveCharacter: the contact test and the sweep down).

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "gloam/physics.h"

namespace {

using namespace gloam;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 4.0f / 60;
constexpr CharacterShape kShape{0.35f, 1.8f, 0.3f, 45.0f};
constexpr float kSkin = 0.01f;  // the character's own skin, to stand the bare capsule where ours stands
constexpr int kBatch = 64;

std::vector<Vec3> boxes() {
    std::vector<Vec3> out;
    for (int i = 0; i < 22; ++i)
        for (int j = 0; j < 22; ++j) out.push_back({2.5f * float(i), 0.5f, 2.5f * float(j)});
    return out;
}

// Two levels on the 60 m floor: the boxes, or twenty parallel walls (40 m long, 3 m high, 0.2 m
// thick) turned 30 degrees about the vertical, 2.5 m apart.
enum class Layout { Boxes, TurnedWalls };

const Quat kWallTurn = Quat::angleAxis(30, {0, 1, 0});
const Vec3 kWallCentre{25, 1.5f, 25}, kWallSize{40, 3, 0.2f};
Vec3 wallCentre(int k) { return kWallCentre + kWallTurn * Vec3{0, 0, 2.5f * float(k - 10)}; }

// A move: where the feet stand and the motion across.
struct Step {
    Vec3 feet, motion;
};

// Along the lanes between the boxes (x = 1.25 + 2.5 k), walking +z; or along each wall's face, the
// capsule a skin from it.
std::vector<Step> walk(Layout layout) {
    std::vector<Step> out;
    if (layout == Layout::Boxes) {
        for (int lane = 0; lane < 20; ++lane)
            for (float z = 0; z < 50; z += kStep) out.push_back({{1.25f + 2.5f * float(lane), 0, z}, {0, 0, kStep}});
        return out;
    }
    const Vec3 along = kWallTurn * Vec3{1, 0, 0}, outward = kWallTurn * Vec3{0, 0, 1};
    for (int k = 0; k < 20; ++k)
        for (float t = -14; t < 14; t += kStep) {
            const Vec3 c = wallCentre(k) + outward * (kWallSize.z * 0.5f + kShape.radius + kSkin) + along * t;
            out.push_back({{c.x, 0, c.z}, along * kStep});
        }
    return out;
}

struct Ours {
    PhysicsWorld w;
    explicit Ours(Layout layout = Layout::Boxes) {
        ColliderDesc floor;
        floor.shape = Shape::box({60, 1, 60});
        floor.pose.position = {25, -0.5f, 25};
        w.create(floor);
        if (layout == Layout::Boxes) {
            for (Vec3 p : boxes()) {
                ColliderDesc d;
                d.shape = Shape::box({1, 1, 1});
                d.pose.position = p;
                w.create(d);
            }
            return;
        }
        for (int k = 0; k < 20; ++k) {
            ColliderDesc d;
            d.shape = Shape::box(kWallSize);
            d.pose.position = wallCentre(k);
            d.pose.rotation = kWallTurn;
            w.create(d);
        }
    }
    bool move(Vec3 feet, float dz) { return move({feet, {0, 0, dz}}); }
    std::size_t blocked = 0;  // moves that met something across the ground (none should)
    bool move(const Step& s) {
        const CharacterMove m = w.moveCharacter(kShape, s.feet, s.motion, true);
        blocked += bool(m.blocker);
        return m.grounded;
    }
};

struct Bare {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    const float height = kShape.height - kSkin;
    btCapsuleShape capsule{kShape.radius, height - 2 * kShape.radius};
    btCollisionObject probe;

    struct Contacts : btCollisionWorld::ContactResultCallback {
        int n = 0;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            n += cp.getDistance() < 0;
            return 0;
        }
    };

    explicit Bare(Layout layout = Layout::Boxes) {
        auto add = [&](btVector3 half, btVector3 at, btQuaternion turn = btQuaternion::getIdentity()) {
            shapes.push_back(std::make_unique<btBoxShape>(half));
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setWorldTransform(btTransform(turn, at));
            world.addRigidBody(bodies.back().get());
        };
        add({30, 0.5f, 30}, {25, -0.5f, 25});
        if (layout == Layout::Boxes) {
            for (Vec3 p : boxes()) add({0.5f, 0.5f, 0.5f}, {p.x, p.y, p.z});
        } else {
            const Quat q = kWallTurn.normalized();
            for (int k = 0; k < 20; ++k) {
                const Vec3 c = wallCentre(k);
                add(btVector3(kWallSize.x, kWallSize.y, kWallSize.z) * 0.5f, {c.x, c.y, c.z}, btQuaternion(q.x, q.y, q.z, q.w));
            }
        }
        world.setForceUpdateAllAabbs(false);
        for (int k = 0; k < 20; ++k) world.performDiscreteCollisionDetection();
        probe.setCollisionShape(&capsule);
    }

    // The contact test, then the sweep across (none when standing) and the sweep down.
    bool move(Vec3 f, float dz) { return move({f, {0, 0, dz}}); }
    bool move(const Step& s) {
        const Vec3 f = s.feet;
        const btScalar lift = kSkin + height * 0.5f, down = kShape.stepHeight + kSkin;
        const btVector3 c(f.x, f.y + lift, f.z);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
        Contacts contacts;
        world.contactTest(&probe, contacts);
        const btVector3 ahead = c + btVector3(s.motion.x, 0, s.motion.z);
        if (s.motion.x != 0 || s.motion.z != 0) {
            btCollisionWorld::ClosestConvexResultCallback across(c, ahead);
            world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), c),
                                  btTransform(btQuaternion::getIdentity(), ahead), across, 0);
            benchmark::DoNotOptimize(across.m_closestHitFraction);
        }
        const btVector3 below = ahead - btVector3(0, down, 0);
        btCollisionWorld::ClosestConvexResultCallback ground(ahead, below);
        world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), ahead),
                              btTransform(btQuaternion::getIdentity(), below), ground, 0);
        benchmark::DoNotOptimize(contacts.n);
        return ground.hasHit();
    }
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_CharacterMove(benchmark::State& state) {
    const Layout layout = state.range(0) == 0 ? Layout::Boxes : Layout::TurnedWalls;
    Ours ours(layout);
    Bare bare(layout);
    const std::vector<Step> path = walk(layout);
    std::size_t i = 0, moves = 0, grounded = 0;
    double tOurs = 0, tBare = 0;
    for (auto _ : state) {
        // Alternate which side goes first, so neither always runs on a warmer cache.
        double spent = 0;
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (side == 0) == (moves / kBatch % 2 == 0);
            const auto t0 = Clock::now();
            for (int k = 0; k < kBatch; ++k) {
                const Step& s = path[(i + k) % path.size()];
                grounded += oursNow ? ours.move(s) : bare.move(s);
            }
            const double t = seconds(Clock::now() - t0);
            (oursNow ? tOurs : tBare) += t;
            spent += t;
        }
        i += kBatch;
        moves += kBatch;
        state.SetIterationTime(spent);
    }
    state.counters["ours_ns"] = tOurs / double(moves) * 1e9;
    state.counters["bare_ns"] = tBare / double(moves) * 1e9;
    state.counters["x_bare"] = tBare > 0 ? tOurs / tBare : 0;
    state.counters["grounded"] = double(grounded) / double(2 * moves);
    state.counters["blocked"] = double(ours.blocked);
}
BENCHMARK(BM_CharacterMove)->Arg(0)->Arg(1)->UseManualTime()->Iterations(4000);

void BM_CharacterStanding(benchmark::State& state) {
    Ours ours;
    const std::vector<Step> path = walk(Layout::Boxes);
    const float reach = kShape.radius + kShape.stepHeight + 0.1f;
    // Something moves elsewhere in the level every frame (a creature): the check must look.
    ColliderDesc d;
    d.shape = Shape::box({1, 1, 1});
    d.pose.position = {100, 0.5f, 100};
    d.motion = Motion::Kinematic;
    const ColliderId elsewhere = ours.w.create(d);
    std::size_t i = 0, moves = 0, changed = 0;
    double tCheck = 0, tMove = 0;
    for (auto _ : state) {
        const uint64_t stamp = ours.w.changeStamp();
        d.pose.position.x = 100 + float(moves % 7);
        ours.w.setPose(elsewhere, d.pose);
        auto t0 = Clock::now();
        for (int k = 0; k < kBatch; ++k) {
            const Vec3 f = path[(i + k) % path.size()].feet;
            changed += ours.w.changedSince(stamp, f - Vec3{reach, reach, reach},
                                           f + Vec3{reach, kShape.height + reach, reach});
        }
        const double check = seconds(Clock::now() - t0);
        tCheck += check;
        t0 = Clock::now();
        for (int k = 0; k < kBatch; ++k) changed += !ours.move(path[(i + k) % path.size()].feet, 0);
        const double t = seconds(Clock::now() - t0);
        tMove += t;
        i += kBatch;
        moves += kBatch;
        state.SetIterationTime(check + t);
    }
    state.counters["check_ns"] = tCheck / double(moves) * 1e9;
    state.counters["move_ns"] = tMove / double(moves) * 1e9;
    state.counters["changed"] = double(changed);  // 0: every check said skip, every move stood
}
BENCHMARK(BM_CharacterStanding)->UseManualTime()->Iterations(4000);

}  // namespace
