#include <gloam/scene_object.h>
#include <gloam/engine.h>

#include "engine_impl.h"

namespace gloam {

void TransformNode::list() {
    // Nobody takes the list: marked as listed so that later changes cost nothing.
    listed_ = true;
    auto& im = owner_->engine().impl();
    if (im.listsMoved) im.moved.push_back(owner_->slot());
}

TransformNode* TransformNode::parent() const {
    SceneObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

// The same arithmetic as the recursive definitions below it, level by level from the root (a
// child's position is its parent's point of its local position, its rotation the parent's times
// its own, normalised), so the values are the same bits; but each ancestor is worked out once,
// where position() asked every level for its position, rotation and scale again.
bool TransformNode::world(World& out) const {
    constexpr int kDepth = 64;
    const TransformNode* chain[kDepth];
    int n = 0;
    for (const TransformNode* t = this; t; t = t->parent()) {
        if (n == kDepth) return false;
        chain[n++] = t;
    }
    const TransformNode* root = chain[n - 1];
    out = {root->localPosition_, root->localRotation_, root->localScale_};
    for (int i = n - 2; i >= 0; --i) {
        const TransformNode* t = chain[i];
        out.position = out.position + out.rotation * scale(out.scale, t->localPosition_);
        out.rotation = (out.rotation * t->localRotation_).normalized();
        out.scale = scale(out.scale, t->localScale_);
    }
    return true;
}

void TransformNode::pose(Vec3& position, Quat& rotation) const {
    World w;
    if (!world(w)) {
        position = this->position();
        rotation = this->rotation();
        return;
    }
    position = w.position;
    rotation = w.rotation;
}

Vec3 TransformNode::position() const {
    const TransformNode* p = parent();
    if (!p) return localPosition_;
    World w;
    if (p->world(w)) return w.position + w.rotation * scale(w.scale, localPosition_);
    return p->transformPoint(localPosition_);
}

void TransformNode::setPosition(Vec3 world) {
    const TransformNode* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

Quat TransformNode::rotation() const {
    const TransformNode* p = parent();
    return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}

void TransformNode::setRotation(Quat world) {
    const TransformNode* p = parent();
    setLocalRotation(p ? p->rotation().inverse() * world : world);
}

Vec3 TransformNode::lossyScale() const {
    const TransformNode* p = parent();
    return p ? scale(p->lossyScale(), localScale_) : localScale_;
}

Vec3 TransformNode::transformPoint(Vec3 local) const {
    World w;
    if (world(w)) return w.position + w.rotation * scale(w.scale, local);
    return position() + rotation() * scale(lossyScale(), local);
}

Vec3 TransformNode::inverseTransformPoint(Vec3 world) const {
    Vec3 s = lossyScale();
    Vec3 r = rotation().inverse() * (world - position());
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(r.x, s.x), div(r.y, s.y), div(r.z, s.z)};
}

void TransformNode::translate(Vec3 delta, Space space) {
    if (space == Space::Self) delta = rotation() * delta;
    setPosition(position() + delta);
}

void TransformNode::rotate(Vec3 eulerDegrees, Space space) {
    Quat q = Quat::euler(eulerDegrees);
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void TransformNode::rotate(Vec3 axis, float degrees, Space space) {
    Quat q = Quat::angleAxis(degrees, axis);
    if (space == Space::Self) setLocalRotation(localRotation_ * q);
    else setRotation(q * rotation());
}

void TransformNode::lookAt(Vec3 target, Vec3 up) {
    Vec3 d = target - position();
    if (d.lengthSquared() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

}  // namespace gloam
