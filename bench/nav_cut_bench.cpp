// Cuts of the navigation mesh: a door shut and opened, the tiles it rebuilds and the replanning it
// causes in the walkers whose paths it may touch; and the tiled build of a level four times
// Level1d's size.

#include <benchmark/benchmark.h>

#include <gloam/collider.h>
#include <gloam/engine.h>
#include <gloam/nav_walker.h>
#include <gloam/navigation.h>
#include <gloam/navigation_system.h>
#include <gloam/registry.h>

#include "detour_mesh.h"
#include "shipped_nav_level.h"

#include <memory>
#include <vector>

namespace {

using namespace gloam;

// A 60 m x 60 m floor with a wall across at z = 30 and two 3 m doorways (x 10 and x 50), with a
// door for the monster (a cut) in the first when `monsterDoor`.
std::shared_ptr<const NavMesh> doorLevel(bool monsterDoor) {
    NavGeometry g;
    g.addFloor(0, 0, 60, 60, 0);
    g.addBox({4.25f, 1.5f, 30}, {4.25f, 1.5f, 0.2f}, Quat{}, NavSurface::Obstacle);
    g.addBox({30, 1.5f, 30}, {18.5f, 1.5f, 0.2f}, Quat{}, NavSurface::Obstacle);
    g.addBox({55.75f, 1.5f, 30}, {4.25f, 1.5f, 0.2f}, Quat{}, NavSurface::Obstacle);
    if (monsterDoor) g.cuts.push_back({{10, 1.5f, 30}, {1.5f, 1.5f, 0.1f}, Quat{}});
    return NavMesh::build(g, NavBuildSettings{});
}
constexpr NavBox kDoor{{10, 1.5f, 30}, {1.5f, 1.5f, 0.1f}, Quat{}};

// Walkers on the south side heading for points on the north side.
std::vector<std::unique_ptr<NavWalker>> walkers(const std::shared_ptr<const NavMesh>& mesh, int n) {
    std::vector<std::unique_ptr<NavWalker>> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(std::make_unique<NavWalker>(mesh, Vec3{2.0f + 2.5f * float(i % 20), 0, 10}));
        out.back()->setDestination({3.0f + 2.5f * float(i % 20), 0, 50});
    }
    return out;
}

// A door for everyone: each iteration puts the door into its doorway or takes it away (an
// obstacle: the tiles it touches rebuilt) and steps every walker once, which finds its path
// again: round by the other doorway when the door shut, through it when it opened.
void BM_DoorCutAndReplans(benchmark::State& state) {
    const auto mesh = doorLevel(false);
    auto ws = walkers(mesh, int(state.range(0)));
    NavObstacleId door = 0;
    std::size_t tiles = 0;
    for (auto _ : state) {
        if (door) {
            mesh->removeObstacle(door);
            door = 0;
        } else {
            door = mesh->addObstacle(kDoor);
        }
        mesh->updateObstacles();
        tiles = mesh->rebuiltTiles().size();
        for (auto& w : ws) w->step(0);  // no time passes: the replan alone
        if (!ws.empty()) benchmark::DoNotOptimize(ws.front()->remainingDistance());
    }
    state.counters["tiles"] = double(tiles);
}
BENCHMARK(BM_DoorCutAndReplans)->Arg(0)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// A door opened for the monster: its cut flipped by polygon flags (no rebuild), and the replans.
void BM_MonsterDoorCutAndReplans(benchmark::State& state) {
    const auto mesh = doorLevel(true);
    auto ws = walkers(mesh, int(state.range(0)));
    bool shut = false;
    for (auto _ : state) {
        shut = !shut;
        mesh->setCut(0, shut ? NavCutState::ShutButMonstersPass : NavCutState::Open);
        for (auto& w : ws) w->step(0);
        if (!ws.empty()) benchmark::DoNotOptimize(ws.front()->remainingDistance());
    }
}
BENCHMARK(BM_MonsterDoorCutAndReplans)->Arg(0)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// A level four times Level1d's size: the shipped level's navigation geometry (loaded with the host
// and navigation components, its includes read from the scenes folder) laid out 2 x 2, with its
// carving colliders (the grate, the boards, the bars, the shutter) in every copy.

struct BigLevel {
    NavGeometry geometry;
    std::vector<NavBox> blockers;
    Vec3 size;  // of one copy
};

const BigLevel& fourLevel1d() {
    static const BigLevel level = [] {
        bench::ShippedNavLevel shipped;
        Engine& e = shipped.engine;
        NavigationSystem& nav = shipped.nav;
        const NavGeometry& one = nav.geometry();
        Vec3 lo = one.vertices.front(), hi = lo;
        for (Vec3 v : one.vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        std::vector<NavBox> carvers;
        e.forEachObject([&](SceneObject& o) {
            if (auto c = o.getComponent<Collider>(); c && c->carve && c->shape == ColliderShape::Box)
                carvers.push_back({o.transform().transformPoint(c->center), c->size * 0.5f, o.transform().rotation()});
        });
        BigLevel out;
        out.size = hi - lo;
        for (int k = 0; k < 4; ++k) {
            const Vec3 offset{float(k % 2) * out.size.x, 0, float(k / 2) * out.size.z};
            NavGeometry copy = one;
            for (Vec3& v : copy.vertices) v += offset;
            copy.cuts.clear();
            out.geometry.append(copy);
            for (NavBox b : carvers) {
                b.centre += offset;
                out.blockers.push_back(b);
            }
        }
        return out;
    }();
    return level;
}

// The whole tiled build, by tile size in cells (0.2 m each).
void BM_NavBuild_FourLevel1d(benchmark::State& state) {
    const BigLevel& level = fourLevel1d();
    NavBuildSettings s;
    s.tileSize = int(state.range(0));
    std::shared_ptr<NavMesh> mesh;
    for (auto _ : state) {
        mesh = NavMesh::build(level.geometry, s);
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["triangles"] = double(level.geometry.triangles.size());
    state.counters["polygons"] = double(mesh ? mesh->polygonCount() : 0);
    state.counters["tiles"] = double(mesh ? mesh->tilesX() * mesh->tilesZ() : 0);
    state.counters["extent_m"] = double(level.size.x * 2);
    // The tile cache keeps every tile's height layers (uncompressed) for its rebuilds.
    double layerBytes = 0;
    if (mesh) {
        const dtTileCache& cache = *mesh->impl().cache;
        for (int i = 0; i < cache.getTileCount(); ++i)
            if (const dtCompressedTile* t = cache.getTile(i); t->header) layerBytes += t->dataSize;
    }
    state.counters["layers_MB"] = layerBytes / 1e6;
}
BENCHMARK(BM_NavBuild_FourLevel1d)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Iterations(3);

// One carving collider of that level cut and uncut in turn (each iteration one of the two), by tile
// size: the cost of a cut where it falls in a large level.
void BM_Recut_FourLevel1d(benchmark::State& state) {
    const BigLevel& level = fourLevel1d();
    NavBuildSettings s;
    s.tileSize = int(state.range(0));
    const auto mesh = NavMesh::build(level.geometry, s);
    std::size_t i = 0;
    NavObstacleId cut = 0;
    double tiles = 0, cuts = 0;
    for (auto _ : state) {
        if (cut) {
            mesh->removeObstacle(cut);
            cut = 0;
        } else {
            cut = mesh->addObstacle(level.blockers[i++ % level.blockers.size()]);
        }
        mesh->updateObstacles();
        tiles += double(mesh->rebuiltTiles().size());
        ++cuts;
    }
    state.counters["tiles_per_cut"] = tiles / std::max(1.0, cuts);
}
BENCHMARK(BM_Recut_FourLevel1d)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace
