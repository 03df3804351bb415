#include "CreatureScripts.h"

#include "Infernal_Dog_AI.h"

#include <gloam/registry.h>

void registerCreatureScripts(gloam::ScriptRegistry& registry) {
    registry.add<Infernal_Dog_AI>("Infernal_Dog_AI");
}
