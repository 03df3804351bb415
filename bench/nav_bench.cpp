// Navigation: our layer beside the bare Detour calls it makes, on a 100 m x 100 m
// level of rooms, doorways and crates. Every comparison is a pair interleaved in one run
// (pair_bench.h): separate runs of the two sides wander too far to be divided.

#include <gloam/nav_walker.h>
#include <gloam/navigation.h>

#include "../tests/host/nav_levels.h"
#include "detour_mesh.h"

#include <DetourPathCorridor.h>
#include <benchmark/benchmark.h>

#include "pair_bench.h"
#include "shipped_nav_level.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using namespace gloam;

const std::shared_ptr<NavMesh>& bigLevel() {
    static std::shared_ptr<NavMesh> mesh = testing::buildOrDie(testing::bigLevelGeometry());
    return mesh;
}

constexpr Vec3 kFrom{1.5f, 0, 1.5f};
constexpr Vec3 kTo{98.5f, 0, 97.5f};

// A 6 m trace inside a room (reaches its end) and one into a wall (meets an edge).
constexpr Vec3 kTraceFrom{41.5f, 0, 45};
constexpr Vec3 kTraceOpen{47.5f, 0, 48.5f};
constexpr Vec3 kTraceWall{41.5f, 0, 55};

// Bare: the start polygon, the raycast, and the surface height where it stopped.
void bareTrace(const NavMesh::Impl& m, const float* snap, std::vector<dtPolyRef>& path, Vec3 to) {
    dtPolyRef a = 0;
    float pa[3];
    bool over = false;
    m.query->findNearestPoly(&kTraceFrom.x, snap, &m.filter, &a, pa, &over);
    dtRaycastHit hit{};
    hit.path = path.data();
    hit.maxPath = NavMesh::Impl::kMaxPathPolys;
    m.query->raycast(a, pa, &to.x, &m.filter, 0, &hit);
    float end[3] = {to.x, pa[1], to.z};
    if (hit.t != FLT_MAX)
        for (int k : {0, 2}) end[k] = pa[k] + (end[k] - pa[k]) * hit.t;
    float closest[3];
    m.query->closestPointOnPoly(hit.pathCount ? path[hit.pathCount - 1] : a, end, closest, nullptr);
    benchmark::DoNotOptimize(closest);
}

// 50 agents walking: each iteration is one 60 Hz frame of all 50. Each walks to and
// fro between the middle of its room and a room 3 rooms further on, replanning on arrival.
Vec3 homeOf(int i) { return {5 + 10.0f * (i % 10), 0, 5 + 10.0f * (i / 10 % 5) + 1.5f}; }
Vec3 awayOf(int i) { return {5 + 10.0f * ((i + 3) % 10), 0, 55 + 10.0f * (i / 10 % 5) + 1.5f}; }

struct Walkers50 {
    std::shared_ptr<NavMesh> mesh = bigLevel();
    std::vector<NavWalker> walkers;
    std::vector<bool> out = std::vector<bool>(50, true);
    Walkers50() {
        for (int i = 0; i < 50; ++i) {
            walkers.emplace_back(mesh, homeOf(i));
            walkers.back().speed = 3.5f;
            walkers.back().setDestination(awayOf(i));
        }
    }
    void frame() {
        for (int i = 0; i < 50; ++i) {
            NavWalker& w = walkers[static_cast<size_t>(i)];
            if (!w.hasPath()) {
                out[static_cast<size_t>(i)] = !out[static_cast<size_t>(i)];
                w.setDestination(out[static_cast<size_t>(i)] ? awayOf(i) : homeOf(i));
            }
            w.step(1.0f / 60);
        }
    }
};

// 50 chasers, each re-setting its destination every frame to a target that circles 6 m
// ahead of it in its own room (the monster's chase: one destination update per frame).
void BM_NavWalkers50_Chasing(benchmark::State& state) {
    auto mesh = bigLevel();
    std::vector<NavWalker> walkers;
    for (int i = 0; i < 50; ++i) {
        walkers.emplace_back(mesh, homeOf(i));
        walkers.back().speed = 5.5f;
        walkers.back().stoppingDistance = 2.5f;
    }
    int frame = 0;
    for (auto _ : state) {
        float a = static_cast<float>(frame++) / 60.0f;
        for (int i = 0; i < 50; ++i) {
            NavWalker& w = walkers[static_cast<size_t>(i)];
            Vec3 c = homeOf(i);
            w.setDestination({c.x + 2.5f * std::cos(a), 0, c.z - 1.0f + 2.5f * std::sin(a)});
            w.step(1.0f / 60);
        }
    }
}
BENCHMARK(BM_NavWalkers50_Chasing);

// Bare: a path corridor per agent, stepped with the calls the walker makes (corners,
// move along the surface, surface height), replanned with findPath on arrival. It asks for 8
// corners a step, as the walker did before it asked for 3 first, or for `corners`.
struct BareWalkers50 {
    const NavMesh::Impl& m = bigLevel()->impl();
    int corners = 8;
    struct Agent {
        dtPathCorridor corridor;
        bool moving = false;
        bool out = true;
    };
    std::vector<Agent> agents = std::vector<Agent>(50);
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(NavMesh::Impl::kMaxPathPolys);

    void plan(Agent& a, Vec3 to) {
        const float snap[3] = {m.settings.snapDistance, m.settings.agentHeight, m.settings.snapDistance};
        dtPolyRef b = 0;
        float pb[3];
        m.query->findNearestPoly(&to.x, snap, &m.filter, &b, pb);
        int n = 0;
        m.query->findPath(a.corridor.getFirstPoly(), b, a.corridor.getPos(), pb, &m.filter, polys.data(), &n,
                          NavMesh::Impl::kMaxPathPolys);
        a.corridor.setCorridor(pb, polys.data(), n);
        a.moving = true;
    }
    BareWalkers50() {
        const float snap[3] = {m.settings.snapDistance, m.settings.agentHeight, m.settings.snapDistance};
        for (int i = 0; i < 50; ++i) {
            Agent& a = agents[static_cast<size_t>(i)];
            a.corridor.init(NavMesh::Impl::kMaxPathPolys + 1);
            Vec3 home = homeOf(i);
            dtPolyRef ref = 0;
            float p[3];
            m.query->findNearestPoly(&home.x, snap, &m.filter, &ref, p);
            a.corridor.reset(ref, p);
            plan(a, awayOf(i));
        }
    }
    void frame() {
        const float dtime = 1.0f / 60, speed = 3.5f;
        for (int i = 0; i < 50; ++i) {
            Agent& a = agents[static_cast<size_t>(i)];
            if (!a.moving) {
                a.out = !a.out;
                plan(a, a.out ? awayOf(i) : homeOf(i));
            }
            float verts[8 * 3];
            unsigned char flags[8];
            dtPolyRef cp[8];
            int n = a.corridor.findCorners(verts, flags, cp, corners, m.query.get(), &m.filter);
            if (n == 0) {
                a.moving = false;
                continue;
            }
            const float* pos = a.corridor.getPos();
            float dx = verts[0] - pos[0], dz = verts[2] - pos[2];
            float len = std::sqrt(dx * dx + dz * dz);
            float d = std::min(speed * dtime, len);
            float k = len > 0 ? d / len : 0;
            float target[3] = {pos[0] + dx * k, verts[1], pos[2] + dz * k};
            a.corridor.movePosition(target, m.query.get(), &m.filter);
            float closest[3];
            m.query->closestPointOnPoly(a.corridor.getFirstPoly(), a.corridor.getPos(), closest, nullptr);
            if ((flags[n - 1] & DT_STRAIGHTPATH_END) && n == 1 && d >= len) a.moving = false;
            benchmark::DoNotOptimize(closest);
        }
    }
};

void BM_NavBuild_BigLevel(benchmark::State& state) {
    NavGeometry g = testing::bigLevelGeometry();
    NavBuildSettings s;
    s.partition = static_cast<NavPartition>(state.range(0));
    int polys = 0;
    for (auto _ : state) {
        auto mesh = NavMesh::build(g, s);
        polys = mesh ? mesh->polygonCount() : -1;
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = static_cast<double>(g.triangles.size());
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_NavBuild_BigLevel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NavPair_Path(benchmark::State& state) {
    const NavMesh& mesh = *bigLevel();
    const NavMesh::Impl& m = mesh.impl();
    const float snap[3] = {m.settings.snapDistance, m.settings.agentHeight, m.settings.snapDistance};
    std::vector<dtPolyRef> polys(NavMesh::Impl::kMaxPathPolys);
    std::vector<float> corners(256 * 3);
    bench::pairBench(
        state, [&] { benchmark::DoNotOptimize(mesh.findPath(kFrom, kTo).corners.size()); },
        [&] {
            dtPolyRef a = 0, b = 0;
            float pa[3], pb[3];
            m.query->findNearestPoly(&kFrom.x, snap, &m.filter, &a, pa);
            m.query->findNearestPoly(&kTo.x, snap, &m.filter, &b, pb);  // on the mesh: the small search finds it
            int n = 0;
            m.query->findPath(a, b, pa, pb, &m.filter, polys.data(), &n, NavMesh::Impl::kMaxPathPolys);
            int nc = 0;
            m.query->findStraightPath(pa, pb, polys.data(), n, corners.data(), nullptr, nullptr, &nc, 256);
            benchmark::DoNotOptimize(nc);
        });
}
BENCHMARK(BM_NavPair_Path);

void BM_NavPair_Trace(benchmark::State& state) {
    const NavMesh& mesh = *bigLevel();
    const NavMesh::Impl& m = mesh.impl();
    Vec3 to = state.range(0) ? kTraceWall : kTraceOpen;
    const float snap[3] = {m.settings.snapDistance, m.settings.agentHeight, m.settings.snapDistance};
    std::vector<dtPolyRef> path(NavMesh::Impl::kMaxPathPolys);
    bench::pairBench(
        state, [&] { benchmark::DoNotOptimize(mesh.trace(kTraceFrom, to)); },
        [&] { bareTrace(m, snap, path, to); });
}
BENCHMARK(BM_NavPair_Trace)->Arg(0)->Arg(1);

// The argument: the corners the bare side asks for a step.
void BM_NavPair_Walkers50(benchmark::State& state) {
    Walkers50 ours;
    BareWalkers50 bare;
    bare.corners = int(state.range(0));
    bench::pairBench(state, [&] { ours.frame(); }, [&] { bare.frame(); });
}
BENCHMARK(BM_NavPair_Walkers50)->Arg(8)->Arg(3);

// A room of 20 m x 20 m with one wall across it: the size of a test level.
void BM_NavBuild_Room(benchmark::State& state) {
    NavGeometry g;
    testing::addSlab(g, 0, 0, 20, 20);
    testing::addBlock(g, 3, 9.8f, 17, 10.2f);
    for (auto _ : state) {
        auto mesh = NavMesh::build(g);
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = static_cast<double>(g.triangles.size());
}
BENCHMARK(BM_NavBuild_Room)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------
// The same 50 agents as NavAgent components in a running engine: one frame of the engine
// (their scripts' Tick, the navigation system's update moving their objects).

#include <gloam/engine.h>
#include <gloam/navigation_system.h>

namespace {

struct Pacer : gloam::ScriptComponent {
    gloam::Vec3 home, away;
    bool out = true;
    void Tick() {
        auto agent = getComponent<gloam::NavAgent>();
        if (agent->hasPath()) return;
        out = !out;
        agent->setDestination(out ? away : home);
    }
};

// The level as two mesh colliders: its walkable triangles and its obstacle triangles.
void addLevelObjects(gloam::Engine& e) {
    using namespace gloam;
    NavGeometry g = testing::bigLevelGeometry();
    for (NavSurface surface : {NavSurface::Walkable, NavSurface::Obstacle}) {
        SceneObject& o = e.createObject(surface == NavSurface::Walkable ? "Floor" : "Walls");
        Collider& c = o.addComponent<Collider>();
        c.shape = ColliderShape::Mesh;
        c.vertices = g.vertices;
        std::vector<int>& triangles = c.triangles.edit();
        for (auto& t : g.triangles)
            if (t.surface == surface) triangles.insert(triangles.end(), {t.a, t.b, t.c});
        o.addComponent<NavMeshSource>().surface = surface;
    }
}

struct EngineAgents50 {
    gloam::Engine e;
    EngineAgents50() {
        using namespace gloam;
        NavigationSystem& nav = installNavigation(e);
        addLevelObjects(e);
        nav.rebuild();
        for (int i = 0; i < 50; ++i) {
            SceneObject& o = e.createObject("Walker");
            o.transform().setPosition(homeOf(i));
            NavAgent& a = o.addComponent<NavAgent>();
            a.speed = 3.5f;
            Pacer& p = o.addComponent<Pacer>();
            p.home = homeOf(i);
            p.away = awayOf(i);
            a.setDestination(p.away);
        }
    }
};

// The engine frame with 50 NavAgents (and the 50 scripts that give them destinations) beside
// 50 bare Detour corridors on the same walks (the calls the agents' walkers make), in lockstep.
// The argument: the corners the bare side asks for a step.
void BM_NavPair_EngineAgents50(benchmark::State& state) {
    EngineAgents50 agents;
    BareWalkers50 bare;
    bare.corners = int(state.range(0));
    bench::pairBench(state, [&] { agents.e.step(); }, [&] { bare.frame(); });
}
BENCHMARK(BM_NavPair_EngineAgents50)->Arg(8)->Arg(3);

}  // namespace

// ---------------------------------------------------------------------------
// The shipped level's navigation mesh: Level1d loaded with the host and navigation components
// (the game's scripts are not needed for its geometry), with its includes read from the scenes
// folder, then the mesh built again and again.


namespace {

void BM_NavBuild_ShippedLevel(benchmark::State& state) {
    bench::ShippedNavLevel level;
    gloam::NavigationSystem& nav = level.nav;
    for (auto _ : state) benchmark::DoNotOptimize(nav.rebuild());
    state.counters["triangles"] = static_cast<double>(nav.geometry().triangles.size());
    state.counters["polygons"] = nav.mesh() ? nav.mesh()->polygonCount() : 0;
}
BENCHMARK(BM_NavBuild_ShippedLevel)->Unit(benchmark::kMillisecond);

// The same mesh from its bake (NavMesh::load) beside the build it replaces (NavMesh::build), the
// same geometry and settings, interleaved: what a level's load saves. "ours" is the load.
void BM_NavPair_ShippedLevelBakeVsBuild(benchmark::State& state) {
    bench::ShippedNavLevel level;
    const gloam::NavGeometry& g = level.nav.geometry();
    const gloam::NavBuildSettings& s = level.nav.buildSettings();
    const std::string bake = level.nav.mesh() ? level.nav.mesh()->bake() : std::string();
    if (bake.empty() || !NavMesh::load(g, s, bake)) return state.SkipWithError("Level1d's mesh does not load from its bake");
    bench::pairBench(
        state, [&] { benchmark::DoNotOptimize(NavMesh::load(g, s, bake)); },
        [&] { benchmark::DoNotOptimize(NavMesh::build(g, s)); }, 1);
    state.counters["bake_bytes"] = double(bake.size());
}
BENCHMARK(BM_NavPair_ShippedLevelBakeVsBuild)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------
// The ghoul of the shipped Level1d idling in its catacomb: once a frame its agent is switched on
// where it stands, given the player (walking about the hall: a new point every frame) as its
// destination, and switched off again, as the chaser's behaviour is written. Ours leaves that path
// search unrun, as nothing reads it; the other side reads the plan's status straight after the ask,
// which runs the search: what every such ask cost before searches waited to be read. Both sides give
// the same answers.

namespace {

void BM_NavPair_IdleChaserAsk(benchmark::State& state) {
    bench::ShippedNavLevel level;
    const std::shared_ptr<const NavMesh>& mesh = level.nav.mesh();
    const Ref<SceneObject> ghoul = level.engine.find("Ghoul"), player = level.engine.findWithTag("Player");
    if (!mesh || !ghoul || !player) return state.SkipWithError("Level1d has no mesh, ghoul or player");
    const Vec3 from = ghoul->transform().position();
    std::vector<Vec3> walk;
    for (int i = 0; i < 64; ++i) {
        const float a = 6.2831853f * float(i) / 64;
        walk.push_back(player->transform().position() + Vec3{1.5f * std::cos(a), 0, 1.5f * std::sin(a)});
    }
    NavWalker ours(mesh, from), read(mesh, from);
    auto ask = [](NavWalker& w, Vec3 to) {
        w.setEnabled(true);
        w.setDestination(to);
        w.setEnabled(false);
    };
    unsigned oursAt = 0, readAt = 0;
    bench::pairBench(
        state, [&] { ask(ours, walk[oursAt++ % walk.size()]); },
        [&] {
            ask(read, walk[readAt++ % walk.size()]);
            benchmark::DoNotOptimize(read.pathStatus());
        });
    state.counters["complete"] = read.pathStatus() == NavPathStatus::Complete;
    state.counters["path_m"] = mesh->findPath(from, walk[0]).length();
}
BENCHMARK(BM_NavPair_IdleChaserAsk);

}  // namespace
