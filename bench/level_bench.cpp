// The shipped level as the program runs it: "Level1d" booted from the scenes folder with the
// game's scripts (every include, every area's creatures and lights), past the intro's hand-over,
// with the spider attic woken and the player walking the hall from end to end. One iteration is
// one 60 Hz frame.

#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/navigation_system.h>

#include "FadeInOut.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"

#include <filesystem>
#include <memory>

namespace {

using namespace gloam;

constexpr double kHandOver = 37.5;  // s: the intro gives the player the controls at 37

struct ShippedLevel {
    ScriptRegistry registry = app::gameRegistry();
    std::unique_ptr<Engine> engine;

    ShippedLevel() {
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
}
BENCHMARK(BM_Frame_ShippedLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
