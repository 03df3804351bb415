// Chasers: 50 of them on a 100 m x 100 m floor with a player running round its middle, one 60 Hz
// frame at a time, idle (the player out of every chaser's range) and all chasing at once. A chaser switches
// its agent on, sets its destination to the player (a full path plan) and, when idle or standing,
// switches it off again, every frame; these figures say what that costs.

#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "CreatureScripts.h"

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace {

using namespace gloam;

constexpr int kChasers = 50;

// Runs round the middle of the floor on a 30 m circle at 3 m/s, faster than the chasers' 2 m/s.
struct Circler : ScriptComponent {
    float angle = 0;
    void Tick() {
        angle += 3.0f / 30.0f * engine().clock().deltaTime();
        transform().setPosition({50 + 30 * std::cos(angle), 0, 50 + 30 * std::sin(angle)});
    }
};

// Chasers on a 10 x 5 grid, 10 m apart, with `fields` on each; walls every 20 m with doorways,
// so paths bend.
std::string level(const std::string& fields) {
    std::string objects = R"({"name": "Floor", "position": [50, -0.1, 50], "components": [
        {"type": "Collider", "size": [100, 0.2, 100]}, {"type": "NavMeshSource"}]})";
    for (int i = 1; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            objects += fmt::format(R"(, {{"name": "Wall{}{}", "position": [{}, 1.5, {}], "components": [
        {{"type": "Collider", "size": [0.4, 3, 16]}}, {{"type": "NavMeshSource", "surface": "obstacle"}}]}})",
                                   i, j, i * 20, j * 20 + 8);
    for (int i = 0; i < kChasers; ++i)
        objects += fmt::format(R"(, {{"name": "Chaser{}", "tag": "Monstri", "position": [{}, 0, {}], "components": [
        {{"type": "NavAgent", "speed": 2}}, {{"type": "SoundEmitter"}},
        {{"type": "AI", "anim": "Chaser{}/Body", "attack": "claw"{}}}],
      "children": [{{"name": "Body", "components": [{{"type": "ClipPlayer", "clips": ["idle_headless", "walkfowardheadless", "attack1"]}}]}}]}})",
                               i, 5 + (i % 10) * 10, 5 + (i / 10) * 20, i, fields);
    objects += R"(, {"name": "Player", "tag": "Player", "position": [80, 0, 50], "components": [
        {"type": "PlayerDamageReceiver", "health": 1e9}, {"type": "Circler"}]})";
    return R"({"objects": [)" + objects + "]}";
}

void run(benchmark::State& state, const std::string& fields) {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    registerPhysicsComponents(registry);
    registerNavigationComponents(registry);
    registerPlayerComponents(registry);
    registerCreatureScripts(registry);
    registry.add<Circler>("Circler");
    Engine e({}, &registry);
    installPhysics(e);
    installNavigation(e);
    if (!e.loadSceneFromString(level(fields), "chasers")) state.SkipWithError("the level did not load");
    for (int i = 0; i < 60; ++i) e.step();
    for (auto _ : state) e.step();
}

// The player is farther than every chaser's chase range.
void BM_Chasers50_Idle(benchmark::State& state) { run(state, R"(, "chaseRange": 1)"); }
BENCHMARK(BM_Chasers50_Idle)->Unit(benchmark::kMicrosecond);

// Every chaser walks after the circling player; those it passes close by stand and strike.
void BM_Chasers50_Chasing(benchmark::State& state) {
    run(state, R"(, "chaseRange": 200, "giveUpRange": 300, "dontComeCloserRange": 1)");
}
BENCHMARK(BM_Chasers50_Chasing)->Unit(benchmark::kMicrosecond);

}  // namespace
