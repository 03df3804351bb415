#pragma once
// Collider: a shape on a scene object that touches, taps and (with the physics system) volumes
// and contacts see. Without a physics system a collider only serves tap hit-testing.

#include <gloam/script_component.h>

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

    /// A collider takes part only while enabled on an active object.
    bool participates() const { return isActiveAndEnabled(); }

    static void describe(auto& c) {
        c.field("shape", &Collider::shape);
        c.field("center", &Collider::center);
        c.field("size", &Collider::size);
        c.field("radius", &Collider::radius);
        c.field("height", &Collider::height);
        c.field("isTrigger", &Collider::isTrigger);
    }
};

/// A solid contact that began: the other collider and the relative velocity (m/s) of the pair.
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
