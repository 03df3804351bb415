/*
 * Gathers the script classes into one registry and turns it into an engine ready for its first
 * scene. The registry is built once and handed on by reference; the engine receives only its
 * address. The first scene load is left to the caller.
 */
#include "GameRegistry.h"

#include "CreatureScripts.h"
#include "FadeInOut.h"
#include "FlowScripts.h"
#include "InteractionScripts.h"
#include "MenuScripts.h"
#include "MonsterScripts.h"
#include "PerceptionScripts.h"
#include "ScriptingScripts.h"

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>

namespace gloam::app {

gloam::ScriptRegistry gameRegistry() {
    // A new subsystem adds its register call here and its library to app/CMakeLists.txt.
    gloam::ScriptRegistry registry = gloam::ScriptRegistry::withHostComponents();
    gloam::registerPhysicsComponents(registry);
    gloam::registerNavigationComponents(registry);
    gloam::registerPlayerComponents(registry);
    registerFlowScripts(registry);
    registerPerceptionScripts(registry);
    registerMonsterScripts(registry);
    registerCreatureScripts(registry);
    registerScriptingScripts(registry);
    registerMenuScripts(registry);
    registerInteractionScripts(registry);
    return registry;
}

void installGameSystems(gloam::Engine& engine) {
    gloam::installPhysics(engine);
    gloam::installNavigation(engine);
}

std::unique_ptr<gloam::Engine> freshGameEngine(const std::filesystem::path& scenes, const gloam::ScriptRegistry& registry) {
    // FadeInOut's class-wide values and the quest counters live outside the engine, so without
    // these two resets a second engine in the same process would start with the previous run's
    // values.
    FadeInOut::resetClassValues();
    resetQuestCounters();
    gloam::EngineConfig config;
    config.scenesDir = scenes;
    auto engine = std::make_unique<gloam::Engine>(config, &registry);
    installGameSystems(*engine);
    engine->loadBuildList();
    return engine;
}

}  // namespace gloam::app
