#pragma once
// Rays through a camera's view: from the near plane through a point of the picture, for
// picking colliders (taps, the screen-centre ray). Perspective cameras only.

#include <cmath>

#include "gloam/math.h"

namespace gloam {

/// A camera as far as rays are concerned.
struct CameraView {
    Vec3 position{};
    Quat rotation{};
    float verticalFovDegrees = 60.0f;
    float nearClip = 0.3f;   // metres
    float aspect = 16.0f / 9.0f;  // width / height of the picture
};

struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1};  // unit length
};

/// The ray through view point (vx, vy): (0, 0) is the bottom-left corner of the picture,
/// (1, 1) the top-right, (0.5, 0.5) its centre. It starts on the near plane.
inline Ray viewPointToRay(const CameraView& cam, float vx, float vy) {
    float t = std::tan(cam.verticalFovDegrees * kDegToRad * 0.5f);
    Vec3 local{(2 * vx - 1) * t * cam.aspect, (2 * vy - 1) * t, 1.0f};
    Vec3 dir = cam.rotation * local;  // forward component 1: scaled by near it reaches the plane
    return {cam.position + dir * cam.nearClip, dir.normalized()};
}

/// The ray through the screen pixel (px, py), origin at the bottom-left corner, for a
/// picture of `width` x `height` pixels (the view's aspect is taken from them).
inline Ray screenPointToRay(CameraView cam, float px, float py, float width, float height) {
    if (width > 0 && height > 0) cam.aspect = width / height;
    return viewPointToRay(cam, width > 0 ? px / width : 0.5f, height > 0 ? py / height : 0.5f);
}

}  // namespace gloam
