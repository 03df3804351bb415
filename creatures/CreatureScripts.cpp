#include "CreatureScripts.h"

#include "CreateSpidersOnKlick.h"
#include "HauntedBabyDoll.h"
#include "HauntedLaughingDoll.h"
#include "HauntedMonkeyDoll.h"
#include "HauntedVentriloquistDoll.h"
#include "Infernal_Dog_AI.h"
#include "SpiderMove.h"
#include "SpiderSpawn.h"

#include <gloam/registry.h>

void registerCreatureScripts(gloam::ScriptRegistry& registry) {
    registry.add<Infernal_Dog_AI>("Infernal_Dog_AI");
    registry.add<SpiderMove>("SpiderMove");
    registry.add<SpiderSpawn>("SpiderSpawn");
    registry.add<CreateSpidersOnKlick>("CreateSpidersOnKlick");
    registry.add<HauntedBabyDoll>("HauntedBabyDoll");
    registry.add<HauntedLaughingDoll>("HauntedLaughingDoll");
    registry.add<HauntedMonkeyDoll>("HauntedMonkeyDoll");
    registry.add<HauntedVentriloquistDoll>("HauntedVentriloquistDoll");
}
