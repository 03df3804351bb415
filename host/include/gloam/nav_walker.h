#pragma once
// NavWalker: one agent walking paths on a NavMesh. It is the motion behind the
// `NavAgent` component; it knows nothing of scene objects and moves only when
// stepped, so the same inputs and steps give the same positions, bit for bit.
//
// How it moves (the rules scripts can count on):
// - No inertia: a walker with a path moves at its desired speed from the first step
//   and stands still at once when halted, disabled or arrived. `velocity()` is the
//   displacement of the last step divided by its length.
// - It follows the straight-line corners of its path and stands exactly on its
//   destination when it arrives. On arrival it drops the path: `hasPath()` turns
//   false, `remainingDistance()` is 0, and `pathStatus()` keeps the status of the
//   path it walked.
// - The stopping distance is its braking distance, not a place to stop short: while
//   the remaining path is shorter than the stopping distance the walker slows with a
//   constant deceleration that would bring it to rest on the destination, so the
//   speed there is speed * sqrt(remaining / stoppingDistance). A destination that
//   moves away is followed faster by the speed at which it recedes (capped at
//   `speed`), so a chased target is caught instead of being trailed at the braking
//   distance. Inside its stopping distance the walker therefore still has its path
//   and still closes in; it loses the path only by arriving.
// - Walkers do not avoid one another.

#include <gloam/math.h>
#include <gloam/navigation.h>

#include <memory>

namespace gloam {

class NavWalker {
public:
    /// A walker on `mesh` (kept alive by the walker), placed on the mesh point nearest
    /// to `position` (see `onMesh()` if there is none). Enabled, no path.
    NavWalker(std::shared_ptr<const NavMesh> mesh, Vec3 position);
    ~NavWalker();
    NavWalker(const NavWalker&) = delete;
    NavWalker& operator=(const NavWalker&) = delete;
    NavWalker(NavWalker&&) noexcept;
    NavWalker& operator=(NavWalker&&) noexcept;

    const std::shared_ptr<const NavMesh>& mesh() const;

    /// Disabling drops the path and stops the walker; a disabled walker ignores
    /// destinations and moves. Enabling places it on the mesh point nearest to its
    /// position (as `warp`).
    void setEnabled(bool enabled);
    bool enabled() const;

    /// Maximum speed along the path, m/s (default 3.5). Negative values count as 0.
    float speed = 3.5f;
    /// Braking distance before the destination, metres (default 0: no braking).
    float stoppingDistance = 0.0f;
    /// Whether stepping turns the walker's facing toward the way it walks (default on).
    bool updateRotation = true;
    /// Turn rate of that facing, degrees per second (default 120).
    float angularSpeed = 120.0f;
    /// Whether the walker's paths may cross cuts shut as NavCutState::ShutButMonstersPass (the
    /// doors a level opens for its monster). Off by default.
    void setPassesMonsterDoors(bool passes);

    /// Sets the destination and plans a full path at once. A destination off the mesh
    /// is replaced by the nearest mesh point within the mesh's search distance (the
    /// status then tells whether that stand-in is the asked point; see
    /// `NavMesh::findPath`). Returns false, leaving the walker without a path and with
    /// status Invalid, when there is no such point, or when the walker is disabled or
    /// off the mesh (the status is then left as it was). The path search itself runs when the
    /// path or what it decided is first read, or before the mesh changes, with the inputs given
    /// here: the answers are those of a search run at once (docs/navigation.md).
    bool setDestination(Vec3 destination);
    /// The destination's stand-in on the mesh (meaningful while `hasPath()`).
    Vec3 destination() const;
    /// Drops the path; the walker stands.
    void resetPath();

    /// True from a successful `setDestination` (complete or partial) until arrival,
    /// `resetPath` or disabling. Halting keeps the path.
    bool hasPath() const;
    /// Status of the last path planned; Invalid before any.
    NavPathStatus pathStatus() const;
    /// Distance along the path from the walker to the path's end; 0 without a path.
    float remainingDistance() const;
    /// `std::min(remainingDistance(), limit)`, bit for bit, for callers that only need to know the
    /// remaining path up to a length: a path whose end lies farther than `limit` in a straight line
    /// is not followed corner by corner.
    float remainingDistanceUpTo(float limit) const;

    /// Halt path following: the walker stands, keeping its path. `resume` goes on.
    void halt();
    void resume();
    bool halted() const;

    /// Where the walker is: on the mesh surface. This is its next position, the one
    /// the owner puts its object at after stepping.
    Vec3 position() const;
    /// Velocity of the last step, m/s; zero while standing.
    Vec3 velocity() const;
    /// The walker's facing; turned by `step` when `updateRotation` is on.
    Quat rotation() const;
    void setRotation(Quat rotation);

    /// Moves by `offset` along the surface: the walker slides along edges instead of
    /// leaving the mesh and takes its height from the polygon it ends on. The path is
    /// kept (its start follows the walker); velocity is not changed.
    void move(Vec3 offset);
    /// Puts the walker on the mesh point nearest to `position` (within the snap
    /// distance), dropping its path. Returns false, changing nothing, if there is none.
    bool warp(Vec3 position);
    /// False if the walker could not be placed on the mesh.
    bool onMesh() const;

    /// Advances the walker by `dt` seconds.
    void step(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gloam
