// A door's cut: shutting or opening one cut of the navigation mesh (polygon flags, no rebuild) and
// the replanning it causes in the walkers whose paths it may touch.
//
// A 60 m x 60 m floor with a wall across at z = 30 and two 3 m doorways (x 10 and x 50), a door
// cut in the first. 20 walkers on the south side head for points on the north side; each
// iteration flips the door and steps every walker once (each finds its path again: round by the
// other doorway when the door shut, through it when it opened).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gloam/nav_walker.h"
#include "gloam/navigation.h"

namespace {

using namespace gloam;

std::shared_ptr<const NavMesh> doorLevel() {
    NavGeometry g;
    g.addFloor(0, 0, 60, 60, 0);
    g.addBox({4.25f, 1.5f, 30}, {4.25f, 1.5f, 0.2f}, Quat{}, NavSurface::Obstacle);
    g.addBox({30, 1.5f, 30}, {18.5f, 1.5f, 0.2f}, Quat{}, NavSurface::Obstacle);
    g.addBox({55.75f, 1.5f, 30}, {4.25f, 1.5f, 0.2f}, Quat{}, NavSurface::Obstacle);
    g.cuts.push_back({{10, 1.5f, 30}, {1.5f, 1.5f, 0.1f}, Quat{}});
    return NavMesh::build(g, NavBuildSettings{});
}

void BM_DoorCutAndReplans(benchmark::State& state) {
    const auto mesh = doorLevel();
    std::vector<std::unique_ptr<NavWalker>> walkers;
    for (int i = 0; i < int(state.range(0)); ++i) {
        walkers.push_back(std::make_unique<NavWalker>(mesh, Vec3{2.0f + 2.5f * float(i % 20), 0, 10}));
        walkers.back()->setDestination({3.0f + 2.5f * float(i % 20), 0, 50});
    }
    bool shut = false;
    for (auto _ : state) {
        shut = !shut;
        mesh->setCut(0, shut ? NavCutState::Shut : NavCutState::Open);
        for (auto& w : walkers) w->step(0);  // no time passes: the replan alone
        benchmark::DoNotOptimize(walkers.front()->remainingDistance());
    }
}
BENCHMARK(BM_DoorCutAndReplans)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

// The whole build, in one tile, of a level four times Level1d's extent (Level1d's walkable ground
// spans about 130 m x 125 m; this is 260 m x 250 m): a floor with a wall every 10 m, each with a
// doorway and a door cut in it.
void BM_NavBuild_FourLevel1d(benchmark::State& state) {
    NavGeometry g;
    g.addFloor(0, 0, 260, 250, 0);
    for (int k = 1; k < 26; ++k) {
        const float x = 10.0f * float(k);
        g.addBox({x, 1.5f, 61}, {0.2f, 1.5f, 61}, Quat{}, NavSurface::Obstacle);
        g.addBox({x, 1.5f, 187.5f}, {0.2f, 1.5f, 62.5f}, Quat{}, NavSurface::Obstacle);
        g.cuts.push_back({{x, 1.5f, 123.5f}, {0.1f, 1.5f, 1.5f}, Quat{}});
    }
    std::size_t polys = 0;
    for (auto _ : state) {
        auto mesh = NavMesh::build(g, NavBuildSettings{});
        polys = std::size_t(mesh ? mesh->polygonCount() : 0);
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = double(polys);
}
BENCHMARK(BM_NavBuild_FourLevel1d)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
