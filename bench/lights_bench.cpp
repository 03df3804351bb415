// Lights and dissolves per frame: many flickering lamps and random lamp pairs, with and without
// the program's trace (the timeline's switch filter and line formatting), and many figures
// dissolving at once (one material property set and read back per figure per frame).
#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/registry.h>

#include "InteractionScripts.h"
#include "ScriptingScripts.h"
#include "Timeline.h"

#include <memory>
#include <string>

namespace {

using namespace gloam;

// Builds a registry with the interaction and scripting scripts, then an engine that loads the
// given JSON and runs past its warm-up, so a benchmark only has to call step in its timed loop.
// When traced, each event the engine emits passes through the filter and, unless dropped, is
// formatted by the writer and counted in lines. The sink captures this, so a traced scene must
// stay where it was constructed.
struct LightsScene {
    // Declared before engine because the engine is given its address: members are destroyed in
    // reverse order, so the registry outlives the engine.
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine;
    app::SwitchFilter filter;
    app::EventWriter writer;
    std::string_view timeline;
    int64_t lines = 0;

    explicit LightsScene(const std::string& json, bool traced) {
        registerInteractionScripts(registry);
        registerScriptingScripts(registry);
        engine = std::make_unique<Engine>(EngineConfig{}, &registry);
        if (traced)
            engine->setTraceSink([this](std::string_view type, TraceFields fields) {
                // As the program's session filters and writes an event (app/Session.cpp).
                std::string_view object;
                bool on = false;
                // An event without these keys leaves object empty and on false; if several match,
                // the last one wins.
                for (const TraceField& f : fields) {
                    if (f.key == "object") object = f.value.text();
                    if (f.key == "enabled" || f.key == "active") on = f.value.boolean();
                }
                const app::EventView ev{engine->clock().time(), engine->clock().frameCount(), type, fields};
                // Drop returns before the count, so lines holds only events that were formatted.
                switch (filter.admit(ev.t, type, object, on)) {
                    case app::SwitchFilter::Verdict::Drop: return;
                    case app::SwitchFilter::Verdict::Flicker: {
                        // Lives on this case's stack, so the line has to be formatted before the
                        // block ends.
                        const TraceField flicker[] = {{"object", object}, {"switch", type}, {"on", on}};
                        timeline = writer.timelineLine({ev.t, ev.frame, "flickering", flicker});
                        break;
                    }
                    case app::SwitchFilter::Verdict::Pass: timeline = writer.timelineLine(ev); break;
                }
                ++lines;
            });
        engine->loadSceneFromString(json, "bench");
        for (int i = 0; i < 120; ++i) engine->step();  // past every lamp's first switches
        // Discards lines from loading and warm-up; otherwise they would inflate the lines per
        // frame.
        lines = 0;
    }
};

// Each index adds four objects, three of them with a Light: 100 lamps give 400 objects and 300
// Lights. The lamp and lamp1 values must match the PairA and PairB object names exactly, as in
// PairA7 for index 7.
std::string lampsScene(int lamps) {
    std::string json = R"({"objects": [)";
    for (int i = 0; i < lamps; ++i) {
        const std::string n = std::to_string(i);
        if (i) json += ", ";
        json += R"({"name": "Lamp)" + n + R"(", "components": [{"type": "Light"}, {"type": "Lamp"}]},
                   {"name": "Pair)" + n + R"(", "components": [{"type": "CharacteLamp", "lamp": "PairA)" + n +
                R"(", "lamp1": "PairB)" + n + R"("}]},
                   {"name": "PairA)" + n + R"(", "components": [{"type": "Light"}]},
                   {"name": "PairB)" + n + R"(", "components": [{"type": "Light"}]})";
    }
    return json + "]}";
}

void flickering(benchmark::State& state, bool traced) {
    LightsScene s(lampsScene(int(state.range(0))), traced);
    for (auto _ : state) s.engine->step();
    // Read after the loop, when iterations is the number of frames run: 300 lines over 1500 frames
    // give 0.2. Untraced runs report 0, as no sink counts.
    state.counters["lines/frame"] = benchmark::Counter(double(s.lines) / double(state.iterations()));
}

// Each lamp: a Lamp flickering at the defaults, and a CharacteLamp switching a pair of objects.
void BM_FlickeringLamps(benchmark::State& state) { flickering(state, false); }
void BM_FlickeringLamps_Traced(benchmark::State& state) { flickering(state, true); }
BENCHMARK(BM_FlickeringLamps)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlickeringLamps_Traced)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_DissolvingFigures(benchmark::State& state) {
    std::string json = R"({"objects": [)";
    // The std::string around the separator makes the chain of + a string concatenation; two bare
    // literals cannot be added.
    for (int i = 0; i < state.range(0); ++i)
        json += std::string(i ? ", " : "") + R"({"name": "Figure)" + std::to_string(i) + R"(", "components": [
            {"type": "Renderer", "material": {"name": "Skin"}},
            {"type": "DSAvto", "dissolveShader": "Dissolve", "dissolvePattern": "noise", "dissolveSpeed": 0.0001,
             "LifeTime": 1e9}]})";
    LightsScene s(json + "]}", false);
    for (auto _ : state) s.engine->step();
}
BENCHMARK(BM_DissolvingFigures)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
