#pragma once
// Registers the game-flow scripts (fader, boot, level entry and exit) with a registry.

namespace gloam {
class ScriptRegistry;
}

void registerFlowScripts(gloam::ScriptRegistry& registry);
