#include "GarageDoor.h"

#include <gloam/engine.h>
#include <gloam/pose_animator.h>

using namespace gloam;

void GarageDoor::ToggleDoor() {
    // A garage door without a parent, or a parent without an animator, is reported by the handle.
    Ref<SceneObject> parent = object().parent();
    Ref<PoseAnimator> animator = parent->getComponent<PoseAnimator>();
    bool open = !animator->GetBool("openDoor");
    animator->SetBool("openDoor", open);
    if (openRise != 0) transform().setLocalPosition(transform().localPosition() + Vec3{0, open ? openRise : -openRise, 0});
    if (!garageDoorSound.empty()) SoundEmitter::PlayClipAtPoint(garageDoorSound, transform().position(), 1.0f);
}
