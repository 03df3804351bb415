#pragma once
// The level's death object: the kit activates it when the player dies. It fades to the cover,
// removes the player and the overlay, and opens the death screen.

#include <gloam/script_component.h>

class DeadLevel : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Player;  // replaced at FirstTick by the object tagged "Player"
    gloam::Ref<gloam::SceneObject> OVLY;    // replaced at FirstTick by the object tagged "OVLY"

    void FirstTick();
    /// Switched on at load, it ends the level at once.
    void CheckScene(gloam::SceneCheck& check) const;
    gloam::Sequence Dead();

    static void describe(auto& c) {
        c.field("Player", &DeadLevel::Player).optional();  // found by its tag when the level ends
        c.field("OVLY", &DeadLevel::OVLY).optional();
    }
};
