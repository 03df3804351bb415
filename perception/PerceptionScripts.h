#pragma once
// Registers the perception scripts (health, the senses, trigger relays) with a registry.

namespace gloam {
class ScriptRegistry;
}

void registerPerceptionScripts(gloam::ScriptRegistry& registry);
