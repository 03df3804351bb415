#pragma once
// A volume that switches one object off at the player's first entry; later entries do nothing.

#include <gloam/collider.h>
#include <gloam/script_component.h>

class TT : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> offl;

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) { c.field("offl", &TT::offl); }

private:
    bool triggerEnter = false;  // the player has been in once
};
