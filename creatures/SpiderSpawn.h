#pragma once
// SpiderSpawn: keeps producing copies of a spider at a point, by a dice roll each tick, up to a
// limit. The count only goes up: destroyed spiders are not replaced.
//
// Each copy is traced as "spider" {"object", "action": "spawned", "detail"}.

#include <gloam/script_component.h>

class SpiderSpawn : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Spider;         // the spider to copy (a template)
    gloam::Ref<gloam::SceneObject> SpawnLocation;  // where copies appear
    int MaxSpiderAmount = 200;
    int SpawnSpeed = 20;                           // dice size: a copy when it shows 1

    void Tick();

    static void describe(auto& c) {
        c.field("Spider", &SpiderSpawn::Spider);
        c.field("SpawnLocation", &SpiderSpawn::SpawnLocation);
        c.field("MaxSpiderAmount", &SpiderSpawn::MaxSpiderAmount);
        c.field("SpawnSpeed", &SpiderSpawn::SpawnSpeed);
    }

private:
    friend struct SpiderSpawnTestAccess;
    int SpiderAmount = 0;
    bool reported = false;  // a missing spider or location was logged
};
