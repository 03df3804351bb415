#include "MonsterAnimatorController.h"

#include <gloam/engine.h>

void MonsterAnimatorController::FirstTick() {
    agent = getComponent<gloam::NavAgent>();
    animator = object().getComponentInChildren<gloam::PoseAnimator>();
    previousPosition = transform().position();
}

void MonsterAnimatorController::LateTick() {
    const gloam::Vec3 now = transform().position();
    const float travelled = gloam::distance(now, previousPosition);
    previousPosition = now;  // refreshed even while nothing is fed
    gloam::PoseAnimator* a = animator.get();
    if (!a || !a->isActiveAndEnabled()) return;
    // A paused game (delta 0) feeds the plain quotient's stand-in 0 rather than NaN or infinity,
    // which would stick in the animator's transitions.
    const float dt = engine().clock().deltaTime();
    a->SetFloat(velocityName, dt > 0 ? travelled / dt : 0.0f);
}
