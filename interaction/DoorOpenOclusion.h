#pragma once
// A scripted door in a doorway with an occlusion portal: as OpenPredmet (auto-close 10 s after it
// opened), and the portal opens before the door starts to open and shuts only once the door is
// fully shut, so what lies behind it is drawn for the whole motion.

#include <gloam/clip_player.h>
#include <gloam/occlusion_portal.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

class DoorOpenOclusion : public gloam::ScriptComponent {
public:
    static constexpr double kAutoCloseDelay = 10;  // seconds of game time after the opening ended

    gloam::Ref<gloam::SceneObject> DoorAnimationRoot;  // carries the ClipPlayer and the SoundEmitter
    gloam::Ref<gloam::SceneObject> DoorOFFpicap;       // the use object; its collider is off while it moves
    gloam::AnimationClip DoorOpen, DoorClose;
    bool dclosed = true;    // changes only when a motion has finished
    bool autoclose = true;  // a pending auto-close may still close the door
    gloam::SoundClip openSound, closeSound;
    float openvolum = 0, closevolum = 0;  // volume scales of the two sounds
    gloam::Ref<gloam::OcclusionPortal> OccluBox;  // the doorway's visibility gate

    /// The use action: opens when shut, closes when open.
    void opendoor();
    gloam::Sequence Open();
    gloam::Sequence Close();
    /// Started by Open under this name; Open and Close stop it by that name.
    gloam::Sequence AutoCloseF();

    static void describe(auto& c) {
        c.field("DoorAnimationRoot", &DoorOpenOclusion::DoorAnimationRoot);
        c.field("DoorOFFpicap", &DoorOpenOclusion::DoorOFFpicap);
        c.field("DoorOpen", &DoorOpenOclusion::DoorOpen);
        c.field("DoorClose", &DoorOpenOclusion::DoorClose);
        c.field("dclosed", &DoorOpenOclusion::dclosed);
        c.field("autoclose", &DoorOpenOclusion::autoclose);
        c.field("openSound", &DoorOpenOclusion::openSound);
        c.field("closeSound", &DoorOpenOclusion::closeSound);
        c.field("openvolum", &DoorOpenOclusion::openvolum);
        c.field("closevolum", &DoorOpenOclusion::closevolum);
        c.field("OccluBox", &DoorOpenOclusion::OccluBox);
        c.operation("opendoor", &DoorOpenOclusion::opendoor);
        c.operation("Open", &DoorOpenOclusion::Open);
        c.operation("Close", &DoorOpenOclusion::Close);
        c.operation("AutoCloseF", &DoorOpenOclusion::AutoCloseF);
    }
};
