#pragma once
// One ending of the level: film noise over the player's view, a fade, the player and overlay
// removed (which stores the shake count), then the results screen.

#include <gloam/script_component.h>

class TheENDKaveth : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> PlayerCamera;  // carries the noise-and-scratches effect
    gloam::Ref<gloam::SceneObject> PL;            // the player
    gloam::Ref<gloam::SceneObject> OVLY;          // the overlay

    void FirstTick();
    gloam::Sequence SS();

    static void describe(auto& c) {
        c.field("PlayerCamera", &TheENDKaveth::PlayerCamera);
        c.field("PL", &TheENDKaveth::PL);
        c.field("OVLY", &TheENDKaveth::OVLY);
    }
};
