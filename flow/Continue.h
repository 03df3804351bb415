#pragma once
// The main menu's continue control: shows its available or unavailable form from "CON".

#include <gloam/script_component.h>

class Continue : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> ContinueON;
    gloam::Ref<gloam::SceneObject> ContinueOFF;

    void FirstTick();

    static void describe(auto& c) {
        c.field("ContinueON", &Continue::ContinueON);
        c.field("ContinueOFF", &Continue::ContinueOFF);
    }
};
