#pragma once
// Registers the level-scripting scripts (cut-scene timelines, camera scares, trigger and prop helpers) with a registry.

namespace gloam {
class ScriptRegistry;
}

void registerScriptingScripts(gloam::ScriptRegistry& registry);
