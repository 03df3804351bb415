#include "MonsterSpawnTimer.h"

#include <gloam/engine.h>

void MonsterSpawnTimer::Tick() {
    RespawnTime += gloam::gameClock().deltaTime();
    if (RespawnTime <= LifeTime) return;
    // Without a monster the timer still goes away: one error, not one every frame.
    engine().destroy(object());
    if (gloam::SceneObject* m = monstr.get()) m->setActive(true);
    else engine().log().error("{}: no monster to show (monstr is not set)", ScriptComponent::describe());
}
