/*
 * A tap presses the key, if one is set, then invokes onPress.
 */
#include <gloam/engine.h>
#include <gloam/touch_button.h>

namespace gloam {

void TouchButton::Tapped() {
    if (!interactable || !enabled()) return;
    if (!key.empty()) engine().input().pressKey(key);
    onPress.Invoke();
}

}  // namespace gloam
