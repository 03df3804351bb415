#pragma once
// The other ending of the level, reached by its Picap operation: the ending panel over the
// cut-scene camera, a fade, the player and overlay removed, then the results screen.

#include <gloam/camera.h>
#include <gloam/script_component.h>

class WinLevelPT2 : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Konec;         // the ending panel, shown at once
    gloam::Ref<gloam::Camera> Camera1;            // switched off at once
    gloam::Ref<gloam::SceneObject> PL;            // the player
    gloam::Ref<gloam::SceneObject> OVLY;          // the overlay
    gloam::Ref<gloam::SceneObject> DoorOFFpicap;  // its collider goes off so it takes no more touches
    gloam::Ref<gloam::Camera> CameraRolic;        // the cut-scene camera, off before the scene changes

    /// Each call runs an ending of its own.
    gloam::Sequence Picap();

    static void describe(auto& c) {
        c.field("Konec", &WinLevelPT2::Konec);
        c.field("Camera1", &WinLevelPT2::Camera1);
        c.field("PL", &WinLevelPT2::PL);
        c.field("OVLY", &WinLevelPT2::OVLY);
        c.field("DoorOFFpicap", &WinLevelPT2::DoorOFFpicap);
        c.field("CameraRolic", &WinLevelPT2::CameraRolic);
        c.operation("Picap", &WinLevelPT2::Picap);
    }
};
