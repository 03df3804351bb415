/*
 * Does only the hiding; the countdown, the showing and the removal of the object come from
 * MonsterSpawnTimer's Tick.
 */
#include "SP11.h"

void SP11::Created() { monstr->setActive(false); }
