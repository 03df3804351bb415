/*
 * Opens a note, playing its sound before swapping the world object for the page.
 */
#include "ZPOpen.h"

void ZPOpen::Open() {
    gloam::Ref<gloam::SoundEmitter> emitter = Saund->getComponent<gloam::SoundEmitter>();
    emitter->clip = openSound;
    emitter->PlayOneShot(openSound, kVolume);
    ZAPISKA3D->setActive(false);
    ZAPISKAOVLY->setActive(true);
}
