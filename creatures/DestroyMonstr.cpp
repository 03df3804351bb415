/*
 * Lets only colliders that MonsterVolume takes for a monster trigger the destruction.
 */
#include "DestroyMonstr.h"

#include "MonsterVolume.h"

void DestroyMonstr::VolumeEntered(gloam::Collider& other) {
    if (!MonsterVolume::isMonster(other)) return;
    MonsterVolume::destroyAll(*this, objectsToDelete, selfDestroy);
}
