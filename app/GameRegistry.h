#pragma once
// What the game adds to an engine: every script class its scenes can name (the host's
// components and each subsystem's) and the engine systems they run on.

#include <gloam/registry.h>

#include <filesystem>
#include <memory>

namespace gloam {
class Engine;
}

namespace gloam::app {

gloam::ScriptRegistry gameRegistry();

/// Installs the engine systems the game's scripts need (physics), before the first scene loads.
void installGameSystems(gloam::Engine& engine);

/// A fresh engine on `scenes` as the game starts a scene: class-wide values at their defaults,
/// the game's systems installed, the build list read; no scene loaded yet. `registry` must
/// outlive the engine.
std::unique_ptr<gloam::Engine> freshGameEngine(const std::filesystem::path& scenes, const gloam::ScriptRegistry& registry);

}  // namespace gloam::app
