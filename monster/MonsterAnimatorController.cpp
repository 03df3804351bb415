#include "MonsterAnimatorController.h"

#include <gloam/engine.h>

void MonsterAnimatorController::FirstTick() {
    agent = getComponent<gloam::NavAgent>();
    animator = object().getComponentInChildren<gloam::PoseAnimator>();
    previousPosition = transform().position();
}

void MonsterAnimatorController::Tick() {
    gloam::PoseAnimator* a = animator.get();
    if (!a || !a->isActiveAndEnabled()) return;
    // A paused game (delta 0) feeds the plain quotient's stand-in 0 rather than NaN or infinity,
    // which would stick in the animator's transitions.
    const float dt = engine().clock().deltaTime();
    const float travelled = gloam::distance(transform().position(), previousPosition);
    a->SetFloat(velocityName, dt > 0 ? travelled / dt : 0.0f);
}

void MonsterAnimatorController::LateTick() { previousPosition = transform().position(); }
