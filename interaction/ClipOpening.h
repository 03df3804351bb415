#pragma once
// ClipOpening: the shared behaviour of the openings worked by the E key inside a trigger volume
// (DoorOpening, DoorOpeningInterior, WindowOpening). While the player (tag "Player") is inside the
// object's volume, E plays the open clip, or the close clip when it is open, on the object's own
// ClipPlayer. A press during a clip cuts it off and plays the other one. The scene places such an
// object closed.

#include <gloam/collider.h>
#include <gloam/script_component.h>

class ClipOpening : public gloam::ScriptComponent {
public:
    bool InZone = false;    // the player is inside the volume
    bool InOpened = false;  // the opening is open (or opening)

    void VolumeEntered(gloam::Collider& other);
    void VolumeExited(gloam::Collider& other);
    void Tick();

    static void describe(auto& c) {
        c.field("InZone", &ClipOpening::InZone);
        c.field("InOpened", &ClipOpening::InOpened);
    }

protected:
    ClipOpening(const char* openClip, const char* closeClip) : openClip_(openClip), closeClip_(closeClip) {}

private:
    const char* openClip_;
    const char* closeClip_;
};
