// The physics system: scene colliders and bodies <-> PhysicsWorld, events -> hooks.

#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "engine_impl.h"

namespace gloam {

namespace {

// Packs a slot into one 64-bit value that the world can carry: the index in the high half, the
// generation in the low. Index 3, generation 2 becomes 0x0000000300000002, and keySlot splits it
// again. Keeping the generation lets a key outlive its object without naming a later occupant of
// the same index.
uint64_t slotKey(SlotId s) { return (uint64_t(s.index) << 32) | s.generation; }
SlotId keySlot(uint64_t k) { return {uint32_t(k >> 32), uint32_t(k)}; }

// The system constructed last. current() hands it out only while its own engine is the current
// one.
PhysicsSystem* g_current = nullptr;

// The sizes go in unscaled: the object's scale travels in the pose, so a change of scale reaches
// the world as a move and not as a new shape.
Shape shapeOf(const Collider& c) {
    switch (c.shape) {
    case ColliderShape::Box: return Shape::box(c.size, c.center);
    case ColliderShape::Sphere: return Shape::sphere(c.radius, c.center);
    case ColliderShape::Capsule: return Shape::capsule(c.radius, c.height, 1, c.center);
    case ColliderShape::Mesh: {
        std::vector<uint32_t> idx;
        idx.reserve(c.triangles.size());
        // Negative indices all become the largest uint32_t, so none can pass for a low, valid
        // vertex number.
        for (int i : c.triangles) idx.push_back(i < 0 ? 0xffffffffu : uint32_t(i));
        return Shape::mesh(c.vertices, std::move(idx), c.center);
    }
    }
    return {};
}

Pose poseOf(const TransformNode& t) { return {t.position(), t.rotation(), t.lossyScale()}; }

// Changes anywhere up the chain change this, so an unmoved object costs no pose comparison.
uint64_t chainStamp(const TransformNode& t) { return t.placementStamp(); }

// The comparison is exact, with no tolerance: even a tiny displacement by a script counts as a
// move.
bool samePose(const Pose& a, const Pose& b) {
    return a.position == b.position && a.rotation == b.rotation && a.scale == b.scale;
}

// Decides whether sync hands the settings to the world again. A setting left out here would not
// get there when it alone changed on a dynamic body.
bool sameBody(const BodySettings& a, const BodySettings& b) {
    return a.mass == b.mass && a.useGravity == b.useGravity && a.linearDamping == b.linearDamping &&
           a.angularDamping == b.angularDamping && a.maxAngularVelocity == b.maxAngularVelocity &&
           a.constraints == b.constraints;
}

}  // namespace

// The reference is resolved at the time of the call, so a hit kept after its collider is gone
// yields an empty reference.
Ref<SceneObject> RaycastHit::object() const {
    Collider* c = collider.get();
    return c ? Ref<SceneObject>(c->object()) : Ref<SceneObject>{};
}

Ref<Rigidbody> RaycastHit::rigidbody() const {
    Collider* c = collider.get();
    return c ? c->object().getComponent<Rigidbody>() : Ref<Rigidbody>{};
}

PhysicsSystem::PhysicsSystem(Engine& engine, PhysicsSettings settings)
    : engine_(engine), settings_(settings), world_(std::make_unique<PhysicsWorld>(settings)) {
    g_current = this;
    engine_.input().setPicker([this](Vec3 screen) { return pick(screen); });
    engine_.takeMovedObjects(moved_);  // starts the listing
}

// Clears the pointer only if it still names this system, so destroying an older system does not
// unseat a newer one.
PhysicsSystem::~PhysicsSystem() {
    if (g_current == this) g_current = nullptr;
}

// Null without a current engine, or when the newest system belongs to another engine. The
// functions in namespace Physics then answer with empty results.
PhysicsSystem* PhysicsSystem::current() {
    Engine* e = Engine::current();
    if (!e || !g_current) return nullptr;
    return &g_current->engine_ == e ? g_current : nullptr;
}

// The table is indexed by slot index alone, and indices are reused, so the whole slot is compared:
// looking up index 5, generation 2 does not return a record left by generation 1.
PhysicsSystem::Record* PhysicsSystem::find(const Collider& c) {
    const SlotId slot = c.slot();
    if (slot.index >= byCollider_.size()) return nullptr;
    Record* r = byCollider_[slot.index];
    return r && r->slot == slot ? r : nullptr;
}

// Enters the record in both lookup tables: by its collider's index, and at the head of a list,
// chained through nextOnObject, of the records on its object. The raw pointers stay good while
// records_ grows, because each record is a heap allocation of its own. Both slots must be set
// before this is called.
void PhysicsSystem::link(Record& r) {
    if (r.slot.index >= byCollider_.size()) byCollider_.resize(r.slot.index + 1);
    byCollider_[r.slot.index] = &r;
    if (r.objectSlot.index >= byObject_.size()) byObject_.resize(r.objectSlot.index + 1);
    // Taken only after the resize, which may move the table's storage.
    Record*& first = byObject_[r.objectSlot.index];
    // A record left by an earlier occupant of the object's index is dropped on the way.
    if (first && first->objectSlot != r.objectSlot) first = nullptr;
    r.nextOnObject = first;
    first = &r;
}

// Clears the collider entry only if it still names this record, as a newer collider may have taken
// the index. Walking by pointer to link treats the head like every other element, and a record no
// longer in the list simply runs the walk to its end.
void PhysicsSystem::unlink(Record& r) {
    if (byCollider_[r.slot.index] == &r) byCollider_[r.slot.index] = nullptr;
    for (Record** at = &byObject_[r.objectSlot.index]; *at; at = &(*at)->nextOnObject)
        if (*at == &r) {
            *at = r.nextOnObject;
            break;
        }
    r.nextOnObject = nullptr;
}

const PhysicsSystem::Record* PhysicsSystem::find(const Collider& c) const {
    return const_cast<PhysicsSystem*>(this)->find(c);
}

ColliderId PhysicsSystem::idOf(const Collider& c) const {
    const Record* r = find(c);
    return r ? r->id : ColliderId{};
}

Ref<Collider> PhysicsSystem::colliderOf(ColliderId id) const {
    if (!world_->isValid(id)) return {};
    return Ref<Collider>::fromSlot(keySlot(world_->userData(id)));
}

// Settles which collider carries the object's Rigidbody. A follower gets an empty reference, so it
// is never dynamic and sends no body settings. create and bodyChanged call this; sync relies on
// the cached result.
void PhysicsSystem::refreshBody(Record& r) {
    SceneObject& o = r.collider->object();
    Ref<Rigidbody> body = o.getComponent<Rigidbody>();
    // The body is the object's first collider; further colliders on it follow the object.
    r.follower = body && o.getComponent<Collider>().get() != r.collider;
    r.rigidbody = r.follower ? Ref<Rigidbody>{} : body;
}

// The follower test comes first because a follower's rigidbody is empty and would otherwise be
// taken for a collider without a body. Without a body a collider is static until sync sees it move
// and sets movedByScript, and kinematic from then on.
Motion PhysicsSystem::wantedMotion(const Record& r) const {
    if (r.follower) return Motion::Kinematic;
    if (Rigidbody* body = r.rigidbody.get()) {
        if (body->isKinematic) return Motion::Kinematic;
        // Concave dynamic bodies are not supported: a mesh stays kinematic.
        return r.collider->shape == ColliderShape::Mesh ? Motion::Kinematic : Motion::Dynamic;
    }
    return r.movedByScript ? Motion::Kinematic : Motion::Static;
}

// Builds the world's collider and notes everything sync later compares against. It serves a first
// activation, a new scene's world and a retry after a failed build; in each case the record has no
// id in the current world, so none is overwritten.
void PhysicsSystem::create(Record& r) {
    Collider& c = *r.collider;
    r.loose = false;
    // Must come before wantedMotion and the body settings below, which read the follower flag and
    // the rigidbody it sets.
    refreshBody(r);
    r.stamp = chainStamp(c.transform());
    ColliderDesc d;
    d.shape = shapeOf(c);
    d.pose = poseOf(c.transform());
    d.layer = c.object().layer();
    d.trigger = c.isTrigger;
    d.motion = wantedMotion(r);
    if (Rigidbody* body = r.rigidbody.get()) d.body = body->settings();
    d.userData = slotKey(r.slot);
    // The object's key, shared by all its colliders; raycastBy passes the same key for the object
    // that asks.
    d.group = slotKey(c.object().slot());
    r.id = world_->create(d);
    r.motion = d.motion;
    movingStale_ = true;
    r.lastPose = d.pose;
    r.body = d.body;
    r.layer = d.layer;
    r.trigger = d.trigger;
    // Noted even when the build failed: sync tries again only once one of these values differs.
    r.shape = c.shape;
    r.center = c.center;
    r.size = c.size;
    r.radius = c.radius;
    r.height = c.height;
    r.vertexCount = c.vertices.size();
    r.triangleCount = c.triangles.size();
    if (!r.id) engine_.log().error("{}: the collider's shape cannot be built; it takes no part in physics", c.ScriptComponent::describe());
}

// Brings the world's collider up to date with its component, sending only what differs from the
// record. The motion is settled before the pose is sent, so a static collider that a script moved
// is already kinematic when it is placed anew.
void PhysicsSystem::sync(Record& r) {
    Collider& c = *r.collider;
    // A mesh is compared by its vertex and triangle counts, so no vertex is read here.
    bool shapeChanged = c.shape != r.shape || c.center != r.center || c.size != r.size || c.radius != r.radius ||
                        c.height != r.height || c.vertices.size() != r.vertexCount ||
                        c.triangles.size() != r.triangleCount;
    if (!r.id) {
        if (!shapeChanged) return;
        create(r);  // a shape that could not be built was changed: try again
        return;
    }
    if (shapeChanged) {
        if (!world_->setShape(r.id, shapeOf(c)))
            engine_.log().error("{}: the collider's new shape cannot be built; it keeps its old one", c.ScriptComponent::describe());
        // Noted even if the world refused the shape, so the error is logged once for each change
        // and not at every sync.
        r.shape = c.shape, r.center = c.center, r.size = c.size, r.radius = c.radius, r.height = c.height;
        r.vertexCount = c.vertices.size(), r.triangleCount = c.triangles.size();
    }
    if (c.isTrigger != r.trigger) world_->setTrigger(r.id, r.trigger = c.isTrigger);
    if (c.object().layer() != r.layer) world_->setLayer(r.id, r.layer = c.object().layer());

    uint64_t stamp = chainStamp(c.transform());
    Pose now = r.lastPose;
    bool moved = false;
    // A new stamp is only a hint that something up the chain changed; comparing the poses decides.
    // If the pose comes out the same, the stamp is renewed and nothing is sent.
    if (stamp != r.stamp) {
        now = poseOf(c.transform());
        moved = !samePose(now, r.lastPose);
        r.stamp = stamp;
    }
    // Has to precede wantedMotion, which reads the flag to turn the collider kinematic.
    if (moved && r.motion == Motion::Static) r.movedByScript = true;
    Motion want = wantedMotion(r);
    if (want != r.motion) {
        world_->setMotion(r.id, want);
        // Read back from the world and not assumed to be what was asked for, since moving_ and the
        // later comparisons go by it.
        r.motion = *world_->motion(r.id);
        movingStale_ = true;
    }
    // Settings changed while the body is kinematic are not lost: r.body keeps the old values, so
    // they still differ, and are sent, once it turns dynamic.
    if (r.motion == Motion::Dynamic) {
        if (Rigidbody* body = r.rigidbody.get()) {
            BodySettings b = body->settings();
            if (!sameBody(b, r.body)) {
                world_->setBodySettings(r.id, b);
                r.body = b;
            }
        }
    }
    if (moved) {
        world_->setPose(r.id, now);
        r.lastPose = now;
    }
}

// The flag keeps a record from entering the list twice, which the room reserved in
// colliderActivated counts on. fixedStep clears it when it takes the record up.
void PhysicsSystem::queue(Record& r) {
    if (r.queued || r.dead) return;
    r.queued = true;
    queue_.push_back(&r);
}

// Goes down through the children, whose world poses depend on this object's. An object reached
// both on its own and through its parent does no harm, as queue ignores repeats.
void PhysicsSystem::queueMoved(const SceneObject& o) {
    const SlotId slot = o.slot();
    if (slot.index < byObject_.size())
        for (Record* r = byObject_[slot.index]; r && r->objectSlot == slot; r = r->nextOnObject) queue(*r);
    for (const SceneObject* child : o.children()) queueMoved(*child);
}

// One step in a fixed order: departures, syncs from scene to world, the simulation, poses from
// world to scene, then hooks. The float argument is not used.
void PhysicsSystem::fixedStep(float) {
    // Colliders destroyed since the last step (their hooks come only at the end of the frame)
    // leave now; the rest follow their objects.
    compact();
    if (auto& im = engine_.impl(); !im.pendingDestroy.empty() || !im.pendingComponentDestroy.empty())
        // By index: a collider switched on by an exit hook is appended and synced as it comes.
        for (size_t i = 0; i < records_.size(); ++i)
            if (Record* r = records_[i].get(); !r->dead && !detail::resolveComponent(r->slot)) leave(*r, true);
    // Only colliders whose objects (or ancestors) moved, that changed, and the moving bodies are
    // synced: a static collider nobody touched costs nothing.
    engine_.takeMovedObjects(moved_);
    // A slot that no longer resolves belongs to an object that has gone since it was listed, and
    // is passed over.
    for (SlotId id : moved_)
        if (SceneObject* o = detail::resolveObject(id)) queueMoved(*o);
    // Rebuilt after compact has freed records and before moving_ is first read, so the list holds
    // no freed pointer. Records that die later in the step stay allocated and are skipped by their
    // dead flag.
    if (movingStale_) {
        moving_.clear();
        for (auto& r : records_)
            if (!r->dead && (r->motion == Motion::Dynamic || r->loose)) moving_.push_back(r.get());
        movingStale_ = false;
    }
    // Moving bodies are queued every step, so a changed mass or damping is found by comparison
    // even if nobody reported it.
    for (Record* r : moving_) queue(*r);
    // In activation order, as every collider was once synced: the world's insertions and their
    // order stay those of a sync of all.
    std::sort(queue_.begin(), queue_.end(), [](const Record* a, const Record* b) { return a->order < b->order; });
    lastSyncs_ = 0;
    for (size_t i = 0; i < queue_.size(); ++i) {
        Record* r = queue_[i];
        // Cleared even for a record that is then skipped; otherwise queue would turn it away from
        // now on.
        r->queued = false;
        // A loose body's collider is off and so does not participate, but while the world still
        // has it enabled it must go on following its object's changes.
        if (!r->dead && (r->collider->participates() || (r->loose && world_->isEnabled(r->id)))) {
            sync(*r);
            ++lastSyncs_;
        }
    }
    queue_.clear();

    world_->step();

    for (Record* rp : moving_) {
        Record& r = *rp;
        if (r.dead || r.motion != Motion::Dynamic || !r.id || !world_->isEnabled(r.id)) continue;
        Pose p = *world_->pose(r.id);
        TransformNode& t = r.collider->transform();
        t.setPose(p.position, p.rotation);
        r.lastPose = poseOf(t);  // as read back, so that only a script's move counts as one
        r.stamp = chainStamp(t);
    }
    restFallen();
    // Last, so that hooks find every object where the step has left it.
    deliverEvents();
}

// The one place where dead records are freed. It purges queue_ first, while the pointers can still
// be read, and marks moving_ for rebuilding because that may hold them too.
void PhysicsSystem::compact() {
    if (!anyDead_) return;
    anyDead_ = false;
    std::erase_if(queue_, [](const Record* r) { return r->dead; });
    std::erase_if(records_, [](const std::unique_ptr<Record>& r) { return r->dead; });
    movingStale_ = true;
}

void PhysicsSystem::sceneLoaded() {
    // A fresh world per scene; the colliders that take part (kept objects first, then the new
    // scene's in activation order) are created again in record order.
    world_ = std::make_unique<PhysicsWorld>(settings_);
    levelBottom_.reset();
    compact();
    engine_.takeMovedObjects(moved_);  // every collider is made afresh where its object stands
    for (auto& r : records_) {
        // The old ids belong to the world just replaced. A collider that takes no part now keeps
        // the empty id, and colliderActivated creates it when it is switched on.
        r->id = {};
        // The slot is resolved before the raw collider pointer is followed, which may outlive its
        // component.
        if (detail::resolveComponent(r->slot) && r->collider->participates()) create(*r);
    }
}

// Handles three cases: a record without a world collider is built, one that was only switched off
// is enabled again under its old id, and an unknown collider gets a new record.
void PhysicsSystem::colliderActivated(Collider& c) {
    if (Record* r = find(c)) {
        if (!r->id) {
            create(*r);
            return;
        }
        if (r->loose) {
            world_->setCollides(r->id, true);
            r->loose = false;
        }
        world_->setEnabled(r->id, true);
        // Catches up with whatever changed while the collider was off, as fixedStep does not sync
        // colliders that take no part.
        sync(*r);
        return;
    }
    records_.push_back(std::make_unique<Record>());
    // The step's lists hold each record at most once: room for all, so a step where more move
    // than ever before allocates nothing.
    if (queue_.capacity() < records_.capacity()) queue_.reserve(records_.capacity());
    if (moving_.capacity() < records_.capacity()) moving_.reserve(records_.capacity());
    Record& r = *records_.back();
    r.collider = &c;
    r.slot = c.slot();
    // Grows with each activation; fixedStep sorts its queue by it.
    r.order = nextOrder_++;
    r.objectSlot = c.object().slot();
    link(r);
    create(r);
    // The world's room for a step's events grows with its colliders; the delivery lists with it.
    for (Delivery& d : deliveries_)
        if (d.events.capacity() < world_->eventRoom()) d.events.reserve(world_->eventRoom());
}

// Chooses between loosening and leaving. A body is loosened only if its collider alone went off:
// when the object itself is inactive, or the component is being destroyed, it leaves.
void PhysicsSystem::colliderDeactivated(Collider& c) {
    Record* r = find(c);
    if (!r) return;
    const bool destroyed = !detail::resolveComponent(c.slot());
    // A falling body whose collider alone is switched off keeps falling, through everything.
    if (!destroyed && !c.enabled() && c.object().activeInHierarchy() && r->id && r->motion == Motion::Dynamic &&
        r->rigidbody) {
        loosen(*r);
        return;
    }
    leave(*r, destroyed);
}

// Disables loose bodies once they are kRestDepth or more below the lowest static, non-trigger
// collider. If the level reaches down to y = -2, the limit is -2 - kRestDepth; with no such
// collider, the bottom counts as 0. The bottom is reckoned when first needed and kept until the
// next scene.
void PhysicsSystem::restFallen() {
    for (Record* rp : moving_) {
        Record& r = *rp;
        if (r.dead || !r.loose || !r.id || !world_->isEnabled(r.id)) continue;
        if (!levelBottom_) {
            float bottom = 0;
            bool any = false;
            for (auto& sp : records_)
                if (!sp->dead && sp->id && sp->motion == Motion::Static && !sp->trigger)
                    if (auto b = world_->bounds(sp->id)) bottom = any ? std::min(bottom, b->first.y) : b->first.y, any = true;
            levelBottom_ = bottom;
        }
        const Vec3 p = r.collider->transform().position();
        if (p.y > *levelBottom_ - kRestDepth) continue;
        // Once disabled, the body fails the check at the top of the loop, so the line below is not
        // logged again at the next step.
        world_->setEnabled(r.id, false);
        // Only a body whose collider a script switched off falls through everything (a prop that
        // drops out of the scene, as it is meant to): a plain line, not a warning.
        engine_.log().info("{}: fell more than {:.0f} m below the level with its collider off; put to rest at ({:.2f}, {:.2f}, {:.2f})",
                              r.collider->object().name(), kRestDepth, p.x, p.y, p.z);
    }
}

// The flag is set before the exits are delivered, because an exit hook may switch the collider
// back on, and colliderActivated restores its collisions only if it finds the body loose.
void PhysicsSystem::loosen(Record& r) {
    world_->setCollides(r.id, false);
    r.loose = true;
    movingStale_ = true;
    leaving_.emplace_back(r.id, r.collider);
    deliverEvents();
    leaving_.pop_back();
}

// fixedStep may have let the collider go already. unlink then makes find return null, so the exits
// are not delivered a second time.
void PhysicsSystem::colliderDestroyed(Collider& c) {
    if (Record* r = find(c)) leave(*r, true);
}

// Only queued: several changes before the next step are applied by a single sync.
void PhysicsSystem::colliderChanged(Collider& c) {
    if (Record* r = find(c)) queue(*r);
}

// Takes a collider out of the simulation and delivers its exits. One merely switched off keeps its
// id and record for colliderActivated. A destroyed one is marked dead but stays allocated until
// compact, since queue_, moving_ and loops under way may still point to it.
void PhysicsSystem::leave(Record& r, bool destroyed) {
    Collider* c = r.collider;
    ColliderId id = r.id;
    if (id) {
        if (destroyed) world_->destroy(id);
        else world_->setEnabled(id, false);
    }
    if (destroyed) {
        // Dropped from the list between steps; nothing reaches it from now on.
        r.dead = true;
        anyDead_ = true;
        unlink(r);
    }
    if (!id) return;
    // The exits are delivered now, while the component is still in memory.
    leaving_.emplace_back(id, c);
    deliverEvents();
    // Nested departures remove their own entries before returning, so the last entry is this one
    // again.
    leaving_.pop_back();
}

// Looks among the departing colliders first, newest first: the slot of a destroyed component no
// longer resolves, yet its exit hooks still need the component.
Collider* PhysicsSystem::resolve(ColliderId id, uint64_t userData) const {
    for (auto it = leaving_.rbegin(); it != leaving_.rend(); ++it)
        if (it->first == id) return it->second;
    return Ref<Collider>::fromSlot(keySlot(userData)).get();  // a world collider's data is its Collider's slot
}

// Hands the world's events to the components with a matching hook. A hook may switch a collider
// off, which comes back here through leave, so each depth has its own buffers: the outer call uses
// deliveries_[0], one started by its hook deliveries_[1]. The buffers are kept and reused.
void PhysicsSystem::deliverEvents() {
    auto& im = engine_.impl();
    if (deliveryDepth_ == deliveries_.size()) {
        deliveries_.emplace_back();
        deliveries_.back().events.reserve(world_->eventRoom());
        deliveries_.back().receivers.reserve(8);  // the components of one object with a hook
    }
    Delivery& d = deliveries_[deliveryDepth_++];  // a deque: nested deliveries leave it in place
    world_->takeEvents(d.events);
    std::vector<Ref<ScriptComponent>>& receivers = d.receivers;
    for (const PhysicsEvent& e : d.events) {
        Collider* self = resolve(e.self, e.selfUserData);
        Collider* other = resolve(e.other, e.otherUserData);
        if (!self || !other) continue;
        // Exits are let through for disabled colliders, because leave disables the collider before
        // delivering them.
        bool exit = e.kind == PhysicsEvent::Kind::VolumeExited;
        // Looked up again: a hook before this one may have switched either collider off.
        if (!exit && (!world_->isEnabled(e.self) || !world_->isEnabled(e.other))) continue;
        SceneObject& o = self->object();
        if (o.isDestroyed() || !o.activeInHierarchy()) continue;
        // The receivers are gathered before any hook runs, since a hook may add or remove
        // components and upset the loop over them.
        receivers.clear();
        for (auto& comp : o.components()) {
            const HookTable& h = comp->classInfo().hooks;
            bool has = e.kind == PhysicsEvent::Kind::VolumeEntered   ? h.VolumeEntered != nullptr
                       : e.kind == PhysicsEvent::Kind::VolumeStaying ? h.VolumeStaying != nullptr
                       : exit                                        ? h.VolumeExited != nullptr
                                                                     : h.ContactBegan != nullptr;
            if (has && comp->isActiveAndEnabled()) receivers.emplace_back(comp.get());
        }
        if (receivers.empty()) continue;
        Contact contact;
        if (e.kind == PhysicsEvent::Kind::ContactBegan) {
            contact.other = Ref<Collider>(other);
            contact.relativeVelocity = e.relativeVelocity;
            contact.point = e.point;
        }
        for (auto& ref : receivers) {
            ScriptComponent* comp = ref.get();
            // Checked again because an earlier receiver of this same event may have destroyed or
            // disabled this one.
            if (!comp || !comp->isActiveAndEnabled()) continue;
            const HookTable& h = comp->classInfo().hooks;
            switch (e.kind) {
            case PhysicsEvent::Kind::VolumeEntered:
                im.guarded(*comp, "VolumeEntered", [&] { h.VolumeEntered(*comp, *other); });
                break;
            case PhysicsEvent::Kind::VolumeStaying:
                im.guarded(*comp, "VolumeStaying", [&] { h.VolumeStaying(*comp, *other); });
                break;
            case PhysicsEvent::Kind::VolumeExited:
                im.guarded(*comp, "VolumeExited", [&] { h.VolumeExited(*comp, *other); });
                break;
            case PhysicsEvent::Kind::ContactBegan:
                im.guarded(*comp, "ContactBegan", [&] { h.ContactBegan(*comp, contact); });
                break;
            }
        }
    }
    --deliveryDepth_;
}

// Goes over all the object's colliders, not just the one that carries the body, since the others
// turn follower or stop being one with it. Changes are synced at once and do not wait for the next
// step.
void PhysicsSystem::bodyChanged(Rigidbody& body) {
    std::vector<Ref<Collider>>& colliders = bodyColliders_;  // nothing below calls a script
    colliders.clear();
    body.object().getComponents(colliders);
    for (auto& c : colliders) {
        Record* r = c ? find(*c) : nullptr;
        if (!r) continue;
        refreshBody(*r);
        if (r->loose && r->id) {
            // A loose body falls while its Rigidbody is on and dynamic; otherwise it waits, out of
            // the world, for its collider or its object to come back.
            const bool falls = body.isActiveAndEnabled() && wantedMotion(*r) == Motion::Dynamic;
            world_->setEnabled(r->id, falls);
            if (falls) sync(*r);
            continue;
        }
        if (r->id && c->participates()) sync(*r);
    }
}

// Asks the object's first collider, the same one refreshBody lets carry the body. The id is empty
// if that collider is missing, has no record or is static.
ColliderId PhysicsSystem::bodyId(const Rigidbody& body) const {
    Ref<Collider> c = body.object().getComponent<Collider>();
    if (!c) return {};
    const Record* r = find(*c);
    return r && r->motion != Motion::Static ? r->id : ColliderId{};
}

std::optional<RaycastHit> PhysicsSystem::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                 LayerMask mask) const {
    auto hit = world_->raycast(origin, direction, maxDistance, mask);
    if (!hit) return std::nullopt;
    return RaycastHit{Ref<Collider>::fromSlot(keySlot(hit->userData)), hit->point, hit->normal, hit->distance};
}

std::optional<RaycastHit> PhysicsSystem::raycastBy(const SceneObject& self, Vec3 origin, Vec3 direction,
                                                   float maxDistance, LayerMask mask) const {
    auto hit = world_->raycastBy(slotKey(self.slot()), origin, direction, maxDistance, mask);
    if (!hit) return std::nullopt;
    return RaycastHit{Ref<Collider>::fromSlot(keySlot(hit->userData)), hit->point, hit->normal, hit->distance};
}

std::optional<RaycastHit> PhysicsSystem::sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                    LayerMask mask) const {
    auto hit = world_->sphereCast(origin, radius, direction, maxDistance, mask);
    if (!hit) return std::nullopt;
    return RaycastHit{Ref<Collider>::fromSlot(keySlot(hit->userData)), hit->point, hit->normal, hit->distance};
}

std::vector<Ref<Collider>> PhysicsSystem::overlapSphere(Vec3 center, float radius, LayerMask mask) const {
    std::vector<Ref<Collider>> out;
    for (ColliderId id : world_->overlapSphere(center, radius, mask))
        out.push_back(Ref<Collider>::fromSlot(keySlot(world_->userData(id))));
    return out;
}

// Without a main camera nothing is picked. The ray is as long as the clip range: planes at 0.5 and
// 100 give 99.5.
Ref<SceneObject> PhysicsSystem::pick(Vec3 screen) const {
    Ref<Camera> cam = Camera::main();
    if (!cam) return {};
    Ray ray = cam->screenPointToRay(screen);
    auto hit = raycast(ray.origin, ray.direction, cam->farClipPlane - cam->nearClipPlane, LayerMask::defaultQuery());
    return hit ? hit->object() : Ref<SceneObject>{};
}

PhysicsSystem& installPhysics(Engine& engine, PhysicsSettings settings) {
    auto system = std::make_unique<PhysicsSystem>(engine, settings);
    // Taken before ownership passes to the engine; moving the pointer leaves the system where it
    // is, so the reference holds as long as the engine keeps it.
    PhysicsSystem& s = *system;
    engine.addSystem(std::move(system));
    return s;
}

void registerPhysicsComponents(ScriptRegistry& registry) { registry.add<Rigidbody>("Rigidbody"); }

namespace Physics {

std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, LayerMask mask) {
    PhysicsSystem* p = PhysicsSystem::current();
    return p ? p->raycast(origin, direction, maxDistance, mask) : std::nullopt;
}

std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask) {
    return Raycast(ray.origin, ray.direction, maxDistance, mask);
}

std::optional<RaycastHit> RaycastBy(const SceneObject& self, Vec3 origin, Vec3 direction, float maxDistance,
                                    LayerMask mask) {
    PhysicsSystem* p = PhysicsSystem::current();
    return p ? p->raycastBy(self, origin, direction, maxDistance, mask) : std::nullopt;
}

std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, LayerMask mask) {
    PhysicsSystem* p = PhysicsSystem::current();
    return p ? p->sphereCast(origin, radius, direction, maxDistance, mask) : std::nullopt;
}

std::vector<Ref<Collider>> OverlapSphere(Vec3 center, float radius, LayerMask mask) {
    PhysicsSystem* p = PhysicsSystem::current();
    return p ? p->overlapSphere(center, radius, mask) : std::vector<Ref<Collider>>{};
}

// Finds the first collider between the two objects that belongs to neither, both ends raised by
// kStrikeHeight. An empty result means a clear line, and also covers no current system and eight
// hits in a row on the two objects' own colliders.
Ref<Collider> Obstruction(const SceneObject& from, const SceneObject& to, LayerMask mask) {
    PhysicsSystem* p = PhysicsSystem::current();
    if (!p) return {};
    // Climbs the parents, so colliders on child objects count as part of the object; null belongs
    // to neither.
    auto within = [](const SceneObject* o, const SceneObject& root) {
        for (; o; o = o->parent())
            if (o == &root) return true;
        return false;
    };
    const Vec3 up{0, kStrikeHeight, 0};
    Vec3 origin = from.transform().position() + up;
    const Vec3 end = to.transform().position() + up;
    // The line may leave the attacker's own body and enter the target's: step past those.
    for (int i = 0; i < 8; ++i) {
        const Vec3 d = end - origin;
        const float len = d.length();
        // The ends all but coincide: no direction is left to cast in, and nothing can stand
        // between.
        if (len < 1e-4f) return {};
        auto hit = p->raycast(origin, d, len, mask);
        if (!hit) return {};
        const SceneObject* o = hit->collider ? &hit->collider->object() : nullptr;
        if (!within(o, from) && !within(o, to)) return hit->collider;
        // Moves a thousandth of a unit past the hit, so the next cast does not start on the same
        // surface. From 0 towards 2 with a hit at 0.5, it goes on from 0.501 with 1.499 left.
        origin = hit->point + d * (1e-3f / len);
    }
    return {};
}

}  // namespace Physics

bool FieldCodec<LayerMask>::read(const nlohmann::json& j, LayerMask& out, FieldContext& ctx) {
    if (j.is_number_integer()) {
        // A plain integer is the mask itself, not a layer number. Going through 64 bits lets both
        // -1 and 4294967295 set every bit.
        out.bits = uint32_t(j.get<int64_t>());
        return true;
    }
    if (!j.is_array()) return ctx.fail("expected a list of layers or a layer mask, got " + jsonTypeName(j)), false;
    // Filled apart from the result, so a bad item leaves out as it was.
    LayerMask m;
    for (const auto& item : j) {
        // An item that is neither an integer nor a string keeps -1 and is refused by the range
        // check below.
        int layer = -1;
        if (item.is_number_integer()) layer = item.get<int>();
        else if (item.is_string()) layer = detail::layerByName(item.get<std::string>());
        if (layer < 0 || layer >= kLayerCount)
            return ctx.fail("unknown layer " + item.dump() + " (a number 0..31 or a name from build.json)"), false;
        m = m.with(layer);
    }
    out = m;
    return true;
}

// Writes the list form that read accepts, with layers as numbers even if they were read as names.
// An empty mask gives an empty list, not null.
void FieldCodec<LayerMask>::write(LayerMask m, nlohmann::json& out) {
    out = nlohmann::json::array();
    for (int l = 0; l < kLayerCount; ++l)
        if (m.has(l)) out.push_back(l);
}

}  // namespace gloam
