#pragma once
// TouchButton: an on-screen control of the UI toolkit. A touch on the collider of its object
// raises `onPress`, whose listeners scene data wires to operations by name:
//   {"type": "TouchButton", "onPress": [{"target": "PauseMenu", "operation": "MM"}]}
// A button that is not interactable (or is disabled) takes touches without effect.

#include <gloam/script_component.h>
#include <gloam/signal.h>

namespace gloam {

class TouchButton : public ScriptComponent {
public:
    Signal<> onPress;
    bool interactable = true;

    void Tapped() {
        if (interactable && enabled()) onPress.Invoke();
    }

    static void describe(auto& c) {
        c.field("onPress", &TouchButton::onPress);
        c.field("interactable", &TouchButton::interactable);
    }
};

}  // namespace gloam
