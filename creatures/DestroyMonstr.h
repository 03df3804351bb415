#pragma once
// DestroyMonstr: a volume that removes objects when a monster walks in. When a collider whose
// object is tagged "Monstri" enters the volume on this object, it destroys each object of
// `objectsToDelete`, then, with `selfDestroy`, its own object. Other colliders change nothing.

#include <gloam/collider.h>
#include <gloam/script_component.h>

#include <vector>

class DestroyMonstr : public gloam::ScriptComponent {
public:
    std::vector<gloam::Ref<gloam::SceneObject>> objectsToDelete;
    bool selfDestroy = true;

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("objectsToDelete", &DestroyMonstr::objectsToDelete);
        c.field("selfDestroy", &DestroyMonstr::selfDestroy);
    }
};
