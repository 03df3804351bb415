// The first-person kit: character controller, the kit's walking and looking, health and death.

#include <gloam/character_controller.h>
#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/nav_walker.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/player_damage_receiver.h>
#include <gloam/registry.h>
#include <gloam/scene_check.h>
#include <gloam/touch_look.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace gloam {

// ---------------------------------------------------------------------------
// Moving on the ground

FirstPersonKit::FirstPersonKit() = default;
FirstPersonKit::~FirstPersonKit() = default;

void FirstPersonKit::bindMesh() {
    NavigationSystem* nav = engine().system<NavigationSystem>();
    const std::shared_ptr<const NavMesh>* mesh = nav ? &nav->mesh() : nullptr;
    const NavMesh* now = mesh && *mesh ? mesh->get() : nullptr;
    if (now != boundMesh_) {
        walker_.reset();
        boundMesh_ = now;
        if (now) {
            walker_ = std::make_unique<NavWalker>(*mesh, transform().position());
            walker_->updateRotation = false;
        }
    } else if (walker_ && !walker_->onMesh()) {
        walker_->warp(transform().position());
    }
}

void FirstPersonKit::move(Vec3 motion, float dt) {
    blocked_.set = false;
    if (PhysicsSystem* physics = engine().system<PhysicsSystem>()) {
        moveAsCharacter(*physics, motion, dt);
        return;
    }
    bindMesh();
    Vec3 start = transform().position();
    Vec3 feet = start;
    float ground;
    if (walker_ && walker_->onMesh()) {
        // A script may have moved the object since the last move: follow it first.
        Vec3 w = walker_->position();
        float dx = feet.x - w.x, dz = feet.z - w.z;
        if (dx * dx + dz * dz > 1e-8f) {
            if (dx * dx + dz * dz <= 1.0f)
                walker_->move({dx, 0, dz});
            else
                walker_->warp(feet);
        }
        walker_->move({motion.x, 0, motion.z});
        w = walker_->position();
        feet.x = w.x;
        feet.z = w.z;
        ground = w.y;
    } else {
        feet.x += motion.x;
        feet.z += motion.z;
        ground = 0.0f;  // without physics the plane y = 0 is the floor
    }
    if (feet.y > ground + 1e-4f && dt > 0) {
        fallSpeed_ += gravity * dt;
        feet.y = std::max(ground, feet.y - fallSpeed_ * dt);
    } else {
        feet.y = ground;  // steps up and down with the floor
    }
    grounded_ = feet.y <= ground + 1e-4f;
    if (grounded_) fallSpeed_ = 0;
    transform().setPosition(feet);
    if (CharacterController* cc = firstOwn(controller_)) cc->setVelocity(dt > 0 ? (feet - start) / dt : Vec3{});
}

void FirstPersonKit::moveAsCharacter(PhysicsSystem& physics, Vec3 motion, float dt) {
    Vec3 start = transform().position();
    CharacterShape shape;
    CharacterController* cc = firstOwn(controller_);  // no script runs below: it stays
    if (cc) {
        shape.radius = cc->radius;
        shape.height = cc->height;
        shape.stepHeight = cc->stepHeight;
        shape.slopeLimit = cc->slopeLimit;
    }
    // The player's own collider moves with it and never stops it; what stops it are the layers
    // that collider collides with, but for the touch layer (handles, items at eye height).
    ColliderId self;
    int layer = object().layer();
    if (Collider* own = firstOwn(ownCollider_)) self = physics.idOf(*own);
    const LayerMask mask = LayerMask{physics.settings().layerCollisions[std::clamp(layer, 0, kLayerCount - 1)]}.without(kTouchLayer);
    if (!grounded_ && dt > 0) fallSpeed_ += gravity * dt;
    motion.y = -fallSpeed_ * dt;
    // The centre of the capsule sits `center` above the pivot; the feet are its bottom.
    Vec3 lift = cc ? Vec3{cc->center.x, cc->center.y - cc->height * 0.5f, cc->center.z} : Vec3{};
    PhysicsWorld& world = physics.world();
    // Standing still where nothing around changed since the last move, the move would find the
    // capsule where it is: skip its queries (the velocity is still the real one, zero). What is
    // around is then as it was at that move, so the stamp moves on to now (the world's changes
    // walked next frame are this frame's only).
    const float reach = shape.radius + shape.stepHeight + 0.1f;
    const Vec3 lo = start + lift - Vec3{reach, reach, reach};
    const Vec3 hi = start + lift + Vec3{reach, shape.height + reach, reach};
    if (still_ && motion.x == 0 && motion.z == 0 && grounded_ && start == still_->feet &&
        shape.radius == still_->shape.radius && shape.height == still_->shape.height &&
        shape.stepHeight == still_->shape.stepHeight && shape.slopeLimit == still_->shape.slopeLimit &&
        lift == still_->lift && mask == still_->mask && !world.changedSince(still_->stamp, lo, hi, self, mask)) {
        blocked_.set = false;
        if (cc) cc->setVelocity({});
        still_->stamp = world.changeStamp();
        return;
    }
    CharacterMove m = world.moveCharacter(shape, start + lift, motion, grounded_, self, mask);
    Vec3 feet = m.feet - lift;
    bool atEdge = false;
    // Standing square on a floor the capsule touches it under its axis: only a touch off the
    // axis (an edge, a slope) or none at all may mean that nothing lies below, which a ray finds.
    auto supported = [&](const CharacterMove& t) {
        const Vec3 p = t.feet - lift;
        if (t.grounded && Vec3{t.groundPoint.x - t.feet.x, 0, t.groundPoint.z - t.feet.z}.length() <= 0.02f) return true;
        return physics.raycast(p + Vec3{0, shape.radius, 0}, Vec3{0, -1, 0}, 1000.0f, mask).has_value();
    };
    if ((motion.x != 0 || motion.z != 0) && grounded_ && !onPlane_ && !supported(m)) {
        // The level ends where its floors end: a step from a floor to where nothing at all lies
        // below is refused as a wall's would be, keeping what of it runs along the edge.
        Vec3 keptFeet = start + lift;
        bool keptGrounded = true;
        for (Vec3 along : {Vec3{motion.x, motion.y, 0}, Vec3{0, motion.y, motion.z}}) {
            if (along.x == 0 && along.z == 0) continue;
            CharacterMove t = world.moveCharacter(shape, start + lift, along, grounded_, self, mask);
            const Vec3 d = t.feet - keptFeet;
            if (d.x * d.x + d.z * d.z > 0 && supported(t)) {
                keptFeet = t.feet;
                keptGrounded = t.grounded;
                break;
            }
        }
        m.feet = keptFeet;
        m.grounded = keptGrounded;
        feet = keptFeet - lift;
        atEdge = true;
    }
    grounded_ = m.grounded;
    if (!grounded_ && feet.y < 0 && start.y >= -1e-4f &&
        !physics.raycast(start + Vec3{0, shape.radius, 0}, Vec3{0, -1, 0}, 1000.0f, mask)) {
        // Nothing at all below: the plane y = 0 catches the player, as it does without physics.
        feet.y = 0;
        grounded_ = true;
        onPlane_ = true;
    } else if (grounded_) {
        onPlane_ = false;
    }
    if (grounded_) fallSpeed_ = 0;
    if (m.blocker) {
        Ref<Collider> by = physics.colliderOf(m.blocker);
        blocked_.set = true;
        blocked_.point = m.blockPoint;
        if (by) blocked_.by.assign(by->object().name());
        else blocked_.by.clear();
    } else if (atEdge) {
        blocked_.set = true;
        blocked_.point = feet;
        blocked_.by.clear();
    }
    transform().setPosition(feet);
    if (cc) cc->setVelocity(dt > 0 ? (feet - start) / dt : Vec3{});
    still_.reset();
    if (grounded_ && !onPlane_) still_ = Still{feet, world.changeStamp(), shape, lift, mask};
}

// ---------------------------------------------------------------------------
// PlayerDamageReceiver

void PlayerDamageReceiver::hurt(const DamageRecord& record) {
    if (dead_ || spared_) return;
    if (record.amount < 0 || std::isnan(record.amount)) {
        engine().log().warning("{}: a hurt of {} ignored", ScriptComponent::describe(), record.amount);
        return;
    }
    last_ = record;
    health = std::max(0.0f, health - record.amount);
    if (engine().tracing())
        engine().trace("damage", {{"object", object().name()}, {"amount", record.amount}, {"health", health}});
    if (health <= 0) die();
}

void PlayerDamageReceiver::Damage(float amount) { hurt({amount, {}, {}, DamageKind::Unknown}); }

void PlayerDamageReceiver::Spare() {
    if (spared_ || dead_) return;
    spared_ = true;
    engine().log().info("{}: spared; nothing hurts the player from now on", ScriptComponent::describe());
}

void PlayerDamageReceiver::die() {
    dead_ = true;
    Ref<FirstPersonKit> kit = object().getComponentInParent<FirstPersonKit>();
    if (!kit) kit = object().getComponentInChildren<FirstPersonKit>(true);
    if (kit) kit->stopInput();
    if (engine().tracing()) engine().trace("death", {{"object", object().name()}});
    // Copy the lists first: switching objects on runs their scripts, which may change ours.
    std::vector<Ref<SceneObject>> on = activateOnDeath, make = createOnDeath;
    for (auto& o : on)
        if (SceneObject* p = o.get()) p->setActive(true);
    for (auto& o : make)
        if (SceneObject* p = o.get()) engine().instantiate(*p);
}

// ---------------------------------------------------------------------------
// FirstPersonKit

void FirstPersonKit::Activated() {
    blocked_.by.reserve(64);  // a blocker's name, room made before the player walks
    still_.reset();
    walker_.reset();
    boundMesh_ = nullptr;
    fallSpeed_ = 0;
    lastFeet_ = transform().position();
    Vec3 f = transform().forward();
    yaw_ = std::atan2(f.x, f.z) * kRadToDeg;
    if (SceneObject* cam = camera.get()) {
        Vec3 cf = cam->transform().localRotation() * Vec3::forward();
        pitch_ = std::asin(std::clamp(-cf.y, -1.0f, 1.0f)) * kRadToDeg;
    }
}

void FirstPersonKit::walkTo(float x, float z) {
    if (!inputEnabled_) return;
    target_ = Vec3{x, 0, z};
}

void FirstPersonKit::setStick(float x, float y) {
    if (!inputEnabled_) return;
    if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
    const float len = std::sqrt(x * x + y * y);
    if (len > 1) x /= len, y /= len;
    stickX_ = x;
    stickY_ = y;
    if (x != 0 || y != 0) target_.reset();
}

void FirstPersonKit::look(float yaw, float pitch) {
    if (!inputEnabled_) return;
    yaw_ = yaw;
    pitch_ = std::clamp(pitch, -maxPitch, maxPitch);
    applyLook();
}

void FirstPersonKit::lookDrag(float dx, float dy) {
    float h = 0.5f, v = 0.5f;
    if (auto touch = getComponent<TouchLook>()) {
        h = touch->horizontalSensitivity;
        v = touch->verticalSensitivity;
    }
    look(yaw_ + dx * h, pitch_ - dy * v);
}

void FirstPersonKit::place(Vec3 position) {
    target_.reset();
    transform().setPosition(position);
    lastFeet_ = position;
    fallSpeed_ = 0;
    grounded_ = false;
    onPlane_ = false;
    still_.reset();
    if (auto cc = getComponent<CharacterController>()) cc->setVelocity({});
    if (walker_ && !walker_->warp(position)) walker_.reset(), boundMesh_ = nullptr;
    blocked_.set = false;
}

void FirstPersonKit::stopInput() {
    inputEnabled_ = false;
    target_.reset();
    stickX_ = stickY_ = 0;
}

void FirstPersonKit::applyLook() {
    transform().setRotation(Quat::angleAxis(yaw_, Vec3::up()));
    if (SceneObject* cam = camera.get()) cam->transform().setLocalRotation(Quat::angleAxis(pitch_, Vec3::right()));
}

void FirstPersonKit::Tick() {
    float dt = engine().clock().deltaTime();
    {
        // A script that carried the player away since the last frame (a teleport) ends the walk:
        // the point it walked to belongs to where the player was.
        Vec3 p = transform().position();
        float dx = p.x - lastFeet_.x, dz = p.z - lastFeet_.z;
        if (dx * dx + dz * dz > 1.0f) target_.reset();
    }
    Vec3 motion{};
    bool arriving = false;
    float wanted = 0;
    if (target_ && inputEnabled_) {
        Vec3 p = transform().position();
        Vec3 d{target_->x - p.x, 0, target_->z - p.z};
        float len = d.length();
        wanted = walkSpeed * dt;
        if (len <= wanted) {
            motion = d;
            arriving = true;
        } else {
            motion = d * (wanted / len);
        }
    } else if ((stickX_ != 0 || stickY_ != 0) && inputEnabled_) {
        // Forward is where the body faces (yaw); the camera's pitch does not tip the walk.
        const float yaw = yaw_ * kDegToRad;
        const Vec3 forward{std::sin(yaw), 0, std::cos(yaw)};
        const Vec3 right{std::cos(yaw), 0, -std::sin(yaw)};
        motion = (right * stickX_ + forward * stickY_) * (walkSpeed * dt);
    }
    Vec3 before = transform().position();
    move(motion, dt);
    lastFeet_ = transform().position();
    if (!target_) return;
    Vec3 moved = transform().position() - before;
    moved.y = 0;
    if (arriving) {
        target_.reset();
    } else if (wanted > 0 && moved.length() < 0.1f * wanted) {
        target_.reset();  // a wall stops the walk
        if (engine().tracing()) {
            Vec3 at = transform().position();
            const Vec3 cm{std::round(at.x * 100) / 100, std::round(at.y * 100) / 100, std::round(at.z * 100) / 100};
            if (blocked_.set && !blocked_.by.empty())
                engine().trace("walk", {{"object", object().name()}, {"state", "blocked"}, {"position", cm}, {"by", blocked_.by}});
            else engine().trace("walk", {{"object", object().name()}, {"state", "blocked"}, {"position", cm}});
        }
    }
}

Ref<FirstPersonKit> FirstPersonKit::find() {
    Engine* e = Engine::current();
    if (!e) return {};
    Ref<SceneObject> player = e->findWithTag("Player");
    return player ? player->getComponent<FirstPersonKit>() : Ref<FirstPersonKit>{};
}

void registerPlayerComponents(ScriptRegistry& registry) {
    registry.add<FirstPersonKit>("FirstPersonKit");
    registry.add<PlayerDamageReceiver>("PlayerDamageReceiver");
}

}  // namespace gloam

namespace gloam {

void PlayerDamageReceiver::CheckScene(SceneCheck& check) const {
    if (activateOnDeath.empty() && createOnDeath.empty())
        check.error(*this, "activateOnDeath",
                    "the list is empty: when the player dies nothing happens (name the level's death object, "
                    "switched off, with DeadLevel on it)");
}

}  // namespace gloam
