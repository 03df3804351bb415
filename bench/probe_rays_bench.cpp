// The spiders' probe rays of one frame of the stress level (bench/stress: 200 spiders, four probes
// each, 800 short rays), cast where the spiders stand half a minute in, as SpiderMove::Probe casts
// them. Ours: the world's short-ray trees answer; bare: Bullet's ray walk with the same callback
// (PhysicsWorld::setShortRayIndex(false)). Same world, same rays, same filters, same answers;
// interleaved in one run (pair_bench.h).

#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include "Run.h"
#include "Session.h"
#include "SpiderMove.h"
#include "pair_bench.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using namespace gloam;

void BM_Pair_StressProbeRays(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "gloam-bench-probe-rays";
    std::filesystem::remove_all(data);
    app::RunOptions options;
    options.scenes = std::filesystem::path(GLOAM_SOURCE_DIR) / "bench/stress";
    options.data = data;
    options.start = "Stress";
    options.seconds = 1e9;
    std::ostringstream timeline, err;
    app::GameSession session(options, timeline);
    if (!session.start(err)) {
        state.SkipWithError(("the stress level did not start: " + err.str()).c_str());
        return;
    }
    while (session.engine().clock().time() < 30.0) session.frame();

    struct Probe {
        const SceneObject* spider;
        Vec3 origin, direction;
        float length;
    };
    std::vector<Probe> probes;
    session.engine().forEachObject([&](SceneObject& o) {
        SpiderMove* m = o.getComponent<SpiderMove>().get();
        if (!m || !o.activeInHierarchy()) return;
        const float size = o.transform().localScale().x;
        for (auto [p, reach] : {std::pair{&m->CheckFront, 0.3f}, {&m->CheckFrontBelow, 0.3f},
                                {&m->CheckBackBelow, 0.25f}, {&m->CheckBelow, 0.4f}})
            if (SceneObject* probe = p->get())
                probes.push_back({&o, probe->transform().position(), probe->transform().forward(), reach * size});
    });
    PhysicsWorld& world = PhysicsSystem::current()->world();
    int hits = 0;
    auto cast = [&](bool index) {
        world.setShortRayIndex(index);
        for (const Probe& p : probes) {
            std::optional<RaycastHit> hit = Physics::RaycastBy(*p.spider, p.origin, p.direction, p.length);
            hits += hit.has_value();
            benchmark::DoNotOptimize(hit);
        }
    };
    constexpr int kBlock = 4;
    bench::pairBench(state, [&] { cast(true); }, [&] { cast(false); }, kBlock);
    world.setShortRayIndex(true);
    state.counters["rays"] = double(probes.size());
    state.counters["hit share"] = double(hits) / double(probes.size()) / double(state.iterations() * 2 * kBlock);
}
BENCHMARK(BM_Pair_StressProbeRays)->Unit(benchmark::kMicrosecond);

}  // namespace
