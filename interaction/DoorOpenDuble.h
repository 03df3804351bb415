#pragma once
// A double door with a use object on each leaf: as OpenPredmet (auto-close after 10 s), with
// both use objects' colliders switched off and on together while it moves.

#include <gloam/clip_player.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

class DoorOpenDuble : public gloam::ScriptComponent {
public:
    static constexpr double kAutoCloseDelay = 10;  // seconds of game time after the opening ended

    gloam::Ref<gloam::SceneObject> DoorAnimationRoot;  // carries the ClipPlayer and the SoundEmitter
    gloam::Ref<gloam::SceneObject> DoorOFFpicap;       // the two use objects
    gloam::Ref<gloam::SceneObject> DoorOFFpicap1;
    gloam::AnimationClip DoorOpen, DoorClose;
    bool dclosed = true;
    bool autoclose = true;
    gloam::SoundClip openSound, closeSound;
    float openvolum = 0, closevolum = 0;

    void opendoor();
    gloam::Sequence Open();
    gloam::Sequence Close();
    gloam::Sequence AutoCloseF();

    static void describe(auto& c) {
        c.field("DoorAnimationRoot", &DoorOpenDuble::DoorAnimationRoot);
        c.field("DoorOFFpicap", &DoorOpenDuble::DoorOFFpicap);
        c.field("DoorOFFpicap1", &DoorOpenDuble::DoorOFFpicap1);
        c.field("DoorOpen", &DoorOpenDuble::DoorOpen);
        c.field("DoorClose", &DoorOpenDuble::DoorClose);
        c.field("dclosed", &DoorOpenDuble::dclosed);
        c.field("autoclose", &DoorOpenDuble::autoclose);
        c.field("openSound", &DoorOpenDuble::openSound);
        c.field("closeSound", &DoorOpenDuble::closeSound);
        c.field("openvolum", &DoorOpenDuble::openvolum);
        c.field("closevolum", &DoorOpenDuble::closevolum);
        c.operation("opendoor", &DoorOpenDuble::opendoor);
        c.operation("Open", &DoorOpenDuble::Open);
        c.operation("Close", &DoorOpenDuble::Close);
        c.operation("AutoCloseF", &DoorOpenDuble::AutoCloseF);
    }

private:
    void setUseColliders(bool on);
};
