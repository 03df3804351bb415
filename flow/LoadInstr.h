#pragma once
// The "LoadGame" screen: its two controls appear five seconds after it opens.

#include <gloam/script_component.h>

class LoadInstr : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> BattnLogo;
    gloam::Ref<gloam::SceneObject> BattnCey;

    void FirstTick();
    gloam::Sequence taymer();

    static void describe(auto& c) {
        c.field("BattnLogo", &LoadInstr::BattnLogo);
        c.field("BattnCey", &LoadInstr::BattnCey);
    }
};
