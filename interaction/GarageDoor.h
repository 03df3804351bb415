#pragma once
// GarageDoor: flips the true/false parameter "openDoor" of the animator on its parent object (the
// animator's states do the moving). Used through Interactions and the E key. The animator's states
// carry no pose of their own, so a panel that must let walkers through when up says how far it
// rises (`openRise`): it is lifted that far when "openDoor" turns true and put back when false.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class GarageDoor : public gloam::ScriptComponent {
public:
    gloam::SoundClip garageDoorSound;  // played at the door at each toggle; none: silent
    float openRise = 0;                // metres the panel rises while open; 0: it stays put

    void ToggleDoor();

    static void describe(auto& c) {
        c.field("garageDoorSound", &GarageDoor::garageDoorSound);
        c.field("openRise", &GarageDoor::openRise);
        c.operation("ToggleDoor", &GarageDoor::ToggleDoor);
    }
};
