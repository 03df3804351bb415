#pragma once
// Collider: a shape on a scene object that touches, taps and (with the physics system) volumes
// and contacts see. Without a physics system a collider only serves tap hit-testing.

#include <gloam/script_component.h>

#include <vector>

namespace gloam {

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider : public ScriptComponent {
public:
    ColliderShape shape = ColliderShape::Box;
    Vec3 center{};            // local offset of the shape
    Vec3 size{1, 1, 1};       // box edge lengths (local units)
    float radius = 0.5f;      // sphere and capsule
    float height = 2.0f;      // capsule, along local Y
    bool isTrigger = false;
    /// It blocks walkers where it stands and may move away or be switched off (a grate, boards,
    /// a prop pushed into a passage): the navigation mesh is cut under it while it is there.
    /// Colliders of hinged and scripted doors cut without it.
    bool carve = false;
    std::vector<Vec3> vertices;   // mesh: local points
    std::vector<int> triangles;   // mesh: three vertex indices per triangle

    /// A collider takes part only while enabled on an active object.
    bool participates() const { return isActiveAndEnabled(); }

    // Engine systems (physics) are told when a collider starts or stops taking part.
    void Activated();
    void Deactivated();
    void Destroyed();

    static void describe(auto& c) {
        c.field("shape", &Collider::shape);
        c.field("center", &Collider::center);
        c.field("size", &Collider::size);
        c.field("radius", &Collider::radius);
        c.field("height", &Collider::height);
        c.field("isTrigger", &Collider::isTrigger);
        c.field("carve", &Collider::carve);
        c.field("vertices", &Collider::vertices);
        c.field("triangles", &Collider::triangles);
    }

protected:
    /// Switching a collider on or off by script is traced ("collider" {"object", "enabled"}).
    void enabledChanged() override;
};

/// A solid contact that began: the other collider and the relative linear velocity (m/s) of the
/// pair, the other's minus this one's (spin does not count).
struct Contact {
    Ref<Collider> other;
    Vec3 relativeVelocity{};
    Vec3 point{};
};

template <>
struct FieldCodec<ColliderShape> : PlainCodec<ColliderShape> {
    static bool read(const nlohmann::json& j, ColliderShape& out, FieldContext& ctx);
    static void write(ColliderShape s, nlohmann::json& out);
};

}  // namespace gloam
