// The player's sight lines per frame: the gaze Look checking every frame (updateTime 0) in a room of
// N gaze items, and the screen-centre door ray of Interactions, on the real physics world. The
// gaze finds its item through the registry keyed by collider, so the cost should not grow with N.
#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "InteractionScripts.h"

#include <memory>
#include <string>

namespace {

using namespace gloam;

struct SightScene {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine;

    explicit SightScene(const std::string& json) {
        registerPhysicsComponents(registry);
        registerInteractionScripts(registry);
        engine = std::make_unique<Engine>(EngineConfig{}, &registry);
        installPhysics(*engine);
        engine->loadSceneFromString(json, "bench");
        for (int i = 0; i < 10; ++i) engine->step();
    }
};

// N items on a 1 m grid beyond the first, which stands 1 m ahead of the looker.
std::string gazeScene(int items, bool look = true) {
    std::string json = std::string(R"({"objects": [{"name": "Player", "components": [)") +
                       (look ? R"({"type": "Look", "m_camera": "Player/Eye", "updateTime": 0})" : "") + R"(],
                                        "children": [{"name": "Eye", "position": [0, 0.5, 0]}]})";
    for (int i = 0; i < items; ++i) {
        const int x = i == 0 ? 0 : 2 + (i % 40), z = i == 0 ? 1 : 3 + i / 40;
        json += R"(, {"name": "Item)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", 0, " +
                std::to_string(z) + R"(], "components": [{"type": "Collider", "center": [0, 0.5, 0], "size": [0.4, 0.4, 0.4]},
                    {"type": "InteractiveItem", "actionType": 5, "selfDestroy": false}]})";
    }
    return json + "]}";
}

void BM_GazeCheckEveryFrame(benchmark::State& state) {
    SightScene s(gazeScene(int(state.range(0))));
    for (auto _ : state) s.engine->step();
    state.SetLabel(std::to_string(state.range(0)) + " items");
}
BENCHMARK(BM_GazeCheckEveryFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same rooms without a looker: what the frame costs anyway (the items' colliders, the engine).
void BM_GazeItemsWithoutLooker(benchmark::State& state) {
    SightScene s(gazeScene(int(state.range(0)), false));
    for (auto _ : state) s.engine->step();
    state.SetLabel(std::to_string(state.range(0)) + " items");
}
BENCHMARK(BM_GazeItemsWithoutLooker)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DoorRayEveryFrame(benchmark::State& state) {
    std::string json = R"({"objects": [{"name": "Player", "components": [{"type": "Interactions", "rayDistance": 3}],
        "children": [{"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]},
        {"name": "Door", "position": [0, 1.6, 2], "components": [{"type": "Collider", "size": [1, 2, 0.1]}, {"type": "Door"}]}]})";
    SightScene s(json);
    for (auto _ : state) s.engine->step();
}
BENCHMARK(BM_DoorRayEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrameWithPhysics(benchmark::State& state) {
    SightScene s(R"({"objects": [{"name": "Player"}]})");
    for (auto _ : state) s.engine->step();
}
BENCHMARK(BM_EmptyFrameWithPhysics)->Unit(benchmark::kMicrosecond);

}  // namespace
