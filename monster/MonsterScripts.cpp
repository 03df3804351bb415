/*
 * Ties each monster script class to the name that scene data uses for it, dotted where the class
 * sits in a namespace.
 */
#include "MonsterScripts.h"

#include "MonsterAI.h"
#include "MonsterAnimatorController.h"
#include "Waypoint.h"

#include <gloam/registry.h>

void registerMonsterScripts(gloam::ScriptRegistry& registry) {
    registry.add<AI::Waypoint>("AI.Waypoint");
    registry.add<AI::MonsterAI>("AI.MonsterAI");
    registry.add<MonsterAnimatorController>("MonsterAnimatorController");
}
