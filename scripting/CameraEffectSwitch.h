#pragma once
// Switching one of the camera effects on a camera object, as the scare scripts do.

#include <gloam/engine.h>
#include <gloam/script_component.h>

#include <string>

/// Switches the effect `Effect` of the camera object `camera` on or off. A camera object without
/// that effect is a warning naming `script`, and the scene goes on without the look: a scare that
/// merely lacks its distortion still shows its figures and ends on time.
template <class Effect>
void switchCameraEffect(gloam::ScriptComponent& script, const gloam::Ref<gloam::SceneObject>& camera, bool on) {
    if (gloam::Ref<Effect> effect = camera->getComponent<Effect>())
        effect->setEnabled(on);
    else
        script.engine().log().warning("{}: '{}' has no {}", script.describe(), camera->name(),
                                      gloam::ClassInfo::of<Effect>().name);
}
