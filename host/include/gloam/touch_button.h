#pragma once
// TouchButton: an on-screen control of the UI toolkit. A touch on the collider of its object
// raises `onPress`, whose listeners scene data wires to operations by name:
//   {"type": "TouchButton", "onPress": [{"target": "PauseMenu", "operation": "MM"}]}
// A button that is not interactable (or is disabled) takes touches without effect. With a `key`,
// a press is also that key going down (in the next frame, as a keyboard's key would be read): an
// on-screen key for scripts that read one ("E" on a phone, which has no keyboard).

#include <gloam/script_component.h>
#include <gloam/signal.h>

#include <string>

namespace gloam {

class TouchButton : public ScriptComponent {
public:
    Signal<> onPress;
    bool interactable = true;
    std::string key;  // a key a press also presses ("E"); empty: none

    void Tapped();

    static void describe(auto& c) {
        c.field("onPress", &TouchButton::onPress);
        c.field("interactable", &TouchButton::interactable);
        c.field("key", &TouchButton::key);
    }
};

}  // namespace gloam
