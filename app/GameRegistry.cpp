#include "GameRegistry.h"

#include "FlowScripts.h"
#include "MenuScripts.h"

namespace gloam::app {

gloam::ScriptRegistry gameRegistry() {
    // A new subsystem adds its register call here and its library to app/CMakeLists.txt.
    gloam::ScriptRegistry registry = gloam::ScriptRegistry::withHostComponents();
    registerFlowScripts(registry);
    registerMenuScripts(registry);
    return registry;
}

}  // namespace gloam::app
