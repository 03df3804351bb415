#pragma once
// Registers the menu and settings scripts (quality, languages, controls) with a registry.

namespace gloam {
class ScriptRegistry;
}

void registerMenuScripts(gloam::ScriptRegistry& registry);
