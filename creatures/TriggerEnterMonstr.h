#pragma once
// TriggerEnterMonstr: a volume that reacts to a monster. When a collider whose object is tagged
// "Monstri" enters the volume on this object, it sets each object of `objectsToSet` active or
// inactive (`active`), destroys each object of `objectsToDelete`, then, with `selfDestroy`,
// destroys its own object (so it fires once). Other colliders change nothing.

#include <gloam/collider.h>
#include <gloam/script_component.h>

#include <vector>

class TriggerEnterMonstr : public gloam::ScriptComponent {
public:
    std::vector<gloam::Ref<gloam::SceneObject>> objectsToSet;
    std::vector<gloam::Ref<gloam::SceneObject>> objectsToDelete;
    bool active = true;       // the state given to each object of objectsToSet
    bool selfDestroy = true;

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("objectsToSet", &TriggerEnterMonstr::objectsToSet);
        c.field("objectsToDelete", &TriggerEnterMonstr::objectsToDelete);
        c.field("active", &TriggerEnterMonstr::active);
        c.field("selfDestroy", &TriggerEnterMonstr::selfDestroy);
    }
};
