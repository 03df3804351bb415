#pragma once
// Value types shared by the host and every script: vectors, rotations, colours.
// Frame: left-handed, Y up, Z forward, X right. Units: metres, degrees at the
// interface (radians only inside the maths). Euler angles apply Z, then X, then Y,
// so a positive turn about an object's own X axis tips its front down and a
// positive turn about its own Y axis turns it right.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gloam {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float lengthSquared() const { return x * x + y * y + z * z; }
    /// Unit vector in the same direction; the zero vector stays zero.
    Vec3 normalized() const {
        float l = length();
        return l > 1e-12f ? Vec3{x / l, y / l, z / l} : Vec3{};
    }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
/// The usual component formula. In the left-handed frame, cross(up, forward) is right.
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {}; }

    /// Rotation of `degrees` about `axis` (need not be unit length).
    static Quat angleAxis(float degrees, Vec3 axis) {
        Vec3 n = axis.normalized();
        float h = degrees * kDegToRad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }

    /// Euler angles in degrees, applied Z first, then X, then Y.
    static Quat euler(Vec3 degrees) {
        return angleAxis(degrees.y, Vec3::up()) * angleAxis(degrees.x, Vec3::right()) *
               angleAxis(degrees.z, Vec3::forward());
    }
    static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }

    /// Rotation whose forward (Z) axis points along `forward` with Y as close to `up` as possible.
    static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());

    /// Spherical interpolation from `a` (t = 0) to `b` (t = 1) along the shorter arc, at an even
    /// angular rate; `t` is clamped to [0, 1]. The result is unit length.
    static Quat slerp(Quat a, Quat b, float t);

    /// Euler angles in degrees (each in [0, 360)) that `euler()` turns back into this rotation.
    Vec3 eulerAngles() const;

    constexpr Quat operator*(Quat o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    constexpr Quat inverse() const { return {-x, -y, -z, w}; }
    constexpr bool operator==(const Quat&) const = default;

    Quat normalized() const {
        float l = std::sqrt(x * x + y * y + z * z + w * w);
        return l > 1e-12f ? Quat{x / l, y / l, z / l, w / l} : Quat{};
    }
};

/// The engine's float tolerance: equal within a millionth of the larger magnitude, or, near zero,
/// within a few of the smallest floats (so only 0 itself, or dust below any real quantity,
/// compares equal to 0).
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                       8 * std::numeric_limits<float>::denorm_min());
}

/// Angle in degrees between two rotations.
float angleBetween(Quat a, Quat b);

/// A 2D value: texture offsets and scales (in texture repeats).
struct Vec2 {
    float x = 0, y = 0;
    constexpr bool operator==(const Vec2&) const = default;
};

struct Rgba {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Rgba&) const = default;
    static constexpr Rgba white() { return {1, 1, 1, 1}; }
    static constexpr Rgba red() { return {1, 0, 0, 1}; }
};

}  // namespace gloam
