#pragma once
// Registers the monster's scripts (waypoints, the animator bridge, the monster's brain).

namespace gloam {
class ScriptRegistry;
}

void registerMonsterScripts(gloam::ScriptRegistry& registry);
