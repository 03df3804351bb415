#include "animation_system.h"

namespace gloam {

AnimationSystem& AnimationSystem::of(Engine& e) {
    if (auto* s = e.system<AnimationSystem>()) return *s;
    auto s = std::make_unique<AnimationSystem>();
    AnimationSystem& ref = *s;
    e.addSystem(std::move(s));
    return ref;
}

void AnimationSystem::update(float dt) {
    // Advancing runs no script code, so the lists cannot change under the loops; entries whose
    // component was destroyed this frame read none and are skipped until they leave.
    for (auto& r : animators_)
        if (PoseAnimator* a = r.get(); a && a->isActiveAndEnabled()) a->advance(dt);
    for (auto& r : players_)
        if (ClipPlayer* p = r.get(); p && p->isActiveAndEnabled()) p->advance(dt);
}

}  // namespace gloam
