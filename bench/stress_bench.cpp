// The program itself (a GameSession, as `gloam run` drives it: the game's scripts and systems,
// the timeline listening to every trace event) on a level, one 60 Hz frame an iteration:
// - the stress level bench/stress (tools/stress_scene.py): 20 monsters patrolling, 200 spiders
//   crawling, 100 gaze items, 50 flickering lamps, all awake; timed five seconds in, when the
//   spiders are on the walls and the ceiling as well as the floor;
// - "Level1d" past the intro's hand-over, the player standing, and the same with the player
//   walking the hall and the spider attic awake.
// The timeline goes nowhere (its lines are still made); there is no event log.

#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>

#include "Run.h"
#include "Session.h"
#include "alloc_counter.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

using namespace gloam;

// An output stream that drops what it is given.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

struct ProgramRun {
    NullBuffer buffer;
    std::ostream timeline{&buffer};
    std::unique_ptr<app::GameSession> session;
    std::string error;

    ProgramRun(const std::filesystem::path& scenes, const std::string& start, const char* dataName) {
        const std::filesystem::path data = std::filesystem::temp_directory_path() / dataName;
        std::filesystem::remove_all(data);
        app::RunOptions options;
        options.scenes = scenes;
        options.data = data;
        options.start = start;
        options.seconds = 1e9;  // as long as the benchmark wants
        session = std::make_unique<app::GameSession>(options, timeline);
        std::ostringstream err;
        if (!session->start(err)) {
            error = err.str();
            session.reset();
        }
    }
    Engine& engine() { return session->engine(); }
    void frame() { session->frame(); }
    void runTo(double seconds) {
        while (engine().clock().time() < seconds) frame();
    }
    int objects() {
        int n = 0;
        engine().forEachObject([&](SceneObject&) { ++n; });
        return n;
    }
};

void report(benchmark::State& state, ProgramRun& run, const bench::AllocCounter& allocs) {
    allocs.report(state);
    state.counters["objects"] = run.objects();
    state.counters["sim s/s"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_Frame_StressLevel(benchmark::State& state) {
    ProgramRun run(std::filesystem::path(GLOAM_SOURCE_DIR) / "bench/stress", "Stress", "gloam-bench-stress");
    if (!run.session) {
        state.SkipWithError(("the stress level did not start: " + run.error).c_str());
        return;
    }
    run.runTo(5.0);
    bench::AllocCounter allocs;
    for (auto _ : state) run.frame();
    report(state, run, allocs);
}
BENCHMARK(BM_Frame_StressLevel)->Unit(benchmark::kMicrosecond);

constexpr double kHandOver = 37.5;  // s: Level1d's intro gives the player the controls at 37

void BM_Program_Level1dIdle(benchmark::State& state) {
    ProgramRun run(std::filesystem::path(GLOAM_SOURCE_DIR) / "scenes", "Level1d", "gloam-bench-level1d");
    if (!run.session) {
        state.SkipWithError(("Level1d did not start: " + run.error).c_str());
        return;
    }
    run.runTo(kHandOver + 2);
    bench::AllocCounter allocs;
    for (auto _ : state) run.frame();
    report(state, run, allocs);
}
BENCHMARK(BM_Program_Level1dIdle)->Unit(benchmark::kMicrosecond);

void BM_Program_Level1dWalking(benchmark::State& state) {
    ProgramRun run(std::filesystem::path(GLOAM_SOURCE_DIR) / "scenes", "Level1d", "gloam-bench-level1d");
    if (!run.session) {
        state.SkipWithError(("Level1d did not start: " + run.error).c_str());
        return;
    }
    run.runTo(kHandOver);
    if (Ref<SceneObject> attic = run.engine().findForTool("AtticLife")) attic->setActive(true);
    run.runTo(kHandOver + 2);
    bool east = true;
    bench::AllocCounter allocs;
    for (auto _ : state) {
        Ref<FirstPersonKit> kit = FirstPersonKit::find();
        if (kit && !kit->walking()) {
            kit->walkTo(east ? 15.0f : -15.0f, 4.0f);  // the hall, west to east and back
            east = !east;
        }
        run.frame();
    }
    report(state, run, allocs);
}
BENCHMARK(BM_Program_Level1dWalking)->Unit(benchmark::kMicrosecond);

}  // namespace
