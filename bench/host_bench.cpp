// The host's own cost per frame: many ticking components, many waiting sequences, many signals.
// Heap allocations are counted with a replaced global operator new; "allocs/frame" must be 0 in
// steady state.
#include <gloam/clip_player.h>
#include <gloam/engine.h>
#include <gloam/pose_animator.h>
#include <gloam/registry.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

struct Hearer : ScriptComponent {
    int heard = 0;
    void hear(float v) { heard += v > 0; }
};

struct AllocCounter {
    uint64_t start = g_allocations.load();
    void report(benchmark::State& state) {
        state.counters["allocs/frame"] =
            benchmark::Counter(double(g_allocations.load() - start) / double(state.iterations()));
    }
};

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

// Every sequence comes due every frame: 10,000 resumptions and heap operations per frame.
void BM_ResumingSequences(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    s.wait = 0;
    for (int i = 0; i < state.range(0); ++i) s.StartSequence(s.run());
    for (int i = 0; i < 3; ++i) e.step();
    AllocCounter allocs;
    for (auto _ : state) e.step();
    allocs.report(state);
}
BENCHMARK(BM_ResumingSequences)->Arg(10000);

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

// What starting one sequence costs (it allocates its coroutine frame).
void BM_StartSequence(benchmark::State& state) {
    Engine e;
    Sleeper& s = e.createObject("s").addComponent<Sleeper>();
    AllocCounter allocs;
    for (auto _ : state) {
        SequenceHandle h = s.StartSequence(s.run());
        s.StopSequence(h);
        state.PauseTiming();
        e.step();  // frees the stopped frame
        state.ResumeTiming();
    }
    allocs.report(state);
}
BENCHMARK(BM_StartSequence);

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
