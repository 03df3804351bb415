#pragma once
// Every script class the game's scenes can name: the host's components and each subsystem's.

#include <gloam/registry.h>

namespace gloam::app {

gloam::ScriptRegistry gameRegistry();

}  // namespace gloam::app
