#include "CreatureScripts.h"

#include "AI.h"
#include "AIMuvi.h"
#include "AIZvuk.h"
#include "CreateSpidersOnKlick.h"
#include "DestroyMonstr.h"
#include "HauntedBabyDoll.h"
#include "HauntedLaughingDoll.h"
#include "HauntedMonkeyDoll.h"
#include "HauntedVentriloquistDoll.h"
#include "Infernal_Dog_AI.h"
#include "SpiderMove.h"
#include "SpiderSpawn.h"
#include "TriggerEnterMonstr.h"
#include "mn_FallingObject.h"

#include <gloam/registry.h>

void registerCreatureScripts(gloam::ScriptRegistry& registry) {
    // Chasers and monster volumes. The chasers' classes sit in the namespace creatures (the
    // namespace AI is the monster's), but scene data knows them by their plain names.
    registry.add<creatures::AI>("AI");
    registry.add<creatures::AIMuvi>("AIMuvi");
    registry.add<creatures::AIZvuk>("AIZvuk");
    registry.add<TriggerEnterMonstr>("TriggerEnterMonstr");
    registry.add<DestroyMonstr>("DestroyMonstr");
    registry.add<Infernal_Dog_AI>("Infernal_Dog_AI");
    registry.add<SpiderMove>("SpiderMove");
    registry.add<SpiderSpawn>("SpiderSpawn");
    registry.add<CreateSpidersOnKlick>("CreateSpidersOnKlick");
    registry.add<HauntedBabyDoll>("HauntedBabyDoll");
    registry.add<HauntedLaughingDoll>("HauntedLaughingDoll");
    registry.add<HauntedMonkeyDoll>("HauntedMonkeyDoll");
    registry.add<HauntedVentriloquistDoll>("HauntedVentriloquistDoll");
    registry.add<mn_FallingObject>("mn_FallingObject");
}
