#pragma once
// The "LoadGame" screen's go-on control: one second after the touch, the intro loads under a fade.

#include <gloam/script_component.h>

class LoadLevel : public gloam::ScriptComponent {
public:
    /// Its collider goes off at the first touch; the control's own object makes it single-touch.
    gloam::Ref<gloam::SceneObject> DoorO;

    gloam::Sequence Tapped();

    static void describe(auto& c) { c.field("DoorO", &LoadLevel::DoorO); }
};
