#include <gloam/collider.h>
#include <gloam/engine.h>

namespace gloam {

// Systems keep their own record of colliders (the physics world); these hooks keep it current.
void Collider::Activated() {
    for (auto& s : engine().systems()) s->colliderActivated(*this);
}

void Collider::Deactivated() {
    for (auto& s : engine().systems()) s->colliderDeactivated(*this);
}

void Collider::Destroyed() {
    for (auto& s : engine().systems()) s->colliderDestroyed(*this);
}

}  // namespace gloam
