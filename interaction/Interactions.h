#pragma once
// Interactions: the screen-centre ray for hinged and garage doors. Every frame it casts a ray from
// the main camera through the centre of its view, at most rayDistance long; while the ray rests on
// an object carrying a Door or a GarageDoor the overlay shows the E-key hint instead of the
// crosshair, and the E key uses that door. Only the object that was hit is searched, not its
// parents or children.

#include <gloam/camera.h>
#include <gloam/script_component.h>
#include <gloam/texture.h>

class Interactions : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::Camera> cam;  // the main camera, found at FirstTick
    float rayDistance = 0;          // metres; the scene sets 1 to 5
    gloam::Texture crosshair;       // drawn while no door is aimed at
    gloam::Texture eButton;         // the E-key hint, drawn while a door is aimed at
    int crossHairStatus = 0;        // 0: crosshair, 1: eButton, anything else: nothing

    void FirstTick();
    void Tick();
    void OverlayDraw();

    static void describe(auto& c) {
        c.field("rayDistance", &Interactions::rayDistance);
        c.field("crosshair", &Interactions::crosshair);
        c.field("eButton", &Interactions::eButton);
        c.field("crossHairStatus", &Interactions::crossHairStatus);
    }
};
