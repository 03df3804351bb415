#pragma once
// A cheap test that a capsule swept past a box cannot touch it, for the character's sweeps and its
// contact test: Bullet runs GJK for every box it is handed whose bounds meet the capsule's, and a
// turned box's bounds (a wall, a ramp, a fallen board) take in much of the space around it.

#include <btBulletCollisionCommon.h>

namespace gloam {

/// Whether Bullet's convex cast of `capsule`, moved without turning (both transforms unrotated)
/// from `from` to `to`, against `box` at `where` certainly reports no hit, its distance to the
/// box staying above the cast's contact distance all the way. The test is separating axes between
/// the box, taken whole with its margin, and the flat quad the capsule's segment sweeps, less the
/// capsule's margin: every distance GJK reckons is at least that, and a candidate is cleared only
/// when it is more than a few millimetres beyond the contact distance (plus `allowedPenetration`),
/// so the rounding of either side cannot matter. False means only that the cast must decide.
/// A capsule at rest (`from` == `to`) cleared of a box has no point inside it: Bullet's contact
/// test reckons its distances with the same GJK.
bool capsuleSweepClearsBox(const btCapsuleShape& capsule, const btVector3& from, const btVector3& to,
                           const btBoxShape& box, const btTransform& where, btScalar allowedPenetration = 0);

/// Whether capsuleSweepClearsBox is worth asking about a box the broadphase handed a sweep: an
/// unturned static box passed along one of its axes (an upright capsule dropped onto a floor,
/// walking along a wall) is all but never cleared, for every axis the test tries is then one of
/// the box's, across which its bounds (the box itself, margin in, unless Bullet padded them when
/// it was moved) already meet the capsule's path. Skipping the test is always safe.
inline bool capsuleSweepMayClearBox(const btVector3& motion, const btCollisionObject& box) {
    const int still = (motion.x() == 0) + (motion.y() == 0) + (motion.z() == 0);
    return still < 2 || !box.isStaticObject() || box.getWorldTransform().getBasis() != btMatrix3x3::getIdentity();
}

/// The clearance the test keeps beyond the cast's contact distance, in metres, near the origin.
constexpr btScalar kSweepClearance = 0.005f;

}  // namespace gloam
