#pragma once
// Rigidbody: makes the Collider on the same object a rigid body of the physics world.
// Without a physics system (or without a Collider on its object) it does nothing.

#include <gloam/physics.h>
#include <gloam/script_component.h>

namespace gloam {

class Rigidbody : public ScriptComponent {
public:
    float mass = 1.0f;                // kg
    float drag = 0.0f;                // linear damping, 0..1 per second
    float angularDrag = 0.05f;        // angular damping, 0..1 per second
    bool useGravity = true;
    /// Moved only by setting its transform; pushes bodies, is not pushed.
    bool isKinematic = false;
    float maxAngularVelocity = 7.0f;  // rad/s
    /// Constraints bits (Constraints::FreezePositionX ...), world axes.
    int constraints = 0;

    // Fields written directly take effect at the next physics step; the calls below at once.
    // Each wakes the body. They do nothing while the body is not in the world.
    Vec3 velocity() const;                      // m/s
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;               // rad/s
    void setAngularVelocity(Vec3 w);
    void setUseGravity(bool on);
    void setMaxAngularVelocity(float radiansPerSecond);
    void setConstraints(int bits);
    void setMass(float kg);
    void setIsKinematic(bool kinematic);
    /// A force (N) acting through the next physics step, in world axes or the body's own.
    void addForce(Vec3 force, ForceSpace space = ForceSpace::World);
    void addRelativeForce(Vec3 force) { addForce(force, ForceSpace::Self); }
    /// A torque (N·m) acting through the next physics step.
    void addTorque(Vec3 torque, ForceSpace space = ForceSpace::World);
    void addRelativeTorque(Vec3 torque) { addTorque(torque, ForceSpace::Self); }
    bool isSleeping() const;

    BodySettings settings() const;
    void Activated();
    void Deactivated();

    static void describe(auto& c) {
        c.field("mass", &Rigidbody::mass);
        c.field("drag", &Rigidbody::drag);
        c.field("angularDrag", &Rigidbody::angularDrag);
        c.field("useGravity", &Rigidbody::useGravity);
        c.field("isKinematic", &Rigidbody::isKinematic);
        c.field("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
        c.field("constraints", &Rigidbody::constraints);
    }
};

}  // namespace gloam
