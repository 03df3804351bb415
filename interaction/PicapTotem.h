#pragma once
// One totem of the totem quest. Picap (started by name when the totem is taken) counts it, swaps
// the lying totem for the taken one and breaks the picture into TV artefacts for 5.25 s.
// Place this script on an object that stays on (the totem's root, not `TotemOFF`): switching its
// object off ends the wait, and the distortion then stays on.

#include <gloam/script_component.h>

class PicapTotem : public gloam::ScriptComponent {
public:
    static constexpr double kDistortionTime = 5.25;  // seconds of game time

    gloam::Ref<gloam::SceneObject> TotemOFF;      // the totem as it lies in the level
    gloam::Ref<gloam::SceneObject> TotemON;       // the totem as taken
    gloam::Ref<gloam::SceneObject> PlayerCamera;  // carries the TvArtefactEffect

    /// Each run counts a totem, also a second run on the same totem.
    gloam::Sequence Picap();

    static void describe(auto& c) {
        c.field("TotemOFF", &PicapTotem::TotemOFF);
        c.field("TotemON", &PicapTotem::TotemON);
        c.field("PlayerCamera", &PicapTotem::PlayerCamera);
        c.operation("Picap", &PicapTotem::Picap);
    }
};
