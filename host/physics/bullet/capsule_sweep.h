#pragma once
// A cheap test that a capsule swept past a box cannot touch it, for the character's sweeps:
// Bullet's convex cast of the capsule against each box it is handed runs GJK a few times, and
// most of the boxes a short sweep is handed (the floor under a walk, the wall beside it) lie
// well clear of the capsule's whole path.

#include <btBulletCollisionCommon.h>

namespace gloam {

/// Whether Bullet's convex cast of `capsule`, moved without turning (both transforms unrotated)
/// from `from` to `to`, against `box` at `where` certainly reports no hit, its distance to the
/// box staying above the cast's contact distance all the way. The test is separating axes between
/// the box, taken whole with its margin, and the flat quad the capsule's segment sweeps, less the
/// capsule's margin: every distance GJK reckons is at least that, and a candidate is cleared only
/// when it is more than a few millimetres beyond the contact distance (plus `allowedPenetration`),
/// so the rounding of either side cannot matter. False means only that the cast must decide.
bool capsuleSweepClearsBox(const btCapsuleShape& capsule, const btVector3& from, const btVector3& to,
                           const btBoxShape& box, const btTransform& where, btScalar allowedPenetration = 0);

/// The clearance the test keeps beyond the cast's contact distance, in metres, near the origin.
constexpr btScalar kSweepClearance = 0.005f;

}  // namespace gloam
