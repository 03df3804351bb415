#pragma once
// The timer behind SP, SP11 and SP2: counts game time from its first frame and, once more than
// LifeTime seconds have passed, switches `monstr` on and removes its own object.

#include <gloam/script_component.h>

class MonsterSpawnTimer : public gloam::ScriptComponent {
public:
    float LifeTime = 5.1f;  // seconds
    gloam::Ref<gloam::SceneObject> monstr;

    void Tick();

    static void describe(auto& c) {
        c.field("LifeTime", &MonsterSpawnTimer::LifeTime);
        c.field("monstr", &MonsterSpawnTimer::monstr);
    }

protected:
    float RespawnTime = 0;  // seconds counted so far
};
