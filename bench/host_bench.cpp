// The host's own cost per frame: many ticking components, many waiting sequences, many signals.
// Heap allocations are counted (alloc_counter.h); "allocs/frame" must be 0 in steady state.
#include <gloam/clip_player.h>
#include <gloam/engine.h>
#include <gloam/pose_animator.h>
#include <gloam/registry.h>

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

using namespace gloam;

namespace {

struct Ticking : ScriptComponent {
    int n = 0;
    void Tick() { ++n; }
};

struct Sleeper : ScriptComponent {
    double wait = 1000;
    Sequence run() {
        for (;;) co_await WaitSeconds(wait);
    }
};

struct FrameWaiter : ScriptComponent {
    Sequence run() {
        for (;;) co_await WaitFrame();
    }
};

struct Hearer : ScriptComponent {
    int heard = 0;
    void hear(float v) { heard += v > 0; }
};

using bench::AllocCounter;

void BM_TickingComponents(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < state.range(0); ++i) e.createObject("t").addComponent<Ticking>();
    for (int i = 0; i < 3; ++i) e.step();  // warm: FirstTicks done, lists sized
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
}
BENCHMARK(BM_TickingComponents)->Arg(10000);

// Sequences parked on long waits: the frame only looks at the earliest.
void BM_WaitingSequences(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    for (int i = 0; i < state.range(0); ++i) s.StartSequence(s.run());
    for (int i = 0; i < 3; ++i) e.step();
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
}
BENCHMARK(BM_WaitingSequences)->Arg(10000);

// Every sequence comes due every frame: 10,000 timed-wait resumptions per frame ("resume" is the
// frame's time per resumption, the rest of the frame included).
void BM_ResumingSequences(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    s.wait = 0;
    for (int i = 0; i < state.range(0); ++i) s.StartSequence(s.run());
    for (int i = 0; i < 200; ++i) e.step();  // warm: every per-frame bucket has held them once
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
    state.counters["resume"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumingSequences)->Arg(10000);

// The same with one-frame waits: 10,000 WaitFrame resumptions per frame.
void BM_ResumingFrameWaits(benchmark::State& state) {
    Engine e;
    FrameWaiter& s = e.createObject("s").addComponent<FrameWaiter>();
    for (int i = 0; i < state.range(0); ++i) s.StartSequence(s.run());
    for (int i = 0; i < 3; ++i) e.step();
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
    state.counters["resume"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ResumingFrameWaits)->Arg(10000);

void BM_SignalsInvoked(benchmark::State& state) {
    Engine e;
    std::vector<Hearer*> hearers;
    for (int i = 0; i < 10; ++i) hearers.push_back(&e.createObject("h").addComponent<Hearer>());
    std::vector<Signal<float>> signals(size_t(state.range(0)));
    for (auto& sig : signals)
        for (Hearer* h : hearers) sig.AddListener(h, &Hearer::hear);
    AllocCounter allocs;
    for (auto _ : state)
        for (auto& sig : signals) sig.Invoke(1.0f);
    allocs.report(state);
    state.counters["listener calls/s"] =
        benchmark::Counter(double(state.iterations()) * double(state.range(0)) * 10, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SignalsInvoked)->Arg(1000);

// Starting and stopping, each on its own: a batch of 1,024 sequences started (its frame made, its
// record taken, run to its first wait, a time wait that parks it in the heap), then stopped; the
// other half of each batch and the frame that frees the stopped frames run with the timer paused
// (one pause a batch: its cost, some hundreds of nanoseconds, is under 1 ns a sequence). "per
// sequence" is the figure: the batch's time over its 1,024 sequences.
constexpr int kBatch = 1024;

void startBatch(Sleeper& s, std::vector<SequenceHandle>& handles) {
    for (SequenceHandle& h : handles) h = s.StartSequence(s.run());
}
void stopBatch(Sleeper& s, const std::vector<SequenceHandle>& handles) {
    for (const SequenceHandle& h : handles) s.StopSequence(h);
}
void perSequence(benchmark::State& state) {
    state.counters["per sequence"] = benchmark::Counter(double(state.iterations()) * kBatch,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StartSequence(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    std::vector<SequenceHandle> handles(kBatch);
    for (int i = 0; i < 2; ++i) {  // warm: the records, frame lists and wait heap exist
        startBatch(s, handles);
        stopBatch(s, handles);
        e.step();
    }
    AllocCounter allocs;
    for (auto _ : state) {
        startBatch(s, handles);
        state.PauseTiming();
        stopBatch(s, handles);
        e.step();  // frees the stopped frames
        state.ResumeTiming();
    }
    allocs.report(state);
    perSequence(state);
}
BENCHMARK(BM_StartSequence);

void BM_StopSequence(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    std::vector<SequenceHandle> handles(kBatch);
    for (int i = 0; i < 2; ++i) {
        startBatch(s, handles);
        stopBatch(s, handles);
        e.step();
    }
    AllocCounter allocs;
    for (auto _ : state) {
        state.PauseTiming();
        e.step();
        startBatch(s, handles);
        state.ResumeTiming();
        stopBatch(s, handles);
    }
    allocs.report(state);
    perSequence(state);
}
BENCHMARK(BM_StopSequence);

// A sequence's whole life: started, stopped, and its frame freed between frame phases, back to
// back; the frees come with a frame every 256 sequences, whose time is in the figure (an empty
// engine's frame, under 1 ns a sequence). No timer pause.
void BM_SequenceLife(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    for (int i = 0; i < 256; ++i) s.StopSequence(s.StartSequence(s.run()));
    e.step();  // warm: the records and frame lists exist
    AllocCounter allocs;
    int n = 0;
    for (auto _ : state) {
        SequenceHandle h = s.StartSequence(s.run());
        s.StopSequence(h);
        if (++n == 256) {
            e.step();  // frees the stopped frames
            n = 0;
        }
    }
    allocs.report(state);
}
BENCHMARK(BM_SequenceLife);

// Animators fed a speed every frame, as the monster's animator bridge does: a locomotion machine
// that keeps crossing between idle, walk and run, with an any-state strike on a trigger.
struct SpeedFeeder : ScriptComponent {
    Ref<PoseAnimator> animator;
    int frame = 0;
    void Tick() {
        ++frame;
        animator->SetFloat("Velocity", float((frame / 20) % 3) * 2.0f);
        if (frame % 90 == 0) animator->SetTrigger("attack");
    }
};

AnimatorController locomotion() {
    using M = AnimatorConditionMode;
    AnimatorController c;
    c.parameters = {{"Velocity", AnimatorParameterType::Float}, {"attack", AnimatorParameterType::Trigger}};
    AnimatorLayer l;
    l.states = {{"Idle", 2, 1, true}, {"Walk", 1, 1, true}, {"Run", 0.8f, 1, true}, {"Attack", 0.5f, 1, false}};
    l.transitions = {{"Idle", "Walk", {{"Velocity", M::Greater, 0.5f}}, std::nullopt, 0.1f, false},
                     {"Walk", "Run", {{"Velocity", M::Greater, 3}}, std::nullopt, 0.1f, false},
                     {"Run", "Walk", {{"Velocity", M::Less, 3}}, std::nullopt, 0.1f, false},
                     {"Walk", "Idle", {{"Velocity", M::Less, 0.5f}}, std::nullopt, 0.1f, false},
                     {"", "Attack", {{"attack", M::If, 0}}, std::nullopt, 0.05f, false},
                     {"Attack", "Idle", {}, 1.0f, 0.1f, false}};
    c.layers.push_back(std::move(l));
    return c;
}

void BM_Animators(benchmark::State& state) {
    Engine e;
    AnimatorController c = locomotion();
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = e.createObject("monster");
        PoseAnimator& a = o.addComponent<PoseAnimator>();
        a.setController(c);
        SpeedFeeder& f = o.addComponent<SpeedFeeder>();
        f.animator = a;
        f.frame = i;  // spread the transitions over frames
    }
    for (int i = 0; i < 3; ++i) e.step();
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
}
BENCHMARK(BM_Animators)->Arg(1000);

// Clip players cross-fading between two looping clips every half second, a once clip on layer 2.
struct ClipSwitcher : ScriptComponent {
    Ref<ClipPlayer> player;
    int frame = 0;
    void Tick() {
        ++frame;
        player->CrossFade((frame / 30) % 2 ? "walk" : "idle");
        if (frame % 90 == 0) player->CrossFade("attack");
    }
};

void BM_ClipPlayers(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = e.createObject("chaser");
        ClipPlayer& p = o.addComponent<ClipPlayer>();
        p.setWrapMode(WrapMode::Loop);
        for (const char* n : {"idle", "walk", "attack"}) p.mixer().addClip(n, 1.2f);
        p.mixer().setWrapMode("attack", WrapMode::Once);
        p.mixer().setLayer("attack", 2);
        ClipSwitcher& s = o.addComponent<ClipSwitcher>();
        s.player = p;
        s.frame = i;
    }
    for (int i = 0; i < 3; ++i) e.step();
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
}
BENCHMARK(BM_ClipPlayers)->Arg(1000);

}  // namespace
