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

Vec3 TransformNode::position() const {
    const TransformNode* p = parent();
    return p ? p->transformPoint(localPosition_) : localPosition_;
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
