// The program itself (a GameSession, as `gloam run` drives it: the game's scripts and systems,
// the timeline listening to every trace event) on a level, one 60 Hz frame an iteration:
// - the stress level bench/stress (tools/stress_scene.py): 20 monsters patrolling, 200 spiders
//   crawling, 100 gaze items, 50 flickering lamps, all awake; timed ten seconds in, when the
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
#include <optional>
#include <sstream>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

using namespace gloam;

// An output stream that drops what it is given and counts it.
class CountingBuffer : public std::streambuf {
public:
    size_t written = 0;

protected:
    int overflow(int c) override {
        ++written;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        written += size_t(n);
        return n;
    }
};

struct ProgramRun {
    CountingBuffer buffer;
    std::ostream timeline{&buffer};
    std::unique_ptr<app::GameSession> session;
    std::string error;
    // Frames that told nothing on the timeline (nothing happened that the game reports: no
    // switch, sound, scene, input, creature's action) and the allocations made in them.
    int64_t quietFrames = 0, quietAllocs = 0, quietFramesAllocating = 0;

    ProgramRun(const std::filesystem::path& scenes, const std::string& start, const char* dataName,
               std::optional<std::filesystem::path> input = std::nullopt) {
        const std::filesystem::path data = std::filesystem::temp_directory_path() / dataName;
        std::filesystem::remove_all(data);
        app::RunOptions options;
        options.scenes = scenes;
        options.data = data;
        options.start = start;
        options.input = std::move(input);
        if (!options.input) options.seconds = 1e9;  // as long as the benchmark wants
        session = std::make_unique<app::GameSession>(options, timeline);
        std::ostringstream err;
        if (!session->start(err)) {
            error = err.str();
            session.reset();
        }
    }
    Engine& engine() { return session->engine(); }
    void frame() { session->frame(); }
    // A frame whose allocations are counted, apart for the quiet ones.
    void countedFrame() {
        const uint64_t before = bench::allocations();
        const size_t told = buffer.written;
        bench::beginAllocFrame();
        session->frame();
        const bool quiet = buffer.written == told;
        bench::endAllocFrame(quiet);
        if (!quiet) return;
        const uint64_t made = bench::allocations() - before;
        ++quietFrames;
        quietAllocs += int64_t(made);
        quietFramesAllocating += made > 0;
    }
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
    state.counters["quiet frames"] = double(run.quietFrames) / double(state.iterations());
    state.counters["allocs/quiet frame"] = run.quietFrames ? double(run.quietAllocs) / double(run.quietFrames) : 0.0;
}

// `without`: a group of the level switched off from the start ("Spiders", "Monsters", "Lamps",
// "Relics"), to see what each costs; none: the whole level.
void stressLevel(benchmark::State& state, const char* without) {
    ProgramRun run(std::filesystem::path(GLOAM_SOURCE_DIR) / "bench/stress", "Stress", "gloam-bench-stress");
    if (!run.session) {
        state.SkipWithError(("the stress level did not start: " + run.error).c_str());
        return;
    }
    if (without)
        if (Ref<SceneObject> group = run.engine().findForTool(without)) group->setActive(false);
    run.runTo(30.0);
    bench::AllocCounter allocs;
    for (auto _ : state) run.countedFrame();
    report(state, run, allocs);
}

void BM_Frame_StressLevel(benchmark::State& state) { stressLevel(state, nullptr); }
// One run of fixed length: the warm-up is half a minute of the level.
BENCHMARK(BM_Frame_StressLevel)->Unit(benchmark::kMicrosecond)->Iterations(600);

const bool kStressParts = [] {
    for (const char* group : {"Spiders", "Monsters", "Lamps", "Relics"})
        benchmark::RegisterBenchmark((std::string("BM_Frame_StressLevelWithout/") + group).c_str(),
                                     [group](benchmark::State& state) { stressLevel(state, group); })
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(600);
    return true;
}();

constexpr double kHandOver = 37.5;  // s: Level1d's intro gives the player the controls at 37

void BM_Program_Level1dIdle(benchmark::State& state) {
    ProgramRun run(std::filesystem::path(GLOAM_SOURCE_DIR) / "scenes", "Level1d", "gloam-bench-level1d");
    if (!run.session) {
        state.SkipWithError(("Level1d did not start: " + run.error).c_str());
        return;
    }
    run.runTo(kHandOver + 2);
    bench::AllocCounter allocs;
    for (auto _ : state) run.countedFrame();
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
        run.countedFrame();
    }
    report(state, run, allocs);
}
BENCHMARK(BM_Program_Level1dWalking)->Unit(benchmark::kMicrosecond);

// The shipped playthrough (scenes/input/playthrough.txt from "Level1d"), as `gloam run --start
// Level1d --input ...` plays it: one iteration is the whole run. Its quiet frames are its steady
// stretches: nothing loads, nothing is told, no input comes.
void BM_Program_Playthrough(benchmark::State& state) {
    const std::filesystem::path source(GLOAM_SOURCE_DIR);
    int64_t frames = 0, quiet = 0, quietAllocs = 0, quietAllocating = 0;
    bench::AllocCounter allocs;
    bench::armAllocTrace(false);  // the stacks of the quiet frames only (countedFrame)
    for (auto _ : state) {
        ProgramRun run(source / "scenes", "Level1d", "gloam-bench-playthrough", source / "scenes/input/playthrough.txt");
        if (!run.session) {
            state.SkipWithError(("the playthrough did not start: " + run.error).c_str());
            return;
        }
        while (!run.session->over()) {
            run.countedFrame();
            ++frames;
        }
        quiet += run.quietFrames;
        quietAllocs += run.quietAllocs;
        quietAllocating += run.quietFramesAllocating;
    }
    allocs.report(state);
    // Per frame of the whole run (loading, the film and the menus included), not per iteration.
    state.counters["allocs/frame"] = double(bench::allocations() - allocs.start) / double(frames);
    state.counters["frames"] = double(frames) / double(state.iterations());
    state.counters["quiet frames"] = double(quiet) / double(state.iterations());
    state.counters["allocs/quiet frame"] = quiet ? double(quietAllocs) / double(quiet) : 0.0;
    state.counters["quiet frames allocating"] = double(quietAllocating) / double(state.iterations());
}
BENCHMARK(BM_Program_Playthrough)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
