#pragma once
// An apparition of the ghost girl: three poses switched in turn while the player's camera rolls
// under the VHS-tracking distortion.

#include <gloam/script_component.h>

class StartTarget1 : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Kaveth1, Kaveth2, Kaveth3;  // the three poses
    gloam::Ref<gloam::SceneObject> PlayerCamera;               // carries the VhsTrackingEffect

    void FirstTick();
    gloam::Sequence Sinema();

    static void describe(auto& c) {
        c.field("Kaveth1", &StartTarget1::Kaveth1);
        c.field("Kaveth2", &StartTarget1::Kaveth2);
        c.field("Kaveth3", &StartTarget1::Kaveth3);
        c.field("PlayerCamera", &StartTarget1::PlayerCamera);
        c.operation("Sinema", &StartTarget1::Sinema);
    }
};
