/*
 * Filters entering colliders by tag, then unlocks the door's key lock and destroys the key's own
 * object.
 */
#include "KeyScript.h"

#include <gloam/engine.h>
#include <gloam/keyed_door.h>

using namespace gloam;

void KeyScript::VolumeEntered(Collider& other) {
    if (other.object().compareTag(PlayerTag)) GetKey();
}

void KeyScript::GetKey() {
    Door->getComponent<KeyedDoor>()->keyLock.unlocked = true;
    if (engine().tracing())
        engine().trace("key", {{"object", object().name()}, {"door", Door->name()}});
    gloam::destroy(object());
}
