/*
 * Keeps each node's world placement as a cache over its local values, worked out on demand by
 * workOutWorld. Changes only mark caches stale down the tree, and three flags say how much
 * survives: worldKnown_ for the whole placement, turnKnown_ for rotation and scale, offsetKnown_
 * for the turned and scaled local position. World-space setters convert through the parent and
 * store local values.
 */
#include <gloam/scene_object.h>
#include <gloam/engine.h>

#include "engine_impl.h"

namespace gloam {

namespace {
uint64_t g_lastWorldStamp = 0;  // placement stamps, shared by every engine: a stamp never repeats
}  // namespace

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

// For C under B under A with nothing known, the chain is C, B, A and the second loop fills A, then
// B, then C. When only a parent's position changed, a child's turn and offset are still known, and
// its update is a single addition.
const TransformNode::World& TransformNode::workOutWorld() const {
    // Up to the nearest node whose placement is known (or past the root), then down again.
    constexpr int kDepth = 64;
    const TransformNode* chain[kDepth];
    int n = 0;
    const TransformNode* known = this;
    while (known && !known->worldKnown_ && n < kDepth) {
        chain[n++] = known;
        known = known->parent();
    }
    if (known && !known->worldKnown_) known->workOutWorld();  // a chain deeper than the buffer: the rest first
    for (int i = n - 1; i >= 0; --i) {
        const TransformNode* t = chain[i];
        // The parent is the next entry, finished one turn earlier; the topmost entry takes known,
        // which is null for a root.
        const TransformNode* p = i + 1 < n ? chain[i + 1] : known;
        if (!p) {
            t->world_ = {t->localPosition_, t->localRotation_, t->localScale_};
            t->turnKnown_ = t->offsetKnown_ = true;
        } else {
            const World& w = p->world_;
            if (!t->offsetKnown_) {
                // Does not involve the parent's position, so it stays good while the parent merely
                // moves.
                t->offset_ = w.rotation * scale(w.scale, t->localPosition_);
                t->offsetKnown_ = true;
            }
            t->world_.position = w.position + t->offset_;
            if (!t->turnKnown_) {
                t->world_.rotation = (w.rotation * t->localRotation_).normalized();
                t->world_.scale = scale(w.scale, t->localScale_);
                t->turnKnown_ = true;
            }
        }
        t->worldKnown_ = true;
        t->worldStamp_ = ++g_lastWorldStamp;
    }
    return world_;
}

// Parents are worked out before children, so a child with an unknown turn has nothing known below
// it and the walk can stop there. Its offset is cleared all the same.
void TransformNode::forgetTurn() {
    worldKnown_ = turnKnown_ = false;
    for (SceneObject* child : owner_->children()) {
        TransformNode& c = child->transform();
        // The child's offset is its parent's rotation and scale applied: stale as well.
        c.offsetKnown_ = false;
        if (c.turnKnown_) c.forgetTurn();
    }
}

// Leaves turns and offsets alone, and skips children already marked, since everything below them
// is marked too.
void TransformNode::forgetPosition() {
    worldKnown_ = false;
    for (SceneObject* child : owner_->children())
        if (child->transform().worldKnown_) child->transform().forgetPosition();
}

void TransformNode::pose(Vec3& position, Quat& rotation) const {
    const World& w = world();
    position = w.position;
    rotation = w.rotation;
}

void TransformNode::setPosition(Vec3 world) {
    const TransformNode* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(world) : world);
}

// Sets both parts before marking, so the nodes below are walked once instead of twice.
void TransformNode::setPose(Vec3 position, Quat rotation) {
    const TransformNode* p = parent();
    localPosition_ = p ? p->inverseTransformPoint(position) : position;
    localRotation_ = (p ? p->rotation().inverse() * rotation : rotation).normalized();
    changes_ += 2;
    offsetKnown_ = false;
    if (turnKnown_) forgetTurn();  // the positions below too
    if (!listed_) list();
}

void TransformNode::setRotation(Quat world) {
    const TransformNode* p = parent();
    setLocalRotation(p ? p->rotation().inverse() * world : world);
}

Vec3 TransformNode::transformPoint(Vec3 local) const {
    const World& w = world();
    return w.position + w.rotation * scale(w.scale, local);
}

// Undoes transformPoint in reverse: position, rotation, then scale. An axis with scale 0 has no
// inverse and gives 0.
Vec3 TransformNode::inverseTransformPoint(Vec3 point) const {
    const World& w = world();
    Vec3 s = w.scale;
    Vec3 r = w.rotation.inverse() * (point - w.position);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(r.x, s.x), div(r.y, s.y), div(r.z, s.z)};
}

void TransformNode::translate(Vec3 delta, Space space) {
    // Turned but not scaled: a delta of 1 moves the node one world unit, whatever its scale.
    if (space == Space::Self) delta = rotation() * delta;
    setPosition(position() + delta);
}

void TransformNode::rotate(Vec3 eulerDegrees, Space space) {
    Quat q = Quat::euler(eulerDegrees);
    // Multiplying on the right turns about the node's own axes, on the left about the world's.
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
    // Closer than a millionth of a unit there is no usable direction, so the rotation stays.
    if (d.lengthSquared() < 1e-12f) return;
    setRotation(Quat::lookRotation(d, up));
}

}  // namespace gloam
