// Monsters: 20 of them patrolling and hunting 10 wandering players in a 100 m x 100 m level of
// 20 m rooms, one 60 Hz frame at a time, beside the bare sphere sweeps (Bullet) and Detour calls
// those frames make.
//
// "Ours" is the frame minus the physics steps and the navigation system's agent stepping, timed
// by stopwatch systems around them: what is left is the monsters' own work (their sequences, the
// sway traces and path plans they ask for, their sensors' sweeps and polls) and the engine's
// running of it. "Bare" replays, for the same frames, the sweeps and the Detour calls that work
// issued, straight on Bullet and Detour: one sphere sweep per visibility point inside a sight
// volume, one surface raycast per swaying monster (and the move along the surface when it is
// clear), one path plan per chasing monster.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <DetourNavMeshQuery.h>

#include <gloam/character_controller.h>
#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/nav_agent.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "MonsterAI.h"
#include "MonsterScripts.h"
#include "PerceptionScripts.h"
#include "VisualSensor.h"
#include "detour_mesh.h"

#include <fmt/format.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace gloam;
using Clock = std::chrono::steady_clock;

constexpr int kMonsters = 20, kPlayers = 10;
constexpr float kEyeHeight = 1.6f, kMinHole = 0.3f;
const Vec3 kEyeBox{12, 4, 16};  // the sight volume, ahead of the eyes

struct Wall {
    Vec3 centre, size;
};

// Walls every 20 m with a 3 m doorway in each 20 m piece.
std::vector<Wall> walls() {
    std::vector<Wall> w;
    for (int i = 1; i < 5; ++i) {
        const float c = i * 20.0f;
        for (int j = 0; j < 5; ++j) {
            const float lo = j * 20.0f, door = lo + 8.0f + float((i * 3 + j * 5) % 5);
            w.push_back({{c, 1.5f, (lo + door) / 2}, {0.4f, 3, door - lo}});
            w.push_back({{c, 1.5f, (door + 3 + lo + 20) / 2}, {0.4f, 3, lo + 20 - door - 3}});
            w.push_back({{(lo + door) / 2, 1.5f, c}, {door - lo, 3, 0.4f}});
            w.push_back({{(door + 3 + lo + 20) / 2, 1.5f, c}, {lo + 20 - door - 3, 3, 0.4f}});
        }
    }
    return w;
}

Vec3 playerAt(int i, double t) {
    const float cx = 10 + 20.0f * float(i % 5), cz = 10 + 40.0f * float(i / 5) + 10;
    const float a = float(t) * 0.25f + float(i);
    return {cx + 6 * std::cos(a), 0, cz + 6 * std::sin(a)};
}

std::string vec(Vec3 v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

std::string levelJson() {
    std::string objects = R"({"name": "Floor", "position": [50, -0.1, 50], "components": [
        {"type": "Collider", "size": [100, 0.2, 100]}, {"type": "NavMeshSource"}]})";
    int n = 0;
    for (const Wall& w : walls())
        objects += fmt::format(R"(, {{"name": "Wall{}", "layer": 8, "position": {}, "components": [
            {{"type": "Collider", "size": {}}}, {{"type": "NavMeshSource", "surface": "obstacle"}}]}})",
                               n++, vec(w.centre), vec(w.size));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            objects += fmt::format(R"(, {{"name": "WP{}_{}", "position": [{}, 0, {}], "components": [{{"type": "AI.Waypoint"}}]}})",
                                   i, j, 10 + 20 * i, 10 + 20 * j);
    for (int m = 0; m < kMonsters; ++m)
        objects += fmt::format(R"(, {{"name": "Monster{}", "position": [{}, 0, {}], "components": [
            {{"type": "NavAgent", "speed": 1.5, "angularSpeed": 360}},
            {{"type": "Decorations.Destructable"}}, {{"type": "Sensors.DamageSensor"}},
            {{"type": "AI.MonsterAI", "minPatroolDelay": 0.5, "maxPatroolDelay": 2, "damage": 1}}],
          "children": [
            {{"name": "Eyes", "position": [0, {}, 0], "components": [
              {{"type": "Collider", "size": {}, "center": [0, 0, {}], "isTrigger": true}},
              {{"type": "Sensors.VisualSensor", "visibilityBlockers": [8], "minHole": {}}}]}},
            {{"name": "Ears", "position": [0, 1, -3.5], "components": [
              {{"type": "Collider", "size": [8, 3, 6], "isTrigger": true}}, {{"type": "Sensors.AudioSensor"}}]}},
            {{"name": "Skin", "position": [0, 1, 0], "components": [
              {{"type": "Collider", "shape": "sphere", "radius": 0.3, "isTrigger": true}}, {{"type": "Sensors.TouchSensor"}}]}}]}})",
                               m, 5 + 20 * (m % 5) + 3, 5 + 25 * (m / 5) + 2, kEyeHeight, vec(kEyeBox), kEyeBox.z / 2,
                               kMinHole);
    for (int p = 0; p < kPlayers; ++p)
        objects += fmt::format(R"(, {{"name": "Player{}", "position": {}, "components": [
            {{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}},
            {{"type": "Rigidbody", "isKinematic": true}}, {{"type": "CharacterController"}},
            {{"type": "PlayerDamageReceiver", "health": 1000000}},
            {{"type": "Sensors.VisualSensorDataProvider", "visibilityPoints": [[0, 1.6, 0]]}},
            {{"type": "Sensors.PlayerAudioSensorDataProvider"}}, {{"type": "Sensors.TouchSensorDataProvider"}}]}})",
                               p, vec(playerAt(p, 0)));
    return R"({"objects": [)" + objects + "]}";
}

// Times what runs between the fixed steps / updates of the systems installed between a pair.
struct Stopwatch : EngineSystem {
    Clock::time_point* mark;
    double* total;
    bool start;
    Stopwatch(Clock::time_point* m, double* t, bool s) : mark(m), total(t), start(s) {}
    void tick() {
        if (start) *mark = Clock::now();
        else *total += std::chrono::duration<double>(Clock::now() - *mark).count();
    }
    void fixedStep(float) override { tick(); }
    void update(float) override { tick(); }
};

// One query the monsters' frame issued, for the bare replay.
struct Sweep {
    Vec3 from, to;
};
struct Trace {
    Vec3 from, to;
};
struct Plan {
    Vec3 from, to;
};
struct FrameQueries {
    std::vector<Sweep> sweeps;
    std::vector<Trace> traces;
    std::vector<Plan> plans;
};

struct MonsterLevel {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine;
    Clock::time_point mark;
    double engineSystems = 0;  // seconds spent in physics steps and agent stepping
    std::vector<SceneObject*> monsters, players;

    MonsterLevel() {
        registerPhysicsComponents(registry);
        registerNavigationComponents(registry);
        registerPlayerComponents(registry);
        registerPerceptionScripts(registry);
        registerMonsterScripts(registry);
        engine = std::make_unique<Engine>(EngineConfig{}, &registry);
        engine->addSystem(std::make_unique<Stopwatch>(&mark, &engineSystems, true));
        installPhysics(*engine);
        installNavigation(*engine);
        engine->addSystem(std::make_unique<Stopwatch>(&mark, &engineSystems, false));
        if (!engine->loadSceneFromString(levelJson(), "monster-bench")) std::abort();
        for (int m = 0; m < kMonsters; ++m) monsters.push_back(engine->find(fmt::format("Monster{}", m)).get());
        for (int p = 0; p < kPlayers; ++p) players.push_back(engine->find(fmt::format("Player{}", p)).get());
        for (int i = 0; i < 600; ++i) frame();  // ten seconds in: patrols under way, hunts begun
    }

    void movePlayers() {
        const double t = engine->clock().time() + engine->config().frameTime;
        for (int p = 0; p < kPlayers; ++p) {
            const Vec3 at = playerAt(p, t), before = players[p]->transform().position();
            players[p]->transform().setPosition(at);
            players[p]->getComponent<CharacterController>()->setVelocity((at - before) / engine->config().frameTime);
        }
    }
    void frame() {
        movePlayers();
        engine->step();
    }

    // The queries the frame just run issued, read from the monsters' state after it: a sweep per
    // player inside a sight volume, a sway trace per walking monster, a path plan per chase.
    FrameQueries queries() const {
        FrameQueries q;
        for (SceneObject* m : monsters) {
            SceneObject* eyes = m->findChild("Eyes");
            const Vec3 eye = eyes->transform().position();
            for (SceneObject* p : players) {
                const Vec3 local = eyes->transform().inverseTransformPoint(p->transform().position() + Vec3{0, 0.9f, 0});
                const float margin = 0.4f;
                if (std::fabs(local.x) <= kEyeBox.x / 2 + margin && std::fabs(local.y) <= kEyeBox.y / 2 + 0.9f + margin &&
                    local.z >= -margin && local.z <= kEyeBox.z + margin)
                    q.sweeps.push_back({eye, p->transform().position() + Vec3{0, 1.6f, 0}});
            }
            auto agent = m->getComponent<NavAgent>();
            const Vec3 at = m->transform().position();
            if (agent->hasPath() && agent->velocity().lengthSquared() > 0) {
                const Vec3 side = cross(Vec3::up(), agent->velocity()).normalized() * 0.02f;
                q.traces.push_back({at + side, agent->nextPosition()});
            }
            if (agent->speed > 1.5f + 1e-3f && agent->hasPath()) q.plans.push_back({at, agent->destination()});
        }
        return q;
    }
};

MonsterLevel& level() {
    static MonsterLevel l;
    return l;
}

// The same walls on a bare Bullet world, for the bare sweeps.
struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    btSphereShape sphere{kMinHole};
    BareWorld() {
        for (const Wall& w : walls()) {
            auto s = std::make_unique<btBoxShape>(btVector3(w.size.x / 2, w.size.y / 2, w.size.z / 2));
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(s.get());
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(w.centre.x, w.centre.y, w.centre.z)));
            world.addCollisionObject(o.get(), 1 << 8, -1);
            shapes.push_back(std::move(s));
            objects.push_back(std::move(o));
        }
        world.updateAabbs();
    }
    bool sweep(const Sweep& s) {
        btTransform from(btQuaternion::getIdentity(), btVector3(s.from.x, s.from.y, s.from.z));
        btTransform to(btQuaternion::getIdentity(), btVector3(s.to.x, s.to.y, s.to.z));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        cb.m_collisionFilterMask = 1 << 8;
        world.convexSweepTest(&sphere, from, to, cb);
        return cb.hasHit();
    }
};

struct BareDetour {
    const NavMesh::Impl& m;
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(NavMesh::Impl::kMaxPathPolys);
    std::vector<float> corners = std::vector<float>(256 * 3);
    explicit BareDetour(const NavMesh& mesh) : m(mesh.impl()) {}
    float snap[3] = {1, 2, 1};
    void trace(const Trace& t) {
        dtPolyRef start = 0;
        float p[3], hit = 0, normal[3];
        m.query->findNearestPoly(dt(t.from), snap, &m.filter, &start, p);
        int n = 0;
        m.query->raycast(start, p, dt(t.to), &m.filter, &hit, normal, polys.data(), &n, 8);
        benchmark::DoNotOptimize(hit);
        if (hit == FLT_MAX) {
            // The sway is applied: the agent moves along the surface by the offset.
            float result[3];
            int visited = 0;
            m.query->moveAlongSurface(start, p, dt(t.from), &m.filter, result, polys.data(), &visited, 16);
            benchmark::DoNotOptimize(result[0]);
        }
    }
    void plan(const Plan& q) {
        dtPolyRef a = 0, b = 0;
        float pa[3], pb[3];
        m.query->findNearestPoly(dt(q.from), snap, &m.filter, &a, pa);
        m.query->findNearestPoly(dt(q.to), snap, &m.filter, &b, pb);
        int n = 0, nc = 0;
        m.query->findPath(a, b, pa, pb, &m.filter, polys.data(), &n, NavMesh::Impl::kMaxPathPolys);
        m.query->findStraightPath(pa, pb, polys.data(), n, corners.data(), nullptr, nullptr, &nc, 256);
        benchmark::DoNotOptimize(nc);
    }
};

// Ours and bare in alternating blocks of one frame each, timed on their own, so that the shared
// machine's load falls on both alike. The bare block replays the queries of the frame just run.
void BM_MonsterPair_Frame(benchmark::State& state) {
    MonsterLevel& l = level();
    static BareWorld bare;
    BareDetour detour(*NavigationSystem::current()->mesh());
    double ours = 0, bareTime = 0;
    size_t sweeps = 0, traces = 0, plans = 0, chases = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        l.movePlayers();
        const double systemsBefore = l.engineSystems;
        const auto t0 = Clock::now();
        l.engine->step();
        const double frame = std::chrono::duration<double>(Clock::now() - t0).count();
        ours += frame - (l.engineSystems - systemsBefore);

        const FrameQueries q = l.queries();
        const auto t1 = Clock::now();
        for (const Sweep& s : q.sweeps) benchmark::DoNotOptimize(bare.sweep(s));
        for (const Trace& t : q.traces) detour.trace(t);
        for (const Plan& p : q.plans) detour.plan(p);
        bareTime += std::chrono::duration<double>(Clock::now() - t1).count();
        sweeps += q.sweeps.size();
        traces += q.traces.size();
        plans += q.plans.size();
        ++frames;
    }
    for (SceneObject* m : l.monsters) chases += m->getComponent<NavAgent>()->speed > 1.5f + 1e-3f;
    const double n = double(std::max<int64_t>(frames, 1));
    state.counters["ours_us"] = ours / n * 1e6;
    state.counters["bare_us"] = bareTime / n * 1e6;
    state.counters["ratio"] = bareTime > 0 ? ours / bareTime : 0;
    state.counters["sweeps"] = double(sweeps) / n;
    state.counters["traces"] = double(traces) / n;
    state.counters["plans"] = double(plans) / n;
    state.counters["hunting_at_end"] = double(chases);
}
BENCHMARK(BM_MonsterPair_Frame)->Unit(benchmark::kMicrosecond)->Iterations(1200);

// The whole frame as the program runs it (physics steps and agents included), for scale.
void BM_Monsters20_WholeFrame(benchmark::State& state) {
    MonsterLevel& l = level();
    for (auto _ : state) l.frame();
}
BENCHMARK(BM_Monsters20_WholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
