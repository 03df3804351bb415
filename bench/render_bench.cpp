// Drawing the shipped level: "Level1d" past the intro's hand-over with the torch on, the player in
// the hall, drawn by the renderer in a headless GL context (Mesa's llvmpipe here: the figure to
// beat on a real GPU). One iteration draws one frame; the CPU side is also measured on its own.
#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/gpu_context.h>
#include <gloam/input.h>
#include <gloam/render.h>

#include "alloc_counter.h"
#include "FadeInOut.h"
#include "GameLooks.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"

#include <cstdlib>
#include <filesystem>
#include <memory>


namespace {

using namespace gloam;

struct DrawnLevel {
    std::unique_ptr<GpuContext> gpu;
    ScriptRegistry registry = app::gameRegistry();
    std::unique_ptr<Engine> engine;
    SceneRenderer* renderer = nullptr;
    std::string error;

    DrawnLevel(int width, int height) {
        gpu = GpuContext::createHeadless(error);
        if (!gpu) return;
        FadeInOut::resetClassValues();
        resetQuestCounters();
        EngineConfig config;
        config.scenesDir = std::filesystem::path(GLOAM_SOURCE_DIR) / "scenes";
        engine = std::make_unique<Engine>(config, &registry);
        engine->log().setEcho(false);
        app::installGameSystems(*engine);
        if (!engine->boot("Level1d")) return;
        // Drawing starts at the hand-over: the intro's frames are not what is measured.
        while (engine->clock().time() < 37.5) engine->step();
        auto r = SceneRenderer::create(*engine, width, height, error);
        if (!r) return;
        app::installGameLooks(*r);
        renderer = r.get();
        engine->addSystem(std::move(r));
        if (Ref<FirstPersonKit> kit = FirstPersonKit::find()) kit->place({0, 0, -3});
        engine->input().pressKey("F");  // the torch
        for (int i = 0; i < 5; ++i) engine->step();
    }
    ~DrawnLevel() { engine.reset(); }  // the renderer goes before its context
    bool ready(benchmark::State& state) {
        if (renderer) return true;
        state.SkipWithError(("no drawing: " + error).c_str());
        return false;
    }
    void counters(benchmark::State& state) {
        const RenderStats& s = renderer->stats();
        state.counters["drawCalls"] = s.drawCalls;
        state.counters["objects"] = s.objects;
        state.counters["lights"] = s.lights;
        state.counters["glErrors"] = s.glErrors;
    }
};

// One frame drawn and read back (as a shot does), the game's own frame not included.
void BM_Render_ShippedLevelFrame(benchmark::State& state) {
    DrawnLevel level(int(state.range(0)), int(state.range(1)));
    if (!level.ready(state)) return;
    Image picture;
    for (auto _ : state) {
        level.renderer->drawFrame();
        level.renderer->readPixels(picture);
    }
    level.counters(state);
}
BENCHMARK(BM_Render_ShippedLevelFrame)->Args({1280, 720})->Args({320, 180})->Unit(benchmark::kMillisecond);

// The CPU side alone: the scene walk, culling, light choice, overlay text layout.
void BM_Render_ShippedLevelCpuSide(benchmark::State& state) {
    DrawnLevel level(1280, 720);
    if (!level.ready(state)) return;
    level.renderer->drawFrame();
    bench::AllocCounter allocs;
    for (auto _ : state) level.renderer->prepareFrame();
    allocs.report(state);
    level.counters(state);
}
BENCHMARK(BM_Render_ShippedLevelCpuSide)->Unit(benchmark::kMicrosecond);

}  // namespace
