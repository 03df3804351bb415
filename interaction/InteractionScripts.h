#pragma once
// Registers the world-interaction scripts.

namespace gloam {
class ScriptRegistry;
}

void registerInteractionScripts(gloam::ScriptRegistry& registry);
