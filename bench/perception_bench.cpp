// VisualSensor: one sweep over 10 providers with 3 visibility points each, in a world of 500
// boxes on the blocking layer, beside the same 30 sphere sweeps issued on a bare Bullet world
// holding the same boxes and providers (the floor the sensor cannot beat), interleaved in one run.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <gloam/engine.h>
#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "PerceptionScripts.h"
#include "bare_bullet.h"
#include "pair_bench.h"
#include "VisualSensor.h"
#include "VisualSensorDataProvider.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace gloam;

constexpr int kBoxes = 500;
constexpr int kProviders = 10;
const Vec3 kEye{25, 1.5f, 25};
const Vec3 kPoints[3] = {{0, 1.6f, 0}, {0, 0.9f, 0}, {0.3f, 0.2f, 0}};
constexpr float kMinHole = 0.3f;

struct Layout {
    std::vector<Vec3> boxes, providers;
    Layout() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(0, 50), y(0, 3), z(0, 50), a(-1, 1);
        for (int i = 0; i < kBoxes; ++i) boxes.push_back({x(rng), y(rng), z(rng)});
        for (int i = 0; i < kProviders; ++i) providers.push_back(kEye + Vec3{a(rng) * 12, -1.5f, a(rng) * 12});
    }
};
const Layout& layout() {
    static Layout l;
    return l;
}

std::string vec(Vec3 v) { return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + "]"; }

struct SensorScene {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine;
    Sensors::VisualSensor* sensor = nullptr;

    SensorScene() {
        registerPhysicsComponents(registry);
        registerPerceptionScripts(registry);
        engine = std::make_unique<Engine>(EngineConfig{}, &registry);
        installPhysics(*engine);
        std::string json = R"({"objects": [{"name": "Eye", "position": )" + vec(kEye) + R"(, "components": [
            {"type": "Collider", "size": [40, 10, 40], "isTrigger": true},
            {"type": "Sensors.VisualSensor", "visibilityBlockers": [8], "minHole": )" + std::to_string(kMinHole) + "}]}";
        std::string points = "[" + vec(kPoints[0]) + ", " + vec(kPoints[1]) + ", " + vec(kPoints[2]) + "]";
        for (int i = 0; i < kProviders; ++i)
            json += R"(, {"name": "P)" + std::to_string(i) + R"(", "position": )" + vec(layout().providers[i]) +
                    R"(, "components": [{"type": "Collider", "shape": "capsule", "radius": 0.3},
                       {"type": "Rigidbody", "isKinematic": true},
                       {"type": "Sensors.VisualSensorDataProvider", "visibilityPoints": )" + points + "}]}";
        for (int i = 0; i < kBoxes; ++i)
            json += R"(, {"name": "B)" + std::to_string(i) + R"(", "layer": 8, "position": )" + vec(layout().boxes[i]) +
                    R"(, "components": [{"type": "Collider"}]})";
        json += "]}";
        engine->loadSceneFromString(json, "bench");
        for (int i = 0; i < 6; ++i) engine->step();  // the providers enter the volume
        sensor = engine->find("Eye")->getComponent<Sensors::VisualSensor>().get();
    }
};

// The bare side: the same boxes and providers in a bare Bullet world, and the sweeps from the
// sensor to every visibility point, filtered to the blocking layer with Bullet's own bits.
struct BareSensorWorld {
    bench::BareBullet b;
    btSphereShape sphere{kMinHole};
    std::vector<btVector3> targets;
    int blocked = 0;
    const btVector3 from{kEye.x, kEye.y, kEye.z};
    BareSensorWorld() {
        // The sensor's volume, boxes on the blocking layer 8, providers (kinematic capsules) on layer 0.
        b.add(std::make_unique<btBoxShape>(btVector3(20, 5, 20)), from,
              btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        for (Vec3 p : layout().boxes)
            b.add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), btVector3(p.x, p.y, p.z),
                  btCollisionObject::CF_STATIC_OBJECT, 1 << 8);
        for (Vec3 p : layout().providers)
            b.add(std::make_unique<btCapsuleShape>(0.3f, 1.4f), btVector3(p.x, p.y, p.z),
                  btCollisionObject::CF_KINEMATIC_OBJECT, 1);
        b.settle();
        for (Vec3 p : layout().providers)
            for (Vec3 q : kPoints) targets.push_back(btVector3(p.x + q.x, p.y + q.y, p.z + q.z));
    }
    void sweep() {
        blocked = 0;
        for (const btVector3& to : targets) {
            btCollisionWorld::ClosestConvexResultCallback cb(from, to);
            cb.m_collisionFilterGroup = -1;
            cb.m_collisionFilterMask = 1 << 8;
            b.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), cb);
            blocked += cb.hasHit();
        }
        benchmark::DoNotOptimize(blocked);
    }
};

void BM_VisualSensorSweepPair(benchmark::State& state) {
    SensorScene s;
    BareSensorWorld bare;
    bench::pairBench(state, [&] { s.sensor->Sweep(); }, [&] { bare.sweep(); }, 4);
    state.counters["seen"] = s.sensor->VisibleCount();
    state.counters["bare blocked"] = bare.blocked;
    state.counters["sweeps"] = kProviders * 3;
}
BENCHMARK(BM_VisualSensorSweepPair)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The physics system's own share of a step: a level of N static colliders (never moved: 0, 1,000
// or 4,000), 20 falling bodies and 20 kinematic colliders moved by their transforms, one 0.02 s
// frame each. Only touched colliders are synced, so N should hardly matter.
void BM_PhysicsSystemFrame(benchmark::State& state) {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    registerPhysicsComponents(registry);
    EngineConfig config;
    config.frameTime = 0.02f;
    Engine engine(config, &registry);
    installPhysics(engine);
    std::string json = R"({"objects": [{"name": "Ground", "position": [50, -0.5, 50], "components": [{"type": "Collider", "size": [200, 1, 200]}]})";
    for (int i = 0; i < int(state.range(0)); ++i)
        json += R"(, {"name": "S)" + std::to_string(i) + R"(", "position": )" +
                vec({float(i % 40) * 2.5f, 0.5f, float(i / 40) * 4.0f}) + R"(, "components": [{"type": "Collider"}]})";
    for (int i = 0; i < 20; ++i)
        json += R"(, {"name": "D)" + std::to_string(i) + R"(", "position": )" + vec({float(i) * 5 + 1, 5, 1.5f}) +
                R"(, "components": [{"type": "Collider", "shape": "sphere", "radius": 0.3}, {"type": "Rigidbody"}]})";
    for (int i = 0; i < 20; ++i)
        json += R"(, {"name": "K)" + std::to_string(i) + R"(", "position": )" + vec({float(i) * 5, 1, 2}) +
                R"(, "components": [{"type": "Collider", "shape": "sphere", "radius": 0.3}]})";
    json += "]}";
    engine.loadSceneFromString(json, "bench");
    std::vector<SceneObject*> movers;
    for (int i = 0; i < 20; ++i) movers.push_back(engine.find("K" + std::to_string(i)).get());
    long n = 0;
    for (auto _ : state) {
        ++n;
        for (int i = 0; i < 20; ++i)
            movers[i]->transform().setPosition({float(i) * 5 + std::fmod(float(n) * 0.05f, 4.0f), 1, 2});
        engine.step();
    }
}
BENCHMARK(BM_PhysicsSystemFrame)->Arg(0)->Arg(1000)->Arg(4000)->ArgName("static")->Unit(benchmark::kMicrosecond);

}  // namespace
