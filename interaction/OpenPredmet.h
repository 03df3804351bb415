#pragma once
// A drawer, a lid or a cupboard door that closes by itself: each use plays the opening or closing
// clip on `DoorAnimationRoot` with its sound; 10 s after it has opened it closes unless it was
// closed by hand first. The use object `DoorOFFpicap` takes no touch while it moves.

#include <gloam/clip_player.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

class OpenPredmet : public gloam::ScriptComponent {
public:
    static constexpr double kAutoCloseDelay = 10;  // seconds of game time after the opening ended

    gloam::Ref<gloam::SceneObject> DoorAnimationRoot;  // carries the ClipPlayer and the SoundEmitter
    gloam::Ref<gloam::SceneObject> DoorOFFpicap;       // the use object; its collider is off while it moves
    gloam::AnimationClip DoorOpen, DoorClose;
    bool dclosed = true;    // changes only when a motion has finished
    bool autoclose = true;  // a pending auto-close may still close it
    gloam::SoundClip openSound, closeSound;
    float openvolum = 0, closevolum = 0;  // volume scales of the two sounds

    /// The use action: opens when shut, closes when open.
    void opendoor();
    gloam::Sequence Open();
    gloam::Sequence Close();
    /// Started by Open under this name; Open and Close stop it by that name.
    gloam::Sequence AutoCloseF();

    static void describe(auto& c) {
        c.field("DoorAnimationRoot", &OpenPredmet::DoorAnimationRoot);
        c.field("DoorOFFpicap", &OpenPredmet::DoorOFFpicap);
        c.field("DoorOpen", &OpenPredmet::DoorOpen);
        c.field("DoorClose", &OpenPredmet::DoorClose);
        c.field("dclosed", &OpenPredmet::dclosed);
        c.field("autoclose", &OpenPredmet::autoclose);
        c.field("openSound", &OpenPredmet::openSound);
        c.field("closeSound", &OpenPredmet::closeSound);
        c.field("openvolum", &OpenPredmet::openvolum);
        c.field("closevolum", &OpenPredmet::closevolum);
        c.operation("opendoor", &OpenPredmet::opendoor);
        c.operation("Open", &OpenPredmet::Open);
        c.operation("Close", &OpenPredmet::Close);
        c.operation("AutoCloseF", &OpenPredmet::AutoCloseF);
    }
};
