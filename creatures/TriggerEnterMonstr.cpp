#include "TriggerEnterMonstr.h"

#include "MonsterVolume.h"

void TriggerEnterMonstr::VolumeEntered(gloam::Collider& other) {
    if (!MonsterVolume::isMonster(other)) return;
    // Entries that read none (left empty, or already destroyed) are passed over; the rest of
    // the list still takes effect.
    for (const gloam::Ref<gloam::SceneObject>& o : objectsToSet)
        if (o) o->setActive(active);
    MonsterVolume::destroyAll(*this, objectsToDelete, selfDestroy);
}
