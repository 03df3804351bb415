#pragma once
// Collider: a shape on a scene object that touches, taps and (with the physics system) volumes
// and contacts see. Without a physics system a collider only serves tap hit-testing.

#include <gloam/script_component.h>

#include <utility>
#include <vector>

namespace gloam {

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

class Collider;

/// A setting of a collider's shape that tells its collider when it is written, so that the
/// physics system rebuilds only colliders that changed. It reads as its value (`get()`, `->`, or
/// converted: `Vec3 s = c.size;`); assigning it (or changing it in place through `edit()`) counts
/// as a change, taken at the next physics step.
template <class T>
class ColliderSetting {
public:
    ColliderSetting(Collider* owner, T value) : owner_(owner), value_(std::move(value)) {}
    ColliderSetting(const ColliderSetting&) = delete;
    /// Copies the value only (a copied collider keeps its own owner).
    ColliderSetting& operator=(const ColliderSetting& other) { return *this = other.value_; }
    ColliderSetting& operator=(T value) {
        value_ = std::move(value);
        changed();
        return *this;
    }
    operator const T&() const { return value_; }
    const T& get() const { return value_; }
    const T* operator->() const { return &value_; }
    // Arithmetic on the value (`c.size * 0.5f`, `c.center + offset`).
    template <class U>
    auto operator+(const U& u) const -> decltype(std::declval<const T&>() + u) { return value_ + u; }
    template <class U>
    auto operator-(const U& u) const -> decltype(std::declval<const T&>() - u) { return value_ - u; }
    template <class U>
    auto operator*(const U& u) const -> decltype(std::declval<const T&>() * u) { return value_ * u; }
    template <class U>
    auto operator/(const U& u) const -> decltype(std::declval<const T&>() / u) { return value_ / u; }
    // A list setting reads as a list.
    auto begin() const requires requires(const T& t) { t.begin(); } { return value_.begin(); }
    auto end() const requires requires(const T& t) { t.end(); } { return value_.end(); }
    size_t size() const requires requires(const T& t) { t.size(); } { return value_.size(); }
    bool empty() const requires requires(const T& t) { t.empty(); } { return value_.empty(); }
    const auto& operator[](size_t i) const requires requires(const T& t) { t[0]; } { return value_[i]; }
    /// The value to change in place (a mesh's lists); counts as a change.
    T& edit() {
        changed();
        return value_;
    }

private:
    void changed();
    Collider* owner_;
    T value_;
};

class Collider : public ScriptComponent {
public:
    ColliderSetting<ColliderShape> shape{this, ColliderShape::Box};
    ColliderSetting<Vec3> center{this, {}};            // local offset of the shape
    ColliderSetting<Vec3> size{this, {1, 1, 1}};       // box edge lengths (local units)
    ColliderSetting<float> radius{this, 0.5f};         // sphere and capsule
    ColliderSetting<float> height{this, 2.0f};         // capsule, along local Y
    ColliderSetting<bool> isTrigger{this, false};
    /// It blocks walkers where it stands and may move away or be switched off (a grate, boards,
    /// a prop pushed into a passage): the navigation mesh is cut under it while it is there.
    /// Colliders of hinged and scripted doors cut without it.
    bool carve = false;
    ColliderSetting<std::vector<Vec3>> vertices{this, {}};   // mesh: local points
    ColliderSetting<std::vector<int>> triangles{this, {}};   // mesh: three vertex indices per triangle

    /// A collider takes part only while enabled on an active object.
    bool participates() const { return isActiveAndEnabled(); }

    // Engine systems (physics) are told when a collider starts or stops taking part.
    void Activated();
    void Deactivated();
    void Destroyed();
    /// A shape setting was written: engine systems are told (the physics system rebuilds it).
    void settingChanged();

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

template <class T>
void ColliderSetting<T>::changed() {
    owner_->settingChanged();
}

/// A collider setting in scene data is its value.
template <class T>
struct FieldCodec<ColliderSetting<T>> {
    static bool read(const nlohmann::json& j, ColliderSetting<T>& out, FieldContext& ctx) {
        T value = out.get();
        if (!FieldCodec<T>::read(j, value, ctx)) return false;
        out = std::move(value);
        return true;
    }
    static void write(const ColliderSetting<T>& v, nlohmann::json& out) { FieldCodec<T>::write(v.get(), out); }
    static void remap(ColliderSetting<T>&, const RemapTable&) {}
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
