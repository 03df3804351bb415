// The first-person kit: character controller, the kit's walking and looking, health and death.

#include <gloam/character_controller.h>
#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/nav_walker.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/player_damage_receiver.h>
#include <gloam/registry.h>
#include <gloam/touch_look.h>

#include <algorithm>
#include <cmath>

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

float FirstPersonKit::groundBelow(Vec3 feet) {
    if (PhysicsSystem* physics = engine().system<PhysicsSystem>()) {
        // From the body's centre: a ray that starts inside the player's capsule does not meet it.
        Vec3 centre{0, 1, 0};
        if (auto cc = getComponent<CharacterController>()) centre = cc->center;
        if (auto hit = physics->raycast(feet + centre, Vec3{0, -1, 0}, 1000.0f, LayerMask::defaultQuery()))
            return hit->point.y;
    }
    return 0.0f;  // nothing below: the plane y = 0 catches the player
}

void FirstPersonKit::move(Vec3 motion, float dt) {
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
        ground = groundBelow(feet);
    }
    if (feet.y > ground + 1e-4f && dt > 0) {
        fallSpeed_ += gravity * dt;
        feet.y = std::max(ground, feet.y - fallSpeed_ * dt);
    } else {
        feet.y = ground;  // steps up and down with the floor
    }
    grounded_ = feet.y <= ground + 1e-4f;
    if (grounded_) fallSpeed_ = 0;
    if (walker_ && !walker_->onMesh() && grounded_ && !walker_->warp(feet) && !offMeshTold_) {
        // Standing where the level has no mesh (started or placed there): walls do not stop the
        // player until it reaches the mesh, which a designer would not guess from the timeline.
        engine().log().warning("{}: the player stands off the navigation mesh at ({:.2f}, {:.2f}, {:.2f}); it walks "
                               "freely, through walls, until it comes within reach of the mesh",
                               ScriptComponent::describe(), feet.x, feet.y, feet.z);
        offMeshTold_ = true;
    }
    if (walker_ && walker_->onMesh()) offMeshTold_ = false;
    transform().setPosition(feet);
    if (auto cc = getComponent<CharacterController>()) cc->setVelocity(dt > 0 ? (feet - start) / dt : Vec3{});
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
    if (auto cc = getComponent<CharacterController>()) cc->setVelocity({});
    if (walker_ && !walker_->warp(position)) walker_.reset(), boundMesh_ = nullptr;
}

void FirstPersonKit::stopInput() {
    inputEnabled_ = false;
    target_.reset();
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
