#pragma once
// The physics system: keeps a PhysicsWorld in step with the scene's colliders and rigid bodies,
// steps it at the fixed step and delivers VolumeEntered / VolumeStaying / VolumeExited and
// ContactBegan after each step (docs/frame.md). Scripts use the queries in namespace Physics.
//
// Colliders (Collider components) enter the world when they start taking part and leave it when
// they stop, with one exception: a dynamic body whose collider alone is switched off (its object
// still active) keeps falling and spinning, meeting nothing, sensed by no volume and met by no
// query, until its collider is switched on again (or its object or Rigidbody goes off). A collider without a Rigidbody is static until a script moves its object; from then
// on it is kinematic (moved by its transform, measured velocity). A Rigidbody on the same object
// makes it dynamic, or kinematic with isKinematic; a dynamic body's transform is written back
// after every step. Colliders of child objects are colliders of their own, not parts of a parent's
// body.
//
// Volume hooks run on the components of the volume's own object, with the other collider as the
// argument; contact hooks on both objects. Each event's colliders are looked up again before its
// hooks run: an event whose collider was destroyed or switched off meanwhile is dropped, except
// exits. A collider that stops taking part (disabled, object switched off, destroyed) leaves
// every volume at that moment: the VolumeExited hooks run at once, before the call that switched
// it off returns (for a destroyed one, during the end-of-frame destruction).
//
// A loose body does not fall for ever: once it is kRestDepth below the bottom of the level's static
// colliders it is put to rest there (out of the world, its object left where it stopped) with a
// warning naming it; switching its collider on again brings it back.

#include <gloam/camera.h>
#include <gloam/collider.h>
#include <gloam/engine.h>
#include <gloam/field_codec.h>
#include <gloam/physics.h>
#include <gloam/rigidbody.h>

#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gloam {

class ScriptRegistry;

/// The nearest collider a ray or sweep met.
struct RaycastHit {
    Ref<Collider> collider;
    Vec3 point{};
    Vec3 normal{};
    float distance = 0;
    /// The collider's object (a rigid body is always on its collider's own object).
    Ref<SceneObject> object() const;
    Ref<Rigidbody> rigidbody() const;
};

class PhysicsSystem : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& engine, PhysicsSettings settings = {});
    ~PhysicsSystem() override;

    /// The running engine's physics system, or null.
    static PhysicsSystem* current();

    PhysicsWorld& world() { return *world_; }
    const PhysicsSettings& settings() const { return settings_; }

    /// The world collider of `c`; none while it does not take part or its shape cannot be built.
    ColliderId idOf(const Collider& c) const;
    /// The collider component of a world collider, or none.
    Ref<Collider> colliderOf(ColliderId id) const;

    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) const;
    std::optional<RaycastHit> raycastBy(const SceneObject& self, Vec3 origin, Vec3 direction, float maxDistance,
                                        LayerMask mask) const;
    std::optional<RaycastHit> sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                         LayerMask mask) const;
    std::vector<Ref<Collider>> overlapSphere(Vec3 center, float radius, LayerMask mask) const;
    /// The object whose collider is nearest on the main camera's ray through a screen point.
    Ref<SceneObject> pick(Vec3 screen) const;

    // EngineSystem
    void fixedStep(float dt) override;
    void sceneLoaded() override;
    void colliderActivated(Collider& c) override;
    void colliderDeactivated(Collider& c) override;
    void colliderDestroyed(Collider& c) override;
    void colliderChanged(Collider& c) override;

    /// How many colliders the last step brought up to date with their objects: those moved (or
    /// under a moved object), changed, switched on, and every dynamic body. Static colliders
    /// nobody touched cost nothing.
    size_t lastStepSyncs() const { return lastSyncs_; }

    /// A Rigidbody appeared or changed kind; its collider is configured again.
    void bodyChanged(Rigidbody& body);
    /// The world collider of the collider on `body`'s object (none when there is none).
    ColliderId bodyId(const Rigidbody& body) const;

private:
    struct Record {
        // The component, used only once its slot resolves, or within the frame in which its
        // destruction is pending (the memory lives until the end of that frame).
        Collider* collider = nullptr;
        SlotId slot;
        SlotId objectSlot;                // the collider's object
        Record* nextOnObject = nullptr;   // the next record of a collider on the same object
        uint64_t order = 0;          // when it was first activated: colliders are synced in this order
        bool dead = false;
        bool queued = false;         // on the list to sync at the next step
        Ref<Rigidbody> rigidbody;    // the object's Rigidbody, when this collider is its body
        bool follower = false;       // the object has a Rigidbody, but another collider is the body
        uint64_t stamp = 0;          // of the transform chain's change counts at lastPose
        ColliderId id;
        Motion motion = Motion::Static;
        bool movedByScript = false;  // a static collider moved once: kinematic from then on
        bool loose = false;          // its collider is off, its body falls on without collisions
        Pose lastPose;
        BodySettings body;
        int layer = 0;
        bool trigger = false;
        ColliderShape shape = ColliderShape::Box;
        Vec3 center, size;
        float radius = 0, height = 0;
        size_t vertexCount = 0, triangleCount = 0;
    };

    Record* find(const Collider& c);
    const Record* find(const Collider& c) const;
    void create(Record& r);
    void sync(Record& r);
    Motion wantedMotion(const Record& r) const;
    void leave(Record& r, bool destroyed);
    void loosen(Record& r);
    /// Takes the world's events and calls their hooks.
    void deliverEvents();
    Collider* resolve(ColliderId id, uint64_t userData) const;

    Engine& engine_;
    PhysicsSettings settings_;
    std::unique_ptr<PhysicsWorld> world_;
    void refreshBody(Record& r);
    void compact();

    std::vector<std::unique_ptr<Record>> records_;   // activation order; dead ones dropped between steps
    // Records by slot index: the collider's, and the first of its object's colliders (the rest
    // linked by nextOnObject). An entry answers only for the slot (generation and all) its record
    // holds; a later occupant of the index is none until it has a record of its own.
    std::vector<Record*> byCollider_;
    std::vector<Record*> byObject_;
    void link(Record& r);
    void unlink(Record& r);
    uint64_t nextOrder_ = 0;
    bool anyDead_ = false;
    // Colliders to sync at the next step: those of moved objects (Engine::takeMovedObjects) and
    // their descendants, changed ones, and the moving bodies.
    std::vector<Record*> queue_;
    std::vector<SlotId> moved_;
    // Dynamic and loose bodies, in record order: synced and written back every step.
    std::vector<Record*> moving_;
    bool movingStale_ = true;
    size_t lastSyncs_ = 0;
    void queue(Record& r);
    void queueMoved(const SceneObject& o);
    std::vector<std::pair<ColliderId, Collider*>> leaving_;  // colliders whose exits are being delivered
    // The bottom of the level's static colliders, found when a loose body first needs it.
    std::optional<float> levelBottom_;
    void restFallen();
    // Lists of deliveries by nesting depth (an exit hook may switch another collider off, which
    // delivers its exits at once); each keeps its capacity, so a steady step allocates nothing.
    struct Delivery {
        std::vector<PhysicsEvent> events;
        std::vector<Ref<ScriptComponent>> receivers;
    };
    std::deque<Delivery> deliveries_;
    size_t deliveryDepth_ = 0;
    std::vector<Ref<Collider>> bodyColliders_;  // bodyChanged's list, kept for its capacity
};

/// How far below the level's lowest static collider a loose body falls before it is put to rest (m).
inline constexpr float kRestDepth = 50.0f;

/// Adds a physics system to `engine` and makes pointer presses pick colliders.
PhysicsSystem& installPhysics(Engine& engine, PhysicsSettings settings = {});
/// Registers the physics components (Rigidbody) for scene data.
void registerPhysicsComponents(ScriptRegistry& registry);

/// Queries of the running engine's physics world. Without a physics system they meet nothing.
namespace Physics {
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
/// The nearest collider on `mask` along the ray (direction need not be unit length). Whether
/// trigger volumes are met is the project's PhysicsSettings::queriesHitTriggers (default: no).
std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                  LayerMask mask = LayerMask::defaultQuery());
std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                  LayerMask mask = LayerMask::defaultQuery());
/// A ray cast by `self` (a creature's probe): as Raycast, but when the nearest collider met is one
/// of `self`'s own (on the object itself, not its children), there is no hit. Its own colliders
/// cost a test only when something else is met, so a probe from inside its body stays cheap.
std::optional<RaycastHit> RaycastBy(const SceneObject& self, Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                    LayerMask mask = LayerMask::defaultQuery());
/// The nearest collider met by a sphere swept from `origin`; colliders it overlaps at `origin`
/// are not met.
std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance = kInfinity,
                                     LayerMask mask = LayerMask::defaultQuery());
std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerMask mask = LayerMask::defaultQuery());
/// Height above an object's pivot (its feet) at which a strike travels (m).
inline constexpr float kStrikeHeight = 1.0f;
/// What stands between an attacker and its target: the nearest solid collider on `mask` met by
/// the line from kStrikeHeight above `from`'s pivot to kStrikeHeight above `to`'s, leaving out
/// the colliders of the two objects and their children. None when the line is clear (and
/// without a physics system). The touch layer's handles and items shield nothing.
Ref<Collider> Obstruction(const SceneObject& from, const SceneObject& to,
                          LayerMask mask = LayerMask::defaultQuery().without(kTouchLayer));
}  // namespace Physics

/// A set of layers in scene data: a list of layer names or numbers (`["Walls", 9]`), or a bit
/// mask as one number.
template <>
struct FieldCodec<LayerMask> : PlainCodec<LayerMask> {
    static bool read(const nlohmann::json& j, LayerMask& out, FieldContext& ctx);
    static void write(LayerMask m, nlohmann::json& out);
};

}  // namespace gloam
