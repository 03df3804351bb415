#include "capsule_sweep.h"

#include <algorithm>
#include <cmath>

namespace gloam {

namespace {

// btContinuousConvexCollision reports a hit where GJK's distance falls to this (its fixed
// contact distance, in metres).
constexpr btScalar kCastContact = 0.001f;

}  // namespace

// Why this is safe. The cast steps the capsule along its path (conservative advancement, never
// past the end) and reports a hit only where GJK's distance between the two shapes, less their
// margins, is at most kCastContact (plus the allowed penetration). GJK's distance is that of a
// point of the shapes' Minkowski difference from the origin, so never less than the true distance
// between the capsule's segment and the box's core (its implicit half extents, whatever their
// sign), and the core grown by the box's margin lies inside the box of half extents
// |core| + margin. So every distance the cast reckons is at least the distance from the quad the
// segment sweeps to that box, less the capsule's margin; and a separating axis gives a lower
// bound on that distance: the gap between the two projections, over the axis' length.
bool capsuleSweepClearsBox(const btCapsuleShape& capsule, const btVector3& from, const btVector3& to,
                           const btBoxShape& box, const btTransform& where, btScalar allowedPenetration) {
    const btMatrix3x3& basis = where.getBasis();
    // In the box's frame: the segment's start centre, the motion and the segment's axis.
    const btVector3 start = where.invXform(from);
    const btVector3 move = (to - from) * basis;
    const btVector3 axis = basis[capsule.getUpAxis()];
    const btVector3 mid = start + move * btScalar(0.5);
    const btScalar halfHeight = capsule.getHalfHeight();
    const btScalar radius = std::max(capsule.getMargin(), capsule.getRadius());
    const btVector3 core = box.getHalfExtentsWithoutMargin();
    const btScalar margin = box.getMargin();
    const btVector3 half(std::fabs(core.x()) + margin, std::fabs(core.y()) + margin, std::fabs(core.z()) + margin);
    // Room for the rounding of both sides, which grows with the coordinates.
    auto largest = [](const btVector3& v) { return std::max({std::fabs(v.x()), std::fabs(v.y()), std::fabs(v.z())}); };
    const btScalar scale = std::max({largest(from), largest(to), largest(where.getOrigin())}) + largest(half) +
                           halfHeight + radius;
    const btScalar need = radius + kCastContact + allowedPenetration + kSweepClearance + btScalar(1e-5) * scale;

    // The box's own axes first: they part it from most of what sweeps past it.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(mid[i]) - btScalar(0.5) * std::fabs(move[i]) - halfHeight * std::fabs(axis[i]) - half[i] > need)
            return true;
    // Then the quad's own: its normal and, in its plane, the normals of its edges (the segment's
    // axis and the motion); those edges themselves (a point of the quad nearest a corner of the
    // box, when the quad narrows to a segment); and those edges across the box's. An edge along
    // one of the box's axes (an upright capsule by an upright box, a motion along a wall) adds
    // nothing to the box's axes and is passed over.
    auto parts = [&](const btVector3& l) {
        const btScalar len2 = l.length2();
        if (len2 < btScalar(1e-12)) return false;
        const btScalar gap = std::fabs(mid.dot(l)) - btScalar(0.5) * std::fabs(move.dot(l)) -
                             halfHeight * std::fabs(axis.dot(l)) - half.dot(l.absolute());
        return gap > 0 && gap * gap > need * need * len2;
    };
    auto aligned = [](const btVector3& e) { return (e.x() == 0) + (e.y() == 0) + (e.z() == 0) >= 2; };
    // e, and e crossed with the box's axes x, y, z.
    auto partsAlong = [&](const btVector3& e) {
        return parts(e) || parts(btVector3(0, e.z(), -e.y())) || parts(btVector3(-e.z(), 0, e.x())) ||
               parts(btVector3(e.y(), -e.x(), 0));
    };
    const btVector3 normal = axis.cross(move);
    if (normal.length2() >= btScalar(1e-12) && (parts(normal) || parts(normal.cross(axis)) || parts(normal.cross(move))))
        return true;
    if (!aligned(axis) && partsAlong(axis)) return true;
    if (!aligned(move) && partsAlong(move)) return true;
    return false;
}

}  // namespace gloam
