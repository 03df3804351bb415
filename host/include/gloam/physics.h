#pragma once
// The physics world: colliders, trigger volumes, rigid bodies and queries.
//
// Everything here is our own small types; the backend stays behind PhysicsWorld's
// private implementation. A world belongs to one loaded scene: make a fresh one per
// scene, create colliders in a stable order and step it only by step(), so the same
// inputs give the same run.
//
// Units: metres, seconds, kilograms; velocities in m/s, angular velocities in rad/s.
// Poses use the frame of gloam/math.h (left-handed, Y up, Z forward).

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gloam/math.h"

namespace gloam {

/// A collider of a PhysicsWorld. The generation makes an id of a destroyed collider
/// stale: every operation on it reads as "none" (isValid false, getters empty,
/// setters ignored), also after its slot has been reused. The default id is none.
struct ColliderId {
    uint32_t index = 0;       // slot + 1; 0 means none
    uint32_t generation = 0;

    constexpr explicit operator bool() const { return index != 0; }
    constexpr bool operator==(const ColliderId&) const = default;
    constexpr auto operator<=>(const ColliderId&) const = default;
};

inline constexpr int kLayerCount = 32;
/// Colliders on this layer are never met by rays or sweeps that use the default mask.
inline constexpr int kIgnoreRaysLayer = 2;
/// Colliders on this layer ("Touch") are there to be touched and looked at: rays meet them, the
/// player's character passes through them (a door's handle, an item at eye height).
inline constexpr int kTouchLayer = 3;

/// A set of physics layers (0..31), one bit per layer.
struct LayerMask {
    uint32_t bits = 0;

    static constexpr LayerMask none() { return {0}; }
    static constexpr LayerMask all() { return {0xffffffffu}; }
    /// Every layer but kIgnoreRaysLayer: what rays and sweeps use unless told otherwise.
    static constexpr LayerMask defaultQuery() { return {~(1u << kIgnoreRaysLayer)}; }
    /// The mask holding just `layer`; a layer outside 0..31 gives the empty mask.
    static constexpr LayerMask of(int layer) {
        return {layer >= 0 && layer < kLayerCount ? 1u << layer : 0u};
    }
    constexpr bool has(int layer) const { return (bits & of(layer).bits) != 0; }
    constexpr LayerMask with(int layer) const { return {bits | of(layer).bits}; }
    constexpr LayerMask without(int layer) const { return {bits & ~of(layer).bits}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

/// A collider's shape in the local space of its object. Dimensions are before the
/// object's scale; `center` is the shape's centre in the object's local space.
/// Scale: a box scales per axis; a sphere's radius by the largest |scale| component;
/// a capsule's radius by the larger |scale| of its two cross axes and its height by
/// its own axis; a mesh's vertices per axis.
struct Shape {
    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh };

    Kind kind = Kind::Box;
    Vec3 size{1, 1, 1};    // box: full edge lengths
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule: full height, caps included, along `axis`
    int axis = 1;          // capsule: 0 = X, 1 = Y, 2 = Z
    Vec3 center{};
    std::vector<Vec3> vertices;    // mesh
    std::vector<uint32_t> indices; // mesh: three per triangle

    static Shape box(Vec3 size, Vec3 center = {});
    static Shape sphere(float radius, Vec3 center = {});
    static Shape capsule(float radius, float height, int axis = 1, Vec3 center = {});
    /// A triangle mesh. It is hollow (a body wholly inside meets no triangle) and is
    /// met only from the front side (counter-clockwise seen from outside, left-handed),
    /// so use it for level geometry; trigger volumes should be convex shapes.
    static Shape mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices, Vec3 center = {});
};

/// An object's placement in world space.
struct Pose {
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};
};

/// How a collider moves.
/// - Static: placed by setPose only, rarely. Two static colliders never report one another.
/// - Kinematic: moved by setPose (scripts that set the transform); pushes dynamic bodies,
///   is not pushed; its velocity is measured from pose to pose.
/// - Dynamic: a rigid body moved by the simulation (forces, gravity, contacts).
enum class Motion : uint8_t { Static, Kinematic, Dynamic };

/// Freezing axes of a dynamic body, in world space. Freezing zeroes the frozen
/// components of the current velocity at once.
struct Constraints {
    enum : uint8_t {
        FreezePositionX = 1, FreezePositionY = 2, FreezePositionZ = 4,
        FreezeRotationX = 8, FreezeRotationY = 16, FreezeRotationZ = 32,
        FreezePosition = 7, FreezeRotation = 56, FreezeAll = 63,
    };
    uint8_t bits = 0;
    constexpr bool operator==(const Constraints&) const = default;
};

/// Rigid-body settings; they matter only for Motion::Dynamic.
struct BodySettings {
    float mass = 1.0f;                 // kg, > 0
    bool useGravity = true;
    float linearDamping = 0.0f;        // 0..1 per second
    float angularDamping = 0.05f;      // 0..1 per second
    float maxAngularVelocity = 7.0f;   // rad/s
    Constraints constraints{};
};

struct ColliderDesc {
    Shape shape{};
    Pose pose{};
    int layer = 0;            // 0..31; other values are clamped into range
    bool trigger = false;     // a volume: reports overlaps, makes no contacts
    bool enabled = true;
    Motion motion = Motion::Static;
    BodySettings body{};
    uint64_t userData = 0;    // the owner's own value, handed back untouched
    /// Colliders with the same nonzero group never meet or sense each other (the parts of one
    /// object).
    uint64_t group = 0;
};

/// Space in which a force or torque is given.
enum class ForceSpace : uint8_t { World, Self };

/// An event of a step, or of a disable or destroy between steps, for the owner to deliver.
/// Volume events: `self` is the trigger volume, `other` the collider inside it.
/// ContactBegan: one record per side, `self` the receiving collider; `relativeVelocity`
/// is the other's linear velocity minus self's (the bodies as wholes: spin does not count),
/// measured before the step that made the contact; `point`/`normal` (normal towards self)
/// describe the contact.
/// The ids may be stale by the time the owner reads them (a destroyed collider).
struct PhysicsEvent {
    enum class Kind : uint8_t { VolumeEntered, VolumeStaying, VolumeExited, ContactBegan };
    Kind kind = Kind::VolumeEntered;
    ColliderId self{};
    ColliderId other{};
    uint64_t selfUserData = 0;
    uint64_t otherUserData = 0;
    Vec3 relativeVelocity{};
    Vec3 point{};
    Vec3 normal{};
};

/// The nearest collider met by a ray or sweep.
struct QueryHit {
    ColliderId collider{};
    uint64_t userData = 0;
    Vec3 point{};      // on the collider's surface
    Vec3 normal{};     // surface normal at `point`, unit length
    float distance = 0; // along the direction, from the origin (a sweep: of the sphere's centre)
};

/// A walking capsule for PhysicsWorld::moveCharacter. The feet are at the bottom of the capsule,
/// which stands upright along Y.
struct CharacterShape {
    float radius = 0.4f;       // m
    float height = 1.8f;       // m, caps included
    float stepHeight = 0.3f;   // m: a ledge up to this high above the feet is climbed
    float slopeLimit = 45.0f;  // degrees from level: steeper ground is a wall and is slid down
};

/// What one moveCharacter call did.
struct CharacterMove {
    Vec3 feet{};               // where the feet ended
    bool grounded = false;     // standing on walkable ground
    Vec3 groundNormal{0, 1, 0};
    Vec3 groundPoint{};        // where the capsule touches that ground (while grounded)
    /// The horizontal motion met a collider it could neither climb nor wholly slide along:
    /// the first one met, where, and its surface normal. None when the way was free.
    ColliderId blocker{};
    uint64_t blockerUserData = 0;
    Vec3 blockPoint{};
    Vec3 blockNormal{};
    float travelled = 0;       // m moved across the ground (x and z), of the motion asked
};

/// Project-wide physics settings, given to every world.
struct PhysicsSettings {
    Vec3 gravity{0, -9.81f, 0};
    /// Whether rays and sweeps meet trigger volumes. Off by default: volumes are
    /// invisible to queries (sight lines, taps, gaze rays pass through them).
    bool queriesHitTriggers = false;
    /// Row L: the layers that colliders on layer L collide with and sense. Symmetric;
    /// use setLayersCollide to keep it so. All layers collide by default.
    std::array<uint32_t, kLayerCount> layerCollisions = allLayersCollide();

    void setLayersCollide(int a, int b, bool collide);
    bool layersCollide(int a, int b) const;
    static std::array<uint32_t, kLayerCount> allLayersCollide();
};

/// The fixed physics step in seconds.
inline constexpr float kFixedStep = 0.02f;
/// Rays and sweeps asked for an unbounded length stop here (metres).
inline constexpr float kMaxQueryDistance = 100000.0f;

class PhysicsWorld {
public:
    explicit PhysicsWorld(PhysicsSettings settings = {});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    const PhysicsSettings& settings() const;

    // --- colliders -----------------------------------------------------------------
    /// Creates a collider. Returns none for a shape the backend cannot build (a mesh
    /// without triangles or with out-of-range indices, a non-positive dimension) and for
    /// a dynamic mesh (concave dynamic bodies are not supported).
    ColliderId create(const ColliderDesc& desc);
    /// Destroys the collider at once. Volumes it was inside (or that were around it)
    /// get VolumeExited in the next takeEvents(); then the id is stale.
    void destroy(ColliderId id);
    bool isValid(ColliderId id) const;

    /// A disabled collider takes no part in the simulation or in queries; disabling one
    /// reports VolumeExited for every overlap it was part of, as destroy does.
    void setEnabled(ColliderId id, bool enabled);
    bool isEnabled(ColliderId id) const;
    /// A collider that does not collide stays in the simulation (a dynamic body keeps falling,
    /// spinning and taking forces) but meets no collider, senses and enters no volume and is met
    /// by no query. Turning collisions off reports VolumeExited for its overlaps at once, as
    /// disabling does; turning them on finds its pairs afresh in the next step. On by default.
    void setCollides(ColliderId id, bool collides);
    bool collides(ColliderId id) const;        // false for none

    /// Changing the layer, trigger flag, motion or shape re-inserts the collider: its
    /// overlaps and contacts are found afresh (exits and enters are reported as needed).
    void setLayer(ColliderId id, int layer);
    int layer(ColliderId id) const;            // -1 for none
    void setTrigger(ColliderId id, bool trigger);
    bool isTrigger(ColliderId id) const;
    void setMotion(ColliderId id, Motion motion);
    std::optional<Motion> motion(ColliderId id) const;
    /// Returns false (and keeps the old shape) when the shape cannot be built.
    bool setShape(ColliderId id, const Shape& shape);
    uint64_t userData(ColliderId id) const;    // 0 for none
    void setUserData(ColliderId id, uint64_t value);

    /// Places the collider (its object's pose). Kinematic colliders are moved this way
    /// every step; for a dynamic body this is a teleport. A changed scale rebuilds the shape.
    void setPose(ColliderId id, const Pose& pose);
    /// The object's pose as the simulation left it (position and rotation of the
    /// object, not of the shape's centre).
    std::optional<Pose> pose(ColliderId id) const;
    /// World-space bounds of the collider's shape; none for a stale or disabled id.
    std::optional<std::pair<Vec3, Vec3>> bounds(ColliderId id) const;

    // --- rigid bodies (dynamic colliders; ignored for others) ------------------------
    /// Every setter wakes the body.
    void setBodySettings(ColliderId id, const BodySettings& body);
    std::optional<BodySettings> bodySettings(ColliderId id) const;
    void setMass(ColliderId id, float mass);
    void setUseGravity(ColliderId id, bool useGravity);
    void setMaxAngularVelocity(ColliderId id, float radiansPerSecond);
    void setConstraints(ColliderId id, Constraints constraints);
    void setVelocity(ColliderId id, Vec3 velocity);
    void setAngularVelocity(ColliderId id, Vec3 radiansPerSecond);
    /// Linear velocity; for a kinematic collider, the one measured over the last step.
    Vec3 velocity(ColliderId id) const;
    Vec3 angularVelocity(ColliderId id) const;
    /// A force (N) or torque (N·m) acting through the next step only, at the centre of
    /// mass; `space` Self means the body's own axes.
    void addForce(ColliderId id, Vec3 force, ForceSpace space = ForceSpace::World);
    void addTorque(ColliderId id, Vec3 torque, ForceSpace space = ForceSpace::World);
    bool isSleeping(ColliderId id) const;

    // --- stepping and events -------------------------------------------------------
    /// Advances the world by kFixedStep and records the step's events.
    void step();
    /// Hands out (and forgets) the events recorded since the last call, in order:
    /// exits from disable/destroy as they happened, then each step's events sorted by
    /// volume/contact pair in creation order of the colliders.
    std::vector<PhysicsEvent> takeEvents();
    /// The same into `out` (cleared first; copied, so the world keeps its own list's room). A
    /// caller whose list has eventRoom() allocates nothing.
    void takeEvents(std::vector<PhysicsEvent>& out);
    /// How many events the world has room for (it grows with the colliders).
    std::size_t eventRoom() const;
    /// The colliders inside `volume` after the last step, in collider order.
    std::vector<ColliderId> overlaps(ColliderId volume) const;
    /// The last step's volume pairs of boxes and spheres: decided by an overlap test, and kept
    /// from the step before because neither of the two had moved since or (two boxes) because
    /// they overlapped by more than the two have moved since (for tests and benchmarks).
    struct VolumePairCounts {
        uint32_t tested = 0, kept = 0;
    };
    VolumePairCounts lastStepVolumePairs() const;
    /// The step keeps the broadphase bounds and the velocities of kinematic colliders that did
    /// not move since they were worked out, as the same values. Off, it works every one out
    /// again as the backend does: the reference that tests compare with. On by default.
    void setStepShortcuts(bool on);
    /// A digest of the broadphase's whole state (its trees' shapes and bounds, its lists of
    /// recently moved proxies, its pairs in order, its counters): two worlds run alike must agree.
    uint64_t broadphaseDigest() const;
    /// Off, every volume pair of boxes and spheres is tested in every step: the reference that
    /// tests and benchmarks compare with (the answers, and so the events, are the same). On by
    /// default.
    void setVolumeAnswersKept(bool on);

    // --- queries -------------------------------------------------------------------
    /// The nearest collider on `mask` met by the ray from `origin` along `direction`
    /// (need not be unit length) within `maxDistance`. A ray starting inside a convex
    /// shape does not meet that shape. Triggers are met only if settings say so.
    std::optional<QueryHit> raycast(Vec3 origin, Vec3 direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    LayerMask mask = LayerMask::defaultQuery()) const;
    /// The same for a ray cast by an object (its colliders created with `group`): when the
    /// nearest collider met is one of the group's, there is no hit. The group's colliders get
    /// their (narrow) test only when something else was met, to see which is nearer.
    std::optional<QueryHit> raycastBy(uint64_t group, Vec3 origin, Vec3 direction, float maxDistance,
                                      LayerMask mask = LayerMask::defaultQuery()) const;
    /// Short rays (up to 2 m: probes and feelers) are answered from the world's own trees of the
    /// colliders' bounds, with the very answer (collider, distance, point, normal) of the
    /// backend's general ray walk at a fraction of its cost. Rays cast by no one (raycast) are
    /// also kept, the last few with their answers: the same ray again (origin, direction, length
    /// and mask the same to the bit: the player looking at the same spot) is answered from there
    /// while nothing changed since that could change its answer, that is while no static collider
    /// came or moved, the collider met is still there unchanged, and no other collider that came,
    /// moved or was moved by a step has its bounds on the ray. Only answers that come out the same
    /// whatever order the walk meets the colliders in are kept (none, or a nearest box with
    /// nothing else at its distance and no other shape but a sphere or capsule the ray starts
    /// inside); the rest are worked out every time. A ray starting inside a sphere or capsule (more
    /// than 1 cm from its surface) skips the backend's test of that shape, which meets nothing.
    /// Off, every ray takes the walk and nothing is kept: the reference that tests and benchmarks
    /// compare with. On by default.
    void setShortRayIndex(bool on);
    /// How many rays were answered from the kept ones (for tests and benchmarks).
    uint64_t rayMemoAnswers() const;
    /// The nearest collider met by a sphere of `radius` swept from `origin` along
    /// `direction` over `maxDistance`. Colliders the sphere already overlaps at `origin`
    /// are not met. Triggers as for raycast.
    std::optional<QueryHit> sphereCast(Vec3 origin, float radius, Vec3 direction,
                                       float maxDistance = std::numeric_limits<float>::infinity(),
                                       LayerMask mask = LayerMask::defaultQuery()) const;
    /// Moves a walking capsule from `feet` by `motion` (metres this step; y < 0 falls) and
    /// returns where it ends. Solid colliders on `mask` stop it: it slides along walls, climbs
    /// ledges within the step height and slopes within the slope limit, and lands on walkable
    /// ground; a capsule starting inside a collider is pushed out first. `snap` (while it stood on
    /// the ground) keeps it on ground up to a step height below (stairs and ramps going down).
    /// Triggers never stop it; neither do `self` and the colliders of its group. The capsule is
    /// not itself in the world: the owner moves its own collider (if any) to the result.
    CharacterMove moveCharacter(const CharacterShape& shape, Vec3 feet, Vec3 motion, bool snap,
                                ColliderId self = {}, LayerMask mask = LayerMask::all()) const;

    /// A count that goes up whenever the world changes; give it back to changedSince.
    uint64_t changeStamp() const;
    /// Whether anything a character would meet (solid, on `mask`, not `self` nor its group) in
    /// the box `lo`..`hi` changed since `stamp`: a collider came or went (created, destroyed,
    /// switched on or off, its layer, trigger flag, motion or shape changed), was moved, or is a
    /// body awake in the simulation. A walker standing still where nothing changed would be moved
    /// nowhere, so its move can be skipped. Broadphase bounds only: it may answer true for a
    /// change that would not have touched the capsule, never false for one that would.
    bool changedSince(uint64_t stamp, Vec3 lo, Vec3 hi, ColliderId self = {}, LayerMask mask = LayerMask::all()) const;

    /// The colliders on `mask` that a sphere at `center` overlaps, in collider order.
    std::vector<ColliderId> overlapSphere(Vec3 center, float radius,
                                          LayerMask mask = LayerMask::defaultQuery()) const;

    /// Number of live colliders (enabled or not).
    std::size_t colliderCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gloam
