#pragma once
// The results screen's return control: one second after the touch, the main menu loads under a
// fade.

#include <gloam/script_component.h>

class END1 : public gloam::ScriptComponent {
public:
    /// Its collider goes off at the first touch; the control's own object makes it single-touch.
    gloam::Ref<gloam::SceneObject> DoorO;

    gloam::Sequence Tapped();

    static void describe(auto& c) { c.field("DoorO", &END1::DoorO); }
};
