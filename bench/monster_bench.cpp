// Monsters: 20 of them patrolling and hunting 10 wandering players in a 100 m x 100 m level of
// 20 m rooms, one 60 Hz frame at a time, beside the same world and the same queries on bare
// Bullet and Detour, interleaved frame by frame.
//
// "Ours" is the whole engine frame: the monsters' sequences, their sensors' sweeps and polls, the
// sway traces and path plans they ask for, the navigation system stepping their agents, and the
// physics steps (their 60 sight, hearing and touch volumes moving through the walls and the
// players, the events those raise). "Bare" is, for the same frame, a bare Bullet world of the same
// floor, walls, players and volumes, the volumes and players moved to where ours has them and
// stepped as many times as ours stepped; one sphere sweep per visibility point inside a sight
// volume; one surface raycast per swaying monster (and the move along the surface when it is
// clear); a Detour corridor per walking monster, planned again (nearest polygon, findPath) when its
// destination changed and stepped as the walker steps (corners, move along the surface, surface
// height). What ours does beyond that (the scripts' own logic, hooks and events, the engine's frame)
// has no bare counterpart and is ours to pay.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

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
#include "bare_bullet.h"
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

// Counts the engine's fixed steps, so that the bare world steps as often.
struct StepCounter : EngineSystem {
    int64_t* steps;
    explicit StepCounter(int64_t* s) : steps(s) {}
    void fixedStep(float) override { ++*steps; }
};

// One query the monsters' frame issued, for the bare replay.
struct Sweep {
    Vec3 from, to;
};
struct Trace {
    Vec3 from, to;
};
// A monster's agent after the frame: walking or not, where to, and where it stands.
struct Walk {
    bool walking = false;
    Vec3 destination, position;
};
// A collider's pose after the frame.
struct Placed {
    Vec3 position;
    Quat rotation;
};
struct FrameQueries {
    std::vector<Sweep> sweeps;
    std::vector<Trace> traces;
    std::vector<Walk> walks;
    std::vector<Placed> volumes, players;
};

struct MonsterLevel {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine;
    int64_t steps = 0;  // fixed steps so far
    std::vector<SceneObject*> monsters, players;

    MonsterLevel() {
        registerPhysicsComponents(registry);
        registerNavigationComponents(registry);
        registerPlayerComponents(registry);
        registerPerceptionScripts(registry);
        registerMonsterScripts(registry);
        engine = std::make_unique<Engine>(EngineConfig{}, &registry);
        installPhysics(*engine);
        installNavigation(*engine);
        engine->addSystem(std::make_unique<StepCounter>(&steps));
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
    // player inside a sight volume, a sway trace per walking monster, each agent's walk; and where
    // the volumes and players stand.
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
            q.walks.push_back({agent->hasPath(), agent->destination(), at});
            for (const char* child : {"Eyes", "Ears", "Skin"}) {
                const auto& t = m->findChild(child)->transform();
                q.volumes.push_back({t.position(), t.rotation()});
            }
        }
        for (SceneObject* p : players) q.players.push_back({p->transform().position(), p->transform().rotation()});
        return q;
    }
};

MonsterLevel& level() {
    static MonsterLevel l;
    return l;
}

// The same world on bare Bullet: floor, walls (layer 8), the players' kinematic capsules and the
// monsters' volumes (sight and hearing boxes, touch spheres), with our pair filter and bounds
// refresh (bare_bullet.h). The volumes are kinematic, as ours makes a collider its object moves.
struct BareWorld {
    bench::BareBullet b;
    std::vector<btRigidBody*> volumes, players;
    std::vector<btVector3> volumeCentres;  // each volume's centre in its object's frame
    btSphereShape sphere{kMinHole};
    BareWorld() {
        constexpr int volume = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.add(std::make_unique<btBoxShape>(btVector3(50, 0.1f, 50)), btVector3(50, -0.1f, 50),
              btCollisionObject::CF_STATIC_OBJECT);
        for (const Wall& w : walls())
            b.add(std::make_unique<btBoxShape>(btVector3(w.size.x / 2, w.size.y / 2, w.size.z / 2)),
                  btVector3(w.centre.x, w.centre.y, w.centre.z), btCollisionObject::CF_STATIC_OBJECT, 1 << 8);
        for (int m = 0; m < kMonsters; ++m) {
            volumes.push_back(b.add(std::make_unique<btBoxShape>(btVector3(kEyeBox.x / 2, kEyeBox.y / 2, kEyeBox.z / 2)),
                                    btVector3(0, -50, 0), volume));
            volumeCentres.push_back(btVector3(0, 0, kEyeBox.z / 2));
            volumes.push_back(b.add(std::make_unique<btBoxShape>(btVector3(4, 1.5f, 3)), btVector3(0, -50, 0), volume));
            volumeCentres.push_back(btVector3(0, 0, 0));
            volumes.push_back(b.add(std::make_unique<btSphereShape>(0.3f), btVector3(0, -50, 0), volume));
            volumeCentres.push_back(btVector3(0, 0, 0));
        }
        for (int p = 0; p < kPlayers; ++p)
            players.push_back(b.add(std::make_unique<btCapsuleShape>(0.4f, 1.0f), btVector3(0, -50, 0),
                                    btCollisionObject::CF_KINEMATIC_OBJECT));
        b.settle();
    }
    static btTransform at(const Placed& p, const btVector3& centre) {
        const btQuaternion q(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w);
        return btTransform(q, btVector3(p.position.x, p.position.y, p.position.z) + quatRotate(q, centre));
    }
    // The frame's physics: the volumes and players moved where ours has them, then the steps.
    void step(const FrameQueries& q, int64_t steps) {
        for (size_t i = 0; i < volumes.size(); ++i) b.move(volumes[i], at(q.volumes[i], volumeCentres[i]));
        for (size_t i = 0; i < players.size(); ++i) b.move(players[i], at(q.players[i], btVector3(0, 0.9f, 0)));
        for (int64_t k = 0; k < steps; ++k) b.world.stepSimulation(kFixedStep, 0, kFixedStep);
    }
    bool sweep(const Sweep& s) {
        btTransform from(btQuaternion::getIdentity(), btVector3(s.from.x, s.from.y, s.from.z));
        btTransform to(btQuaternion::getIdentity(), btVector3(s.to.x, s.to.y, s.to.z));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        cb.m_collisionFilterMask = 1 << 8;
        b.world.convexSweepTest(&sphere, from, to, cb);
        return cb.hasHit();
    }
};

struct BareDetour {
    const NavMesh::Impl& m;
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(NavMesh::Impl::kMaxPathPolys);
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
    // A corridor per monster, planned again when the destination changed, stepped to where ours
    // stands after the frame: the walker's calls.
    struct Corridor {
        dtPathCorridor corridor;
        bool walking = false;
        Vec3 destination;
    };
    std::vector<Corridor> corridors = std::vector<Corridor>(kMonsters);
    int64_t plans = 0;
    void place(int index, Vec3 at) {
        Corridor& c = corridors[size_t(index)];
        c.corridor.init(NavMesh::Impl::kMaxPathPolys + 1);
        dtPolyRef ref = 0;
        float p[3];
        m.query->findNearestPoly(dt(at), snap, &m.filter, &ref, p);
        c.corridor.reset(ref, p);
    }
    void walk(int index, const Walk& w) {
        Corridor& c = corridors[size_t(index)];
        if (!w.walking) {
            c.walking = false;
            return;
        }
        if (!c.walking || !(w.destination == c.destination)) {
            dtPolyRef b = 0;
            float pb[3];
            m.query->findNearestPoly(dt(w.destination), snap, &m.filter, &b, pb);
            int n = 0;
            m.query->findPath(c.corridor.getFirstPoly(), b, c.corridor.getPos(), pb, &m.filter, polys.data(), &n,
                              NavMesh::Impl::kMaxPathPolys);
            c.corridor.setCorridor(pb, polys.data(), n);
            c.walking = true;
            c.destination = w.destination;
            ++plans;
        }
        float verts[4 * 3];
        unsigned char flags[4];
        dtPolyRef cp[4];
        benchmark::DoNotOptimize(c.corridor.findCorners(verts, flags, cp, 4, m.query.get(), &m.filter));
        c.corridor.movePosition(dt(w.position), m.query.get(), &m.filter);
        float closest[3];
        m.query->closestPointOnPoly(c.corridor.getFirstPoly(), c.corridor.getPos(), closest, nullptr);
        benchmark::DoNotOptimize(closest[1]);
    }
};

// Ours and bare in alternating blocks of one frame each, timed on their own, so that the shared
// machine's load falls on both alike. The bare block replays the frame just run; what it needs is
// read from the engine between the blocks, untimed.
void BM_MonsterPair_Frame(benchmark::State& state) {
    MonsterLevel& l = level();
    static BareWorld bare;
    BareDetour detour(*NavigationSystem::current()->mesh());
    for (int m = 0; m < kMonsters; ++m) detour.place(m, l.monsters[size_t(m)]->transform().position());
    double ours = 0, bareTime = 0;
    size_t sweeps = 0, traces = 0, chases = 0;
    int64_t frames = 0, steps = 0;
    const int64_t plansBefore = detour.plans;
    for (auto _ : state) {
        l.movePlayers();
        const int64_t stepsBefore = l.steps;
        const auto t0 = Clock::now();
        l.engine->step();
        ours += std::chrono::duration<double>(Clock::now() - t0).count();

        const FrameQueries q = l.queries();
        const int64_t frameSteps = l.steps - stepsBefore;
        const auto t1 = Clock::now();
        bare.step(q, frameSteps);
        for (const Sweep& s : q.sweeps) benchmark::DoNotOptimize(bare.sweep(s));
        for (const Trace& t : q.traces) detour.trace(t);
        for (size_t m = 0; m < q.walks.size(); ++m) detour.walk(int(m), q.walks[m]);
        bareTime += std::chrono::duration<double>(Clock::now() - t1).count();
        sweeps += q.sweeps.size();
        traces += q.traces.size();
        steps += frameSteps;
        ++frames;
    }
    for (SceneObject* m : l.monsters) chases += m->getComponent<NavAgent>()->speed > 1.5f + 1e-3f;
    const double n = double(std::max<int64_t>(frames, 1));
    state.counters["ours_ns"] = ours / n * 1e9;
    state.counters["bare_ns"] = bareTime / n * 1e9;
    state.counters["ratio"] = bareTime > 0 ? ours / bareTime : 0;
    state.counters["sweeps"] = double(sweeps) / n;
    state.counters["traces"] = double(traces) / n;
    state.counters["plans"] = double(detour.plans - plansBefore) / n;
    state.counters["steps"] = double(steps) / n;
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
