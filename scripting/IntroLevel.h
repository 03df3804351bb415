#pragma once
// The level's opening cut-scene: four dialogue captions one after the other under the cut-scene
// camera, then the hand-over to the player with the fifth caption.

#include <gloam/script_component.h>

class IntroLevel : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Dialog1, Dialog2, Dialog3, Dialog4, Dialog5;  // captions, in order
    gloam::Ref<gloam::SceneObject> SaundHorror;  // horror ambience, on at the hand-over
    gloam::Ref<gloam::SceneObject> SaundStart;   // opening sound, off at the hand-over
    gloam::Ref<gloam::SceneObject> StartQest;    // first quest display, on at the hand-over
    gloam::Ref<gloam::SceneObject> CameraOVLY;   // the camera that renders the touch controls
    gloam::Ref<gloam::SceneObject> PlayerOVLY;   // the player's touch controls
    gloam::Ref<gloam::SceneObject> CameraRolik;  // the cut-scene camera

    void FirstTick();
    gloam::Sequence Intro();
    gloam::Sequence D1();
    gloam::Sequence D2();
    gloam::Sequence D3();

    static void describe(auto& c) {
        c.field("Dialog1", &IntroLevel::Dialog1);
        c.field("Dialog2", &IntroLevel::Dialog2);
        c.field("Dialog3", &IntroLevel::Dialog3);
        c.field("Dialog4", &IntroLevel::Dialog4);
        c.field("Dialog5", &IntroLevel::Dialog5);
        c.field("SaundHorror", &IntroLevel::SaundHorror);
        c.field("SaundStart", &IntroLevel::SaundStart);
        c.field("StartQest", &IntroLevel::StartQest);
        c.field("CameraOVLY", &IntroLevel::CameraOVLY);
        c.field("PlayerOVLY", &IntroLevel::PlayerOVLY);
        c.field("CameraRolik", &IntroLevel::CameraRolik);
        c.operation("Intro", &IntroLevel::Intro);
        c.operation("D1", &IntroLevel::D1);
        c.operation("D2", &IntroLevel::D2);
        c.operation("D3", &IntroLevel::D3);
    }
};
