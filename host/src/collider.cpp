#include <gloam/collider.h>
#include <gloam/engine.h>

namespace gloam {

// Systems keep their own record of colliders (the physics world); these hooks keep it current.
// By index: a hook run from a system (an exit) may add a system, which moves the list.
void Collider::Activated() {
    auto& systems = engine().systems();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->colliderActivated(*this);
}

void Collider::Deactivated() {
    auto& systems = engine().systems();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->colliderDeactivated(*this);
}

void Collider::Destroyed() {
    auto& systems = engine().systems();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->colliderDestroyed(*this);
}

void Collider::settingChanged() {
    // Written before it belongs to a scene (a component being made or read): nobody to tell.
    if (!attached()) return;
    auto& systems = engine().systems();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->colliderChanged(*this);
}

void Collider::enabledChanged() {
    Engine& e = engine();
    if (e.tracing()) e.trace("collider", {{"object", object().name()}, {"enabled", enabled()}});
}

}  // namespace gloam
