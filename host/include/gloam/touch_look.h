#pragma once
// TouchLook: the first-person kit's touch-look control, which turns the player's view as a finger
// drags over the look area. Its rotation sensitivity has two components: horizontal (degrees of
// yaw per pixel dragged sideways) and vertical (degrees of pitch per pixel dragged up or down).
// Headless no finger drags; the control holds its sensitivity for the scripts that set it.

#include <gloam/script_component.h>

namespace gloam {

class TouchLook : public ScriptComponent {
public:
    float horizontalSensitivity = 0.5f;  // the kit's own setting until a script changes it
    float verticalSensitivity = 0.5f;

    static void describe(auto& c) {
        c.field("horizontalSensitivity", &TouchLook::horizontalSensitivity);
        c.field("verticalSensitivity", &TouchLook::verticalSensitivity);
    }
};

}  // namespace gloam
