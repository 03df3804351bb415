/*
 * Builds a rotation from a viewing direction, blends two rotations, reads one back as Euler angles
 * and measures the angle between two. Results in angles are degrees, while the work inside is in
 * radians. Quaternions are normalised on the way, as the formulas hold only for unit length.
 */
#include <gloam/math.h>

#include <algorithm>

namespace gloam {

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.lengthSquared() < 1e-12f) return identity();
    Vec3 r = cross(up, f);
    // An up parallel to forward gives no right axis. World up is tried next, and a fixed axis
    // serves when forward is itself vertical.
    if (r.lengthSquared() < 1e-12f) r = cross(Vec3::up(), f).lengthSquared() > 1e-12f ? cross(Vec3::up(), f) : Vec3::right();
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Rotation matrix with columns r, u, f to a quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times one component, so it picks one well away from zero. A half
    // turn about y has the diagonal -1, 1, -1: the trace is -1, m11 wins, s is 4 and y becomes 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    a = a.normalized();
    b = b.normalized();
    float cosHalf = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation: go the short way round.
    if (cosHalf < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosHalf = -cosHalf;
    }
    float wa = 1 - t, wb = t;
    // Nearly equal rotations: the sine below vanishes; a straight blend is exact enough there.
    if (cosHalf < 0.9995f) {
        const float half = std::acos(cosHalf);
        const float s = std::sin(half);
        wa = std::sin((1 - t) * half) / s;
        wb = std::sin(t * half) / s;
    }
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Vec3 Quat::eulerAngles() const {
    // Inverse of euler(): R = Ry * Rx * Rz.
    Quat q = normalized();
    float sinX = 2 * (q.w * q.x - q.y * q.z);
    // Rounding can push the sine just past 1, where asin gives NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // Looking straight up or down, yaw and roll turn about the same axis; roll is set to 0 and yaw
    // takes the whole turn.
    if (std::fabs(sinX) > 0.99999f) {
        ex = std::copysign(kPi / 2, sinX);
        ey = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
    }
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        // Keeps rounding noise from showing as a full turn: -0.0001 wraps to 359.9999 and then to
        // 0.
        if (deg >= 359.9995f) deg = 0;
        return deg;
    };
    return {wrap(ex * kRadToDeg), wrap(ey * kRadToDeg), wrap(ez * kRadToDeg)};
}

float angleBetween(Quat a, Quat b) {
    Quat d = a.inverse() * b;
    // The absolute value treats q and -q as one rotation, so the result stays within 0 to 180.
    float w = std::clamp(std::fabs(d.normalized().w), 0.0f, 1.0f);
    return 2 * std::acos(w) * kRadToDeg;
}

}  // namespace gloam
