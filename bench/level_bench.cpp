// The shipped level as the program runs it: "Level1d" booted from the scenes folder with the
// game's scripts (every include, every area's creatures and lights), past the intro's hand-over:
// with the spider attic woken and the player walking the hall from end to end, or idle (the player
// standing). One iteration is one 60 Hz frame. The playthrough runs the program itself (runGame)
// on the shipped playthrough input script; one iteration is the whole run.

#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/navigation_system.h>
#include <gloam/state_hash.h>

#include "FadeInOut.h"
#include "Run.h"
#include "alloc_counter.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace gloam;

constexpr double kHandOver = 37.5;  // s: the intro gives the player the controls at 37

struct ShippedLevel {
    ScriptRegistry registry = app::gameRegistry();
    std::unique_ptr<Engine> engine;

    explicit ShippedLevel(bool wakeAttic = true) {
        FadeInOut::resetClassValues();
        resetQuestCounters();
        EngineConfig config;
        config.scenesDir = std::filesystem::path(GLOAM_SOURCE_DIR) / "scenes";
        config.frameTime = 1.0f / 60.0f;  // no data folder: the store stays in memory
        engine = std::make_unique<Engine>(config, &registry);
        engine->log().setEcho(false);
        app::installGameSystems(*engine);
        if (!engine->boot("Level1d")) return;
        while (engine->clock().time() < kHandOver) engine->step();
        if (!wakeAttic) return;
        if (Ref<SceneObject> attic = engine->findForTool("AtticLife")) attic->setActive(true);
    }
    bool ready() const { return engine && FirstPersonKit::find(); }
};

void BM_Frame_ShippedLevel(benchmark::State& state) {
    ShippedLevel level;
    if (!level.ready()) {
        state.SkipWithError("Level1d did not boot");
        return;
    }
    bool east = true;
    for (int i = 0; i < 60; ++i) level.engine->step();  // the attic's spiders settle
    bench::AllocCounter allocs;
    for (auto _ : state) {
        Ref<FirstPersonKit> kit = FirstPersonKit::find();
        if (kit && !kit->walking()) {
            kit->walkTo(east ? 15.0f : -15.0f, 4.0f);  // the hall, west to east and back
            east = !east;
        }
        level.engine->step();
    }
    if (auto* nav = NavigationSystem::current(); nav && nav->mesh())
        state.counters["polygons"] = nav->mesh()->polygonCount();
    int objects = 0;
    level.engine->forEachObject([&](SceneObject&) { ++objects; });
    state.counters["objects"] = objects;
    allocs.report(state);
}
BENCHMARK(BM_Frame_ShippedLevel)->Unit(benchmark::kMicrosecond);

// Level1d after the hand-over with the player standing still: the level's own life alone.
// Argument 1 puts the player down where it stands before every frame, so that its capsule is
// moved every frame as it was before the kit skipped a standing player's move (0: as shipped);
// run with --benchmark_enable_random_interleaving to interleave the two.
void BM_Frame_Level1dIdle(benchmark::State& state) {
    ShippedLevel level(false);
    if (!level.ready()) {
        state.SkipWithError("Level1d did not boot");
        return;
    }
    for (int i = 0; i < 120; ++i) level.engine->step();
    Ref<FirstPersonKit> kit = FirstPersonKit::find();
    const bool everyFrame = state.range(0) != 0;
    bench::AllocCounter allocs;
    for (auto _ : state) {
        if (everyFrame) kit->place(kit->transform().position());
        level.engine->step();
    }
    allocs.report(state);
    state.counters["sim s/s"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Frame_Level1dIdle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One state hash of the level after the hand-over (what `gloam run --hash-every N` adds every N
// frames): every object, component, field and stream. Beside BM_Frame_Level1dIdle, a frame.
void BM_StateHash_ShippedLevel(benchmark::State& state) {
    ShippedLevel level;
    if (!level.ready()) {
        state.SkipWithError("Level1d did not boot");
        return;
    }
    for (int i = 0; i < 60; ++i) level.engine->step();
    uint64_t hash = 0;
    for (auto _ : state) benchmark::DoNotOptimize(hash ^= stateHash(*level.engine));
    int objects = 0, components = 0;
    level.engine->forEachObject([&](SceneObject& o) {
        ++objects;
        components += int(o.components().size());
    });
    state.counters["objects"] = objects;
    state.counters["components"] = components;
}
BENCHMARK(BM_StateHash_ShippedLevel)->Unit(benchmark::kMicrosecond);

// The program's whole run of scenes/input/playthrough.txt from "Level1d" (its timeline written to
// memory, no event log), as `gloam run --start Level1d --input scenes/input/playthrough.txt` does.
void BM_Playthrough(benchmark::State& state) {
    const std::filesystem::path source(GLOAM_SOURCE_DIR);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "gloam-bench-playthrough";
    double simulated = 0;
    int64_t frames = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(data);
        FadeInOut::resetClassValues();
        resetQuestCounters();
        app::RunOptions options;
        options.scenes = source / "scenes";
        options.data = data;
        options.start = "Level1d";
        options.input = source / "scenes/input/playthrough.txt";
        std::ostringstream out, err;
        const uint64_t before = bench::allocations();
        if (app::runGame(options, out, err) != 0) {
            state.SkipWithError(("the run failed: " + err.str()).c_str());
            return;
        }
        allocations += bench::allocations() - before;
        // The timeline's last line: "<game time>  run ended (frame N)".
        const std::string text = out.str();
        const size_t last = text.rfind("run ended");
        const size_t lineStart = text.rfind('\n', last) + 1;
        simulated += std::stod(text.substr(lineStart));
        frames += std::stoll(text.substr(text.find("frame", last) + 6));
    }
    std::filesystem::remove_all(data);
    state.counters["sim s/s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["frames"] = double(frames) / double(state.iterations());
    // Loading the level, the film and the menus included.
    state.counters["allocs/frame"] = double(allocations) / double(frames);
}
BENCHMARK(BM_Playthrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
