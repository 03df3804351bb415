/*
 * Links a Rigidbody component to the running physics world. Motion calls (velocities, forces,
 * torques, the sleep query) look the collider up afresh through target() and act on the world
 * directly; without a target a read gives zero or false and a write is dropped. Setters store the
 * value in the component's own field first and then pass the body to bodyChanged(), so the field
 * keeps it even when no system runs. settings() packs those fields for the world.
 */
#include <gloam/physics_system.h>

namespace gloam {

namespace {
// The body's world collider, or none (no physics system, no collider, not in the world).
struct Target {
    PhysicsWorld* world = nullptr;
    ColliderId id;
    explicit operator bool() const { return world && id; }
};
Target target(const Rigidbody& b) {
    PhysicsSystem* p = PhysicsSystem::current();
    if (!p) return {};
    return {&p->world(), p->bodyId(b)};
}
}  // namespace

BodySettings Rigidbody::settings() const {
    BodySettings s;
    // Zero, negative and NaN all fail the test and become 1e-7, while the field keeps what was
    // set: after setMass(-2), mass is -2 and s.mass is 1e-7.
    s.mass = mass > 0 ? mass : 1e-7f;
    s.useGravity = useGravity;
    s.linearDamping = drag;
    s.angularDamping = angularDrag;
    s.maxAngularVelocity = maxAngularVelocity;
    // Masked before the narrowing, so bits outside FreezeAll are dropped.
    s.constraints.bits = uint8_t(constraints & Constraints::FreezeAll);
    return s;
}

void Rigidbody::Activated() {
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

// A body falling without its collider leaves the world with its object.
void Rigidbody::Deactivated() {
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

Vec3 Rigidbody::velocity() const {
    Target t = target(*this);
    return t ? t.world->velocity(t.id) : Vec3{};
}

void Rigidbody::setVelocity(Vec3 v) {
    if (Target t = target(*this)) t.world->setVelocity(t.id, v);
}

Vec3 Rigidbody::angularVelocity() const {
    Target t = target(*this);
    return t ? t.world->angularVelocity(t.id) : Vec3{};
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (Target t = target(*this)) t.world->setAngularVelocity(t.id, w);
}

// Settings go to the world at once so that a force or velocity set next sees them.
void Rigidbody::setUseGravity(bool on) {
    useGravity = on;
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

void Rigidbody::setMaxAngularVelocity(float w) {
    maxAngularVelocity = w;
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

void Rigidbody::setConstraints(int bits) {
    constraints = bits;
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

void Rigidbody::setMass(float kg) {
    mass = kg;
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

// settings() does not carry this flag; bodyChanged() gets the whole body.
void Rigidbody::setIsKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (PhysicsSystem* p = PhysicsSystem::current()) p->bodyChanged(*this);
}

void Rigidbody::addForce(Vec3 force, ForceSpace space) {
    if (Target t = target(*this)) t.world->addForce(t.id, force, space);
}

void Rigidbody::addTorque(Vec3 torque, ForceSpace space) {
    if (Target t = target(*this)) t.world->addTorque(t.id, torque, space);
}

bool Rigidbody::isSleeping() const {
    Target t = target(*this);
    return t && t.world->isSleeping(t.id);
}

}  // namespace gloam
