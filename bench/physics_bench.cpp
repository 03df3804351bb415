// PhysicsWorld beside bare Bullet doing the same work, each pair interleaved in one run
// (pair_bench.h).
//
// Trigger step: 500 box volumes, 50 kinematic spheres moved through them every step.
//   Ours: setPose for each mover, step() (manifold scan, enter/stay/exit), takeEvents().
//   Bare: setWorldTransform for each mover, stepSimulation on the same objects with the same
//   filter bits, the same pair filter and the same bounds refresh (bare_bullet.h); nothing read back.
// Sensor step: 20 walkers' sight and hearing boxes (kinematic volumes, turned about the vertical)
// moved every step through a level of 400 axis-aligned static boxes, and 100 still props in 100
// still volumes.
//   Ours: setPose for each sensor, step(), takeEvents().
//   Bare: setWorldTransform for each sensor and stepSimulation on the same objects, filter bits,
//   pair filter and bounds refresh (bare_bullet.h): Bullet's box-box and sphere-box contacts for
//   every volume pair, every step; nothing read back.
// Sphere sweeps: 0.3 m spheres swept 5 m in a world of 500 static boxes.
//   Ours: sphereCast (layer mask, trigger rule, start-overlap rule).
//   Bare: convexSweepTest with Bullet's ClosestConvexResultCallback, the boxes settled in the
//   broadphase.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "bare_bullet.h"
#include "gloam/physics.h"
#include "pair_bench.h"

namespace {

using namespace gloam;

constexpr int kVolumes = 500;
constexpr int kMovers = 50;
constexpr float kMoverStep = 0.1f;  // metres per physics step (5 m/s)
constexpr float kStripLength = 75.0f;

Vec3 volumeAt(int i) { return {float(i % 25) * 3.0f, 0, float(i / 25) * 3.0f}; }
Vec3 moverAt(int i, long step) {
    float x = std::fmod(float(i) * 1.37f + float(step) * kMoverStep, kStripLength);
    return {x, 0.3f * float(i % 3) - 0.3f, float(i % 20) * 3.0f + 0.4f};
}

// --- trigger step --------------------------------------------------------------------

struct OursTriggers {
    PhysicsWorld w;
    std::vector<ColliderId> movers;
    long step = 0;
    std::size_t events = 0;
    OursTriggers() {
        for (int i = 0; i < kVolumes; ++i) {
            ColliderDesc d;
            d.shape = Shape::box({2, 2, 2});
            d.pose.position = volumeAt(i);
            d.trigger = true;
            w.create(d);
        }
        for (int i = 0; i < kMovers; ++i) {
            ColliderDesc d;
            d.shape = Shape::sphere(0.5f);
            d.pose.position = moverAt(i, 0);
            d.motion = Motion::Kinematic;
            movers.push_back(w.create(d));
        }
    }
    void run() {
        ++step;
        for (int i = 0; i < kMovers; ++i) w.setPose(movers[i], Pose{moverAt(i, step)});
        w.step();
        events += w.takeEvents().size();
    }
};

struct BareTriggers {
    bench::BareBullet b;
    std::vector<btRigidBody*> movers;
    long step = 0;
    BareTriggers() {
        for (int i = 0; i < kVolumes; ++i) {
            Vec3 p = volumeAt(i);
            b.add(std::make_unique<btBoxShape>(btVector3(1, 1, 1)), btVector3(p.x, p.y, p.z),
                  btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        }
        for (int i = 0; i < kMovers; ++i) {
            Vec3 p = moverAt(i, 0);
            movers.push_back(b.add(std::make_unique<btSphereShape>(0.5f), btVector3(p.x, p.y, p.z),
                                   btCollisionObject::CF_KINEMATIC_OBJECT));
        }
    }
    void run() {
        ++step;
        for (int i = 0; i < kMovers; ++i) {
            Vec3 p = moverAt(i, step);
            b.move(movers[i], btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
        }
        b.world.stepSimulation(kFixedStep, 0, kFixedStep);
    }
};

void BM_TriggerStepPair(benchmark::State& state) {
    OursTriggers ours;
    BareTriggers bare;
    bench::pairBench(state, [&] { ours.run(); }, [&] { bare.run(); }, 4);
    state.counters["events/step"] = double(ours.events) / double(ours.step);
}
BENCHMARK(BM_TriggerStepPair)->Unit(benchmark::kMicrosecond);

// --- sensor step ----------------------------------------------------------------------

// A level of 10 x 10 rooms of 8 m: a floor slab and two wall slabs each, all axis-aligned.
struct SensorLevel {
    struct Slab {
        Vec3 at, size;
    };
    std::vector<Slab> slabs;
    SensorLevel() {
        for (int i = 0; i < 10; ++i)
            for (int k = 0; k < 10; ++k) {
                const Vec3 c{float(i) * 8, 0, float(k) * 8};
                slabs.push_back({c + Vec3{0, -0.1f, 0}, {8, 0.2f, 8}});
                slabs.push_back({c + Vec3{4, 1.5f, 0}, {0.2f, 3, 8}});
                slabs.push_back({c + Vec3{0, 1.5f, 4}, {8, 3, 0.2f}});
                slabs.push_back({c + Vec3{0, 3.1f, 0}, {8, 0.2f, 8}});
            }
    }
};
constexpr int kWalkers = 20;
constexpr int kStillProps = 100;
const Vec3 kSightSize{3, 2, 12}, kHearingSize{8, 3, 8};
Vec3 stillPropAt(int i) { return {float(i % 10) * 8 + 2, 0.5f, float(i / 10) * 8 + 2}; }
// A walker's pose: round a circle of 3 m in its room, facing along its path.
Pose walkerPose(int i, long step, Vec3 offset = {}) {
    const float a = float(step) * 0.02f + float(i);
    Pose p;
    p.position = Vec3{float(i % 10) * 8 + 3 * std::cos(a), 1, float(i / 2) * 8 + 3 * std::sin(a)} + offset;
    p.rotation = Quat::angleAxis(-a * kRadToDeg, {0, 1, 0});
    return p;
}

struct OursSensors {
    PhysicsWorld w;
    std::vector<ColliderId> sensors;
    long step = 0;
    std::size_t events = 0;
    PhysicsWorld::VolumePairCounts pairs;
    OursSensors() {
        static const SensorLevel level;
        for (const auto& slab : level.slabs) {
            ColliderDesc d;
            d.shape = Shape::box(slab.size);
            d.pose.position = slab.at;
            w.create(d);
        }
        for (int i = 0; i < kStillProps; ++i) {
            ColliderDesc zone;
            zone.shape = Shape::box({2, 2, 2});
            zone.pose.position = stillPropAt(i);
            zone.trigger = true;
            w.create(zone);
            ColliderDesc prop;
            prop.shape = Shape::sphere(0.3f);
            prop.pose.position = stillPropAt(i);
            prop.motion = Motion::Kinematic;
            w.create(prop);
        }
        for (int i = 0; i < kWalkers; ++i)
            for (Vec3 size : {kSightSize, kHearingSize}) {
                ColliderDesc d;
                d.shape = Shape::box(size);
                d.pose = walkerPose(i, 0);
                d.trigger = true;
                d.motion = Motion::Kinematic;
                sensors.push_back(w.create(d));
            }
    }
    void run() {
        ++step;
        for (int i = 0; i < kWalkers; ++i) {
            w.setPose(sensors[2 * i], walkerPose(i, step));
            w.setPose(sensors[2 * i + 1], walkerPose(i, step));
        }
        w.step();
        events += w.takeEvents().size();
        const auto c = w.lastStepVolumePairs();
        pairs.tested += c.tested, pairs.kept += c.kept;
    }
};

struct BareSensors {
    bench::BareBullet b;
    std::vector<btRigidBody*> sensors;
    long step = 0;
    static btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
    static btTransform bt(const Pose& p) {
        return btTransform(btQuaternion(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w), bt(p.position));
    }
    BareSensors() {
        static const SensorLevel level;
        for (const auto& slab : level.slabs)
            b.add(std::make_unique<btBoxShape>(bt(slab.size * 0.5f)), bt(slab.at), btCollisionObject::CF_STATIC_OBJECT);
        for (int i = 0; i < kStillProps; ++i) {
            b.add(std::make_unique<btBoxShape>(btVector3(1, 1, 1)), bt(stillPropAt(i)),
                  btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            b.add(std::make_unique<btSphereShape>(0.3f), bt(stillPropAt(i)), btCollisionObject::CF_KINEMATIC_OBJECT);
        }
        for (int i = 0; i < kWalkers; ++i)
            for (Vec3 size : {kSightSize, kHearingSize})
                sensors.push_back(b.add(std::make_unique<btBoxShape>(bt(size * 0.5f)), bt(walkerPose(i, 0)),
                                        btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE));
    }
    void run() {
        ++step;
        for (int i = 0; i < kWalkers; ++i) {
            b.move(sensors[2 * i], bt(walkerPose(i, step)));
            b.move(sensors[2 * i + 1], bt(walkerPose(i, step)));
        }
        b.world.stepSimulation(kFixedStep, 0, kFixedStep);
    }
};

void BM_SensorStepPair(benchmark::State& state) {
    OursSensors ours;
    BareSensors bare;
    bench::pairBench(state, [&] { ours.run(); }, [&] { bare.run(); }, 4);
    state.counters["events/step"] = double(ours.events) / double(ours.step);
    state.counters["pairs tested/step"] = double(ours.pairs.tested) / double(ours.step);
    state.counters["pairs kept/step"] = double(ours.pairs.kept) / double(ours.step);
}
BENCHMARK(BM_SensorStepPair)->Unit(benchmark::kMicrosecond);

// --- sphere sweeps -------------------------------------------------------------------

struct SweepScene {
    std::vector<Vec3> boxes;
    std::vector<std::pair<Vec3, Vec3>> sweeps;  // origin, unit direction
    SweepScene() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(0, 50), y(0, 4), z(0, 50), d(-1, 1);
        for (int i = 0; i < 500; ++i) boxes.push_back({x(rng), y(rng), z(rng)});
        for (int i = 0; i < 256; ++i) {
            Vec3 dir{d(rng), d(rng) * 0.2f, d(rng)};
            sweeps.push_back({{x(rng), 1.5f, z(rng)}, dir.normalized()});
        }
    }
};
const SweepScene& sweepScene() {
    static SweepScene s;
    return s;
}
constexpr float kSweepRadius = 0.3f;
constexpr float kSweepLength = 5.0f;

void BM_SphereSweepPair(benchmark::State& state) {
    const SweepScene& scene = sweepScene();
    PhysicsWorld w;
    for (Vec3 p : scene.boxes) {
        ColliderDesc d;
        d.shape = Shape::box({1, 1, 1});
        d.pose.position = p;
        w.create(d);
    }
    for (int k = 0; k < 20; ++k) w.step();  // the boxes settled in the broadphase, as on the bare side
    bench::BareBullet b;
    for (Vec3 p : scene.boxes)
        b.add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), btVector3(p.x, p.y, p.z),
              btCollisionObject::CF_STATIC_OBJECT);
    b.settle();
    btSphereShape sphere(kSweepRadius);
    // Each side walks the same list of sweeps.
    std::size_t i = 0, j = 0, oursHits = 0, bareHits = 0;
    bench::pairBench(
        state,
        [&] {
            auto& [o, dir] = scene.sweeps[i++ % scene.sweeps.size()];
            auto hit = w.sphereCast(o, kSweepRadius, dir, kSweepLength);
            oursHits += hit.has_value();
            benchmark::DoNotOptimize(hit);
        },
        [&] {
            auto& [o, dir] = scene.sweeps[j++ % scene.sweeps.size()];
            btVector3 from(o.x, o.y, o.z);
            btVector3 to = from + btVector3(dir.x, dir.y, dir.z) * kSweepLength;
            btCollisionWorld::ClosestConvexResultCallback cb(from, to);
            b.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), cb);
            bareHits += cb.hasHit();
            benchmark::DoNotOptimize(cb.m_closestHitFraction);
        },
        64);
    state.counters["ours hit ratio"] = double(oursHits) / double(std::max<std::size_t>(i, 1));
    state.counters["bare hit ratio"] = double(bareHits) / double(std::max<std::size_t>(j, 1));
}
BENCHMARK(BM_SphereSweepPair);

// --- a pile at one point ---------------------------------------------------------------

// N boxes of 0.3 m created at one point above a floor, 4 s of game time (200 steps): the worst
// heap a level can make. Bodies heaped at one point all overlap; what the world keeps per pair
// must not grow with the square of N. Counters: the heap in use at its peak (glibc's count of
// allocated bytes, sampled after every step, less what was in use before the world was made)
// and the events of the first step.
void BM_PileAtOnePoint(benchmark::State& state) {
    const int n = int(state.range(0));
    double peakMb = 0;
    std::size_t firstEvents = 0;
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        std::size_t peak = 0;
        {
            PhysicsWorld w;
            ColliderDesc floor;
            floor.shape = Shape::box({40, 0.2f, 40});
            floor.pose.position = {0, -0.1f, 0};
            w.create(floor);
            for (int i = 0; i < n; ++i) {
                ColliderDesc d;
                d.shape = Shape::box({0.3f, 0.3f, 0.3f});
                d.pose.position = {0, 1, 0};
                d.motion = Motion::Dynamic;
                w.create(d);
            }
            for (int step = 0; step < 200; ++step) {
                w.step();
                const std::size_t events = w.takeEvents().size();
                if (step == 0) firstEvents = events;
                peak = std::max(peak, std::size_t(mallinfo2().uordblks));
            }
        }
        peakMb = std::max(peakMb, double(peak - std::min(peak, before)) / (1 << 20));
    }
    state.counters["peak heap MB"] = benchmark::Counter(peakMb);
    state.counters["events of step 1"] = benchmark::Counter(double(firstEvents));
}
BENCHMARK(BM_PileAtOnePoint)->Arg(300)->Arg(1000)->Arg(2000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
