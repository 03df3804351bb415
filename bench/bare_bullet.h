#pragma once
// A bare Bullet world that drops the same pairs ours drops and refreshes the same bounds, so that
// a "bare" side does the same work as ours and not more: no pair of two trigger volumes, of two
// static colliders, or of two solid colliders neither of which is dynamic; the bounds of static
// colliders (volumes included) refreshed only when they are moved, where Bullet would refresh
// every awake object's bounds each step. Filter bits are the game's: group 1 << layer.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace bench {

struct BareBullet {
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
            auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
            if (!a || !b) return true;
            const bool triggerA = !a->hasContactResponse(), triggerB = !b->hasContactResponse();
            if (triggerA && triggerB) return false;
            if (a->isStaticObject() && b->isStaticObject()) return false;
            if (!triggerA && !triggerB && a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
            return true;
        }
    };
    struct World : btDiscreteDynamicsWorld {
        using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
        void updateAabbs() override {
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                if (m_nonStaticRigidBodies[i]->isActive()) updateSingleAabb(m_nonStaticRigidBodies[i]);
        }
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareBullet() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }
    ~BareBullet() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    BareBullet(const BareBullet&) = delete;
    BareBullet& operator=(const BareBullet&) = delete;

    // A collider of mass 0: flags CF_STATIC_OBJECT or CF_KINEMATIC_OBJECT, with CF_NO_CONTACT_RESPONSE
    // for a volume. Volumes and kinematic colliders never sleep, as in ours.
    btRigidBody* add(std::unique_ptr<btCollisionShape> shape, const btTransform& at, int flags, int group = 1,
                     int mask = -1) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape.get());
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(at);
        body->setCollisionFlags(flags);
        if (flags & (btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE))
            body->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get(), group, mask);
        shapes.push_back(std::move(shape));
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }
    btRigidBody* add(std::unique_ptr<btCollisionShape> shape, btVector3 at, int flags, int group = 1, int mask = -1) {
        return add(std::move(shape), btTransform(btQuaternion::getIdentity(), at), flags, group, mask);
    }

    // Moves a collider; a static one has its bounds refreshed here, as ours does when it is moved.
    void move(btRigidBody* body, const btTransform& to) {
        body->setWorldTransform(to);
        if (body->isStaticObject()) world.updateSingleAabb(body);
    }

    // Settles the static colliders into the broadphase's fixed tree, as a running world has.
    void settle() {
        for (int i = 0; i < 20; ++i) world.performDiscreteCollisionDetection();
    }
};

}  // namespace bench
