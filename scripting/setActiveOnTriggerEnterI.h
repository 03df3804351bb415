#pragma once
// A volume that switches objects on (or off) when the player walks in, then goes away unless told
// to repeat on every entry.

#include <gloam/collider.h>
#include <gloam/script_component.h>

#include <vector>

class setActiveOnTriggerEnterI : public gloam::ScriptComponent {
public:
    std::vector<gloam::Ref<gloam::SceneObject>> objectsToSet;
    bool active = true;       // the state the objects get
    bool selfDestroy = true;  // false: acts on every entry

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("objectsToSet", &setActiveOnTriggerEnterI::objectsToSet);
        c.field("active", &setActiveOnTriggerEnterI::active);
        c.field("selfDestroy", &setActiveOnTriggerEnterI::selfDestroy);
    }
};
