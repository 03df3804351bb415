#pragma once
// Look sensitivity: applies the stored choice to the player's touch-look control at start, and
// offers one operation per choice for the sensitivity controls, each applied and stored.

#include "GameSettings.h"

#include <gloam/script_component.h>

class MouseLookPref : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Player;  // carries the kit's touch-look control

    void FirstTick();
    void Standart();
    void Low();
    void Medium();
    void Ultra();

    static void describe(auto& c) {
        c.field("Player", &MouseLookPref::Player);
        c.operation("Standart", &MouseLookPref::Standart);
        c.operation("Low", &MouseLookPref::Low);
        c.operation("Medium", &MouseLookPref::Medium);
        c.operation("Ultra", &MouseLookPref::Ultra);
    }

private:
    /// Sets the control to the row of `sen`; false when there is no control to set.
    bool apply(int sen);
    void choose(int sen);
};
