// The shipped Level1d loaded as the game loads it (from the scenes folder, so that its includes
// join it), on an engine with navigation and nothing else: for benchmarks of its navigation mesh.
#pragma once

#include <gloam/engine.h>
#include <gloam/navigation_system.h>
#include <gloam/registry.h>

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

struct ShippedNavLevel {
    gloam::ScriptRegistry registry = withNavigation();
    gloam::Engine engine{config(), &registry};
    gloam::NavigationSystem& nav = gloam::installNavigation(engine);

    ShippedNavLevel() {
        engine.log().setEcho(false);
        std::ifstream in(std::string(GLOAM_SOURCE_DIR) + "/scenes/Level1d.json");
        std::stringstream text;
        text << in.rdbuf();
        engine.loadSceneFromString(text.str(), "Level1d");
    }

private:
    static gloam::ScriptRegistry withNavigation() {
        gloam::ScriptRegistry registry = gloam::ScriptRegistry::withHostComponents();
        gloam::registerNavigationComponents(registry);
        return registry;
    }
    static gloam::EngineConfig config() {
        gloam::EngineConfig c;
        c.scenesDir = std::string(GLOAM_SOURCE_DIR) + "/scenes";
        return c;
    }
};

}  // namespace bench
