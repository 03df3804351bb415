#include "GameRegistry.h"

#include "CreatureScripts.h"
#include "FlowScripts.h"
#include "InteractionScripts.h"
#include "MenuScripts.h"
#include "MonsterScripts.h"
#include "PerceptionScripts.h"
#include "ScriptingScripts.h"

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

}  // namespace gloam::app
