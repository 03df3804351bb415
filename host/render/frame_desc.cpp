/*
 * Matrix maths for column vectors: model matrices come from trs, and perspective * viewMatrix *
 * model takes a shape's points to clip space.
 */
#include "frame_desc.h"

#include <cmath>

namespace gloam::render {

// The product applies b first, then a.
Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

Mat4 trs(Vec3 p, Quat q, Vec3 s) {
    // Scaling each axis before rotating it keeps the scale along the object's own axes.
    const Vec3 axes[3] = {q * Vec3{s.x, 0, 0}, q * Vec3{0, s.y, 0}, q * Vec3{0, 0, s.z}};
    Mat4 m;
    for (int c = 0; c < 3; ++c) {
        m.at(0, c) = axes[c].x;
        m.at(1, c) = axes[c].y;
        m.at(2, c) = axes[c].z;
    }
    m.at(0, 3) = p.x, m.at(1, 3) = p.y, m.at(2, 3) = p.z;
    return m;
}

Mat4 viewMatrix(Vec3 eye, Quat q) {
    // Negating forward puts what lies ahead at negative z, which perspective expects.
    const Vec3 rows[3] = {q * Vec3::right(), q * Vec3::up(), -(q * Vec3::forward())};
    Mat4 m;
    for (int r = 0; r < 3; ++r) {
        m.at(r, 0) = rows[r].x, m.at(r, 1) = rows[r].y, m.at(r, 2) = rows[r].z;
        // Moves the eye to the origin.
        m.at(r, 3) = -(rows[r].x * eye.x + rows[r].y * eye.y + rows[r].z * eye.z);
    }
    return m;
}

Mat4 perspective(float fovDegrees, float aspect, float n, float f) {
    const float t = 1.0f / std::tan(fovDegrees * kDegToRad * 0.5f);
    Mat4 m;
    m.at(0, 0) = t / aspect;
    m.at(1, 1) = t;
    // Depth maps to -1..1 after the divide: z = -n gives -n / n = -1, z = -f gives f / f = 1.
    m.at(2, 2) = (f + n) / (n - f);
    m.at(2, 3) = 2 * f * n / (n - f);
    m.at(3, 2) = -1;
    // Clears the identity's 1, so w is exactly -z.
    m.at(3, 3) = 0;
    return m;
}

// Ignores the bottom row and does no divide, so it suits affine matrices, not perspective.
Vec3 transformPoint(const Mat4& m, Vec3 p) {
    return {m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
}

}  // namespace gloam::render
