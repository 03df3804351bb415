#pragma once
// FirstPersonKit: the player. On the player's root object (tag "Player") with a
// CharacterController, a TouchLook and a PlayerDamageReceiver; its camera is a child object
// tagged "MainCamera" at eye height. The game's player is scenes/parts/player.json, which
// levels include (docs/player.md).
//
// The root turns about Y (yaw); the camera tips about its own X (pitch, positive looks down).
// Headless runs drive it with walkTo, look and place; a finger on the touch-look area turns it
// by the TouchLook's sensitivities (lookDrag); the on-screen stick (held keys in a window) moves
// it every frame while held (setStick).
//
// Moving: the kit moves its object once per frame in its Tick, on the ground, and sets the
// CharacterController's velocity to what it moved. The ground is the scene's navigation mesh
// when it has one: the player keeps to the walkable area (walls and edges stop it as they stop
// creatures, at the mesh's agent radius) and follows its height. Without a mesh it walks freely
// and stands on the first collider a ray finds below it (with a physics system), or on the plane
// y = 0. Above the ground it falls with gravity. The object's pivot is at the feet.

#include <gloam/physics.h>
#include <gloam/script_component.h>

#include <memory>
#include <optional>
#include <string>

namespace gloam {

class NavWalker;
class NavMesh;
class PhysicsSystem;
class CharacterController;

class FirstPersonKit : public ScriptComponent {
public:
    FirstPersonKit();
    ~FirstPersonKit() override;

    float walkSpeed = 3.0f;          ///< m/s
    Ref<SceneObject> camera;         ///< the camera object (a child at eye height)
    float maxPitch = 85.0f;          ///< degrees either way
    float gravity = 9.81f;           ///< m/s² while falling

    /// Walks to (x, z) on a straight line at walkSpeed, sliding along walls; stops there, or
    /// where a wall stops it, or when a script carries the player more than 1 m away between two
    /// frames (a teleport). Ignored once input is off.
    void walkTo(float x, float z);
    /// Faces yaw degrees about Y (0 looks along +Z, 90 along +X) and pitch degrees (positive
    /// down, clamped to maxPitch). Ignored once input is off.
    void look(float yaw, float pitch);
    /// A finger dragged by (dx, dy) pixels over the look area: yaw += dx * horizontal
    /// sensitivity, pitch -= dy * vertical sensitivity of the TouchLook.
    void lookDrag(float dx, float dy);
    /// The on-screen stick, held until the next call: x to the right, y forward, each -1 to 1
    /// (a longer vector is cut to length 1). While it is off centre the player moves every frame
    /// at `walkSpeed` times its length, relative to where it faces, through the same move as
    /// walkTo (walls and the ground stop it alike), and a walk in progress ends. (0, 0) stops it.
    /// Ignored once input is off.
    void setStick(float x, float y);
    float stickX() const { return stickX_; }
    float stickY() const { return stickY_; }
    /// Puts the player's feet at `position` and stops walking (a tool, not input: works after
    /// death too).
    void place(Vec3 position);

    bool walking() const { return target_.has_value(); }
    bool isGrounded() const { return grounded_; }
    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    /// Input stops for good when the player dies.
    bool inputEnabled() const { return inputEnabled_; }
    void stopInput();

    void Activated();
    void Tick();

    /// The kit of the first active object tagged "Player"; none when there is none.
    static Ref<FirstPersonKit> find();

    static void describe(auto& c) {
        c.field("walkSpeed", &FirstPersonKit::walkSpeed);
        c.field("camera", &FirstPersonKit::camera).optional();  // without one the player looks nowhere, and walks
        c.field("maxPitch", &FirstPersonKit::maxPitch);
        c.field("gravity", &FirstPersonKit::gravity);
    }

private:
    void applyLook();
    /// Moves the feet by `motion` along the ground this frame and falls; sets the velocity.
    void move(Vec3 motion, float dt);
    void moveAsCharacter(PhysicsSystem& physics, Vec3 motion, float dt);
    void bindMesh();
    /// The object's first `T`, as getComponent finds it, kept in `handle` while it lives:
    /// components are only ever appended, so a live first one stays the first.
    template <class T>
    T* firstOwn(Ref<T>& handle) const {
        if (T* p = handle.get()) return p;
        handle = getComponent<T>();
        return handle.get();
    }
    Ref<CharacterController> controller_;
    Ref<Collider> ownCollider_;

    struct Blocked {
        bool set = false;
        Vec3 point;       // where the capsule met it
        std::string by;   // the object whose collider it was (kept with its capacity while unset)
    };

    std::unique_ptr<NavWalker> walker_;  // the foothold on the navigation mesh, if any
    const NavMesh* boundMesh_ = nullptr;
    float fallSpeed_ = 0;
    bool grounded_ = false;
    bool onPlane_ = false;  // standing on the plane y = 0 where nothing at all lies below
    /// Where the last move left the player standing on the ground, and the world's change stamp
    /// then: while it stands there and nothing near it changed, its move is skipped.
    struct Still {
        Vec3 feet;
        uint64_t stamp;
        CharacterShape shape;
        Vec3 lift;
        LayerMask mask;
    };
    std::optional<Still> still_;
    Blocked blocked_;  // what stopped the last move across the ground, when set
    std::optional<Vec3> target_;
    Vec3 lastFeet_{};  // where the last move left the feet
    float yaw_ = 0, pitch_ = 0;
    float stickX_ = 0, stickY_ = 0;
    bool inputEnabled_ = true;
};

class ScriptRegistry;
/// Registers FirstPersonKit and PlayerDamageReceiver for scene data (CharacterController is a
/// host component).
void registerPlayerComponents(ScriptRegistry& registry);

}  // namespace gloam
