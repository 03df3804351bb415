/*
 * Adds up the clock's time at each physics step and destroys its own object at the first step
 * where the total exceeds LifeTime; a total equal to it is not enough.
 */
#include "Sparks01.h"

#include <gloam/engine.h>

void Sparks01::PhysicsTick() {
    RespawnTime += engine().clock().deltaTime();
    if (RespawnTime > LifeTime) gloam::destroy(gloam::Ref<gloam::SceneObject>(object()));
}
