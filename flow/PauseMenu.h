#pragma once
// Quitting the level to the main menu: a fade, the player and overlay removed, the menu loaded.
// Its object must not sit under the player or the overlay, which it destroys.

#include <gloam/script_component.h>

class PauseMenu : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Player;
    gloam::Ref<gloam::SceneObject> OVLY;

    gloam::Sequence FirstTick();

    static void describe(auto& c) {
        c.field("Player", &PauseMenu::Player);
        c.field("OVLY", &PauseMenu::OVLY);
    }
};
