#pragma once
// What the game adds to an engine: every script class its scenes can name (the host's
// components and each subsystem's) and the engine systems they run on.

#include <gloam/registry.h>

namespace gloam {
class Engine;
}

namespace gloam::app {

gloam::ScriptRegistry gameRegistry();

/// Installs the engine systems the game's scripts need (physics), before the first scene loads.
void installGameSystems(gloam::Engine& engine);

}  // namespace gloam::app
