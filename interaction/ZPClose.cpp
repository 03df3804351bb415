/*
 * Closes a note's page, looking up the emitter on Saund each time.
 */
#include "ZPClose.h"

void ZPClose::Close() {
    gloam::Ref<gloam::SoundEmitter> emitter = Saund->getComponent<gloam::SoundEmitter>();
    emitter->clip = openSound;
    emitter->PlayOneShot(openSound, kVolume);
    ZAPISKAOVLY->setActive(false);
}
