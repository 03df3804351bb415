// Falling props per frame: a room of crates with mn_FallingObject dropped from the shelf height,
// bouncing, spinning and settling on a real Bullet world, and the same number falling loose
// through the floor with their colliders off. The scene is loaded afresh every 3 s of frames, so
// the figure covers the fall, the impacts and the settling, not only sleeping bodies.
#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "CreatureScripts.h"

#include <memory>
#include <string>

namespace {

using namespace gloam;

std::string propsScene(int props, float drop, float persistence) {
    std::string json = R"({"objects": [{"name": "Floor", "position": [0, -0.5, 0], "components": [
        {"type": "Collider", "size": [40, 1, 40]}]})";
    for (int i = 0; i < props; ++i) {
        const float x = float(i % 10) * 1.5f - 7, z = float(i / 10) * 1.5f - 7;
        json += R"(, {"name": "Prop)" + std::to_string(i) + R"(", "position": [)" + std::to_string(x) + ", " +
                std::to_string(drop + 0.2f) + ", " + std::to_string(z) + R"(], "components": [
            {"type": "Collider", "size": [0.4, 0.4, 0.4]}, {"type": "Rigidbody", "mass": 4, "angularDrag": 1},
            {"type": "SoundEmitter"},
            {"type": "mn_FallingObject", "m_Persistence": )" + std::to_string(persistence) +
                R"(, "m_BounceSounds": ["thud", "knock"]}]})";
    }
    return json + "]}";
}

void falling(benchmark::State& state, float drop, float persistence) {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    registerPhysicsComponents(registry);
    registerCreatureScripts(registry);
    Engine engine(EngineConfig{}, &registry);
    installPhysics(engine);
    const std::string json = propsScene(int(state.range(0)), drop, persistence);
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 180 == 0) {
            state.PauseTiming();
            engine.loadSceneFromString(json, "bench");
            state.ResumeTiming();
        }
        engine.step();
    }
}

// Dropped from 2 m: hard impacts with sounds and spins, then soft contacts, then rest.
void BM_FallingProps(benchmark::State& state) { falling(state, 2, 1); }
// Dropped from 5 cm with m_Persistence -1: the first soft contact lets each one through the floor.
void BM_FallingProps_Loose(benchmark::State& state) { falling(state, 0.05f, -1); }
BENCHMARK(BM_FallingProps)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallingProps_Loose)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
