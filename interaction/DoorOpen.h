#pragma once
// A scripted door without auto-close: each use plays the opening or the closing clip on `Door`
// with its sound at full volume; the use object `DoorO` takes no touch while the door moves.
// It stays open until it is used again.

#include <gloam/clip_player.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

class DoorOpen : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Door;   // carries the ClipPlayer and the SoundEmitter
    gloam::Ref<gloam::SceneObject> DoorO;  // the use object; its collider is off while the door moves
    gloam::AnimationClip openClip;         // scene field "DoorOpen" (a member may not share the class's name)
    gloam::AnimationClip DoorClose;
    bool dclosed = true;                   // changes only when a motion has finished
    gloam::SoundClip openSound, closeSound;

    /// The use action: opens a shut door, closes an open one.
    void opendoor();
    gloam::Sequence Open();
    gloam::Sequence Close();

    static void describe(auto& c) {
        c.field("Door", &DoorOpen::Door);
        c.field("DoorO", &DoorOpen::DoorO);
        c.field("DoorOpen", &DoorOpen::openClip);
        c.field("DoorClose", &DoorOpen::DoorClose);
        c.field("dclosed", &DoorOpen::dclosed);
        c.field("openSound", &DoorOpen::openSound);
        c.field("closeSound", &DoorOpen::closeSound);
        c.operation("opendoor", &DoorOpen::opendoor);
        c.operation("Open", &DoorOpen::Open);
        c.operation("Close", &DoorOpen::Close);
    }

protected:
    /// One motion: use collider off, sound, clip, wait its length, use collider on, `dclosed` set
    /// to `closedAfter`.
    gloam::Sequence Move(gloam::AnimationClip clip, gloam::SoundClip sound, bool closedAfter);
};
