#pragma once
// The death screen ("DeadL"): shows its two panels one after the other and returns to the main
// menu by itself six seconds after it opened.

#include <gloam/script_component.h>

class DeadLevelE : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Konec;   // first panel
    gloam::Ref<gloam::SceneObject> Lengui;  // second panel

    void FirstTick();
    gloam::Sequence RES();
    gloam::Sequence LOADMENU();

    static void describe(auto& c) {
        c.field("Konec", &DeadLevelE::Konec);
        c.field("Lengui", &DeadLevelE::Lengui);
    }
};
