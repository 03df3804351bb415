#pragma once
// GarageDoor: flips the true/false parameter "openDoor" of the animator on its parent object (the
// animator's states do the moving). Used through Interactions and the E key.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class GarageDoor : public gloam::ScriptComponent {
public:
    gloam::SoundClip garageDoorSound;  // played at the door at each toggle; none: silent

    void ToggleDoor();

    static void describe(auto& c) {
        c.field("garageDoorSound", &GarageDoor::garageDoorSound);
        c.operation("ToggleDoor", &GarageDoor::ToggleDoor);
    }
};
