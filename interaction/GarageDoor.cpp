#include "GarageDoor.h"

#include <gloam/engine.h>
#include <gloam/pose_animator.h>

using namespace gloam;

void GarageDoor::ToggleDoor() {
    // A garage door without a parent, or a parent without an animator, is reported by the handle.
    Ref<SceneObject> parent = object().parent();
    Ref<PoseAnimator> animator = parent->getComponent<PoseAnimator>();
    animator->SetBool("openDoor", !animator->GetBool("openDoor"));
    if (!garageDoorSound.empty()) SoundEmitter::PlayClipAtPoint(garageDoorSound, transform().position(), 1.0f);
}
