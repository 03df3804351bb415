#pragma once
// Registers the level-scripting scripts (cut-scene timelines, camera scares) with a registry.

namespace gloam {
class ScriptRegistry;
}

void registerScriptingScripts(gloam::ScriptRegistry& registry);
