#pragma once
// The pause overlay's main-menu control: switches on the object that carries PauseMenu.

#include <gloam/script_component.h>

class PauseOVLY : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Load;  // carries PauseMenu; inactive until the player quits

    void MM();

    static void describe(auto& c) {
        c.field("Load", &PauseOVLY::Load);
        c.operation("MM", &PauseOVLY::MM);
    }
};
