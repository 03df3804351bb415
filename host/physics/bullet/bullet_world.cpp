// PhysicsWorld on Bullet.
//
// Every collider is one btRigidBody (mass 0 unless dynamic) with a shape of its own,
// so scale and shape changes never touch another collider. The body's transform is
// the object's pose moved by the scaled shape centre; reading a pose undoes that.
//
// Trigger volumes are bodies with CF_NO_CONTACT_RESPONSE that never sleep. After each
// step the dispatcher's manifolds that involve a volume are scanned: a pair overlaps
// only when a point is at negative distance (bounding boxes are not enough), and those
// manifolds are cleared so that a pair that parted reads as parted in the next step.
// The inside-set is kept by our own ids; disabling or destroying a collider reports
// its exits from that set, since Bullet reports none.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <xmmintrin.h>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "box_tree.h"
#include "capsule_sweep.h"
#include "gloam/physics.h"

namespace gloam {

namespace {

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(Quat q) {
    Quat n = q.normalized();
    return {n.x, n.y, n.z, n.w};
}
Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

int clampLayer(int layer) { return std::clamp(layer, 0, kLayerCount - 1); }

// Pairs closer than this at the start of a sweep are checked for an initial overlap.
constexpr float kStartOverlapProbe = 0.01f;

// The segment from..to against a box, exactly (slabs in the box's frame): the fraction along the
// segment where it enters the box and the world normal of the face it enters by. A segment that
// starts inside the box (or on its surface) does not meet it, as with Bullet's convex cast, which
// gives the same face and fraction up to rounding at several times the cost.
bool rayMeetsBox(const btBoxShape& box, const btTransform& where, const btVector3& from, const btVector3& to,
                 btScalar& fraction, btVector3& normal) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 o = where.invXform(from);
    const btVector3 d = where.getBasis().transpose() * (to - from);
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            if (o[i] <= -half[i] || o[i] >= half[i]) return false;
            continue;
        }
        const btScalar inv = 1 / d[i];
        btScalar t0 = (-half[i] - o[i]) * inv, t1 = (half[i] - o[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0, axis = i;
        leave = std::min(leave, t1);
    }
    if (axis < 0 || !(enter > 0) || enter > leave || enter > 1) return false;
    btVector3 local(0, 0, 0);
    local[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    normal = where.getBasis() * local;
    return true;
}

// Whether `from` lies strictly inside the box, where rayMeetsBox meets nothing: reckoned as it
// reckons the start in the box's frame, each of whose components then lies between the slabs.
bool startsInside(const btBoxShape& box, const btTransform& where, const btVector3& from) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 o = where.invXform(from);
    return std::fabs(o[0]) < half[0] && std::fabs(o[1]) < half[1] && std::fabs(o[2]) < half[2];
}

// Whether a ray from `from` starts inside the sphere or capsule `o`, more than kInsideDepth from
// its surface. Bullet's convex cast of a ray that starts inside never leaves its start and finds
// no normal there, so it meets nothing; its narrow phase (most of a short ray's cost, for a ray
// cast from inside the caster's own capsule) can be skipped. Nearer the surface it decides.
constexpr btScalar kInsideDepth = 0.01f;
bool startsInsideRound(const btCollisionObject* o, const btVector3& from) {
    const btCollisionShape* shape = o->getCollisionShape();
    const int type = shape->getShapeType();
    if (type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
    btVector3 local = o->getWorldTransform().invXform(from);
    btScalar radius;
    if (type == SPHERE_SHAPE_PROXYTYPE) {
        radius = static_cast<const btSphereShape*>(shape)->getRadius();
    } else {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        radius = capsule->getRadius();
        const int axis = capsule->getUpAxis();
        const btScalar half = capsule->getHalfHeight();
        local[axis] -= std::clamp(local[axis], -half, half);  // from the nearest point of the axis
    }
    return radius > kInsideDepth && local.length() < radius - kInsideDepth;
}

// The separating axes of two boxes: 0-2 a's face normals, 3-5 b's, 6-14 the edge pairs (a's edge
// i with b's edge j at 6 + 3i + j); kNoAxis for none.
constexpr int kBoxAxes = 15, kNoAxis = 15;

// Whether two boxes overlap with some depth (no separating axis among the face normals and the
// edge pairs), as Bullet's box-box contact finds a point at negative distance. `axis` is tried
// first (the axis that parted the pair the last time, for a pair that moves a little); it is set to
// the axis that parts them now, kNoAxis when they overlap. The answer does not depend on the order
// of the axes, and each axis is reckoned in the same operations, in the same order, whether alone
// or from the products of the two bases that the face normals share.
bool boxesOverlap(const btBoxShape& a, const btTransform& ta, const btBoxShape& b, const btTransform& tb, int& axis) {
    const btVector3 ha = a.getHalfExtentsWithMargin(), hb = b.getHalfExtentsWithMargin();
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3& rb = tb.getBasis();
    const btVector3 d = tb.getOrigin() - ta.getOrigin();
    const btVector3 A[3] = {ra.getColumn(0), ra.getColumn(1), ra.getColumn(2)};
    const btVector3 B[3] = {rb.getColumn(0), rb.getColumn(1), rb.getColumn(2)};
    // Whether an axis of squared length len2 parts the boxes, given the moduli of its products with
    // a's and b's axes and with the centres' offset.
    auto parts = [&](btScalar len2, const btScalar (&pa)[3], const btScalar (&pb)[3], btScalar dist) {
        if (len2 < 1e-12f) return false;  // parallel edges: a face axis decides
        const btScalar ea = ha[0] * pa[0] + ha[1] * pa[1] + ha[2] * pa[2];
        const btScalar eb = hb[0] * pb[0] + hb[1] * pb[1] + hb[2] * pb[2];
        return dist >= ea + eb;
    };
    auto partsAlong = [&](const btVector3& l) {
        const btScalar pa[3] = {std::fabs(A[0].dot(l)), std::fabs(A[1].dot(l)), std::fabs(A[2].dot(l))};
        const btScalar pb[3] = {std::fabs(B[0].dot(l)), std::fabs(B[1].dot(l)), std::fabs(B[2].dot(l))};
        return parts(l.length2(), pa, pb, std::fabs(d.dot(l)));
    };
    // An axis-aligned a (most of a level's walls and floors) needs fewer operations for the same
    // values: a product with one of its axes is a component of the other vector, and its edge i
    // crossed with b's edge e is e's components turned, lying across a's other two axes m < k; the
    // plain test's terms along the zero components are zeros, which change no sum but for a zero's
    // sign, and the moduli drop that.
    const bool aligned = ra == btMatrix3x3::getIdentity();
    auto partsAlongEdge = [&](int n) {
        const int i = (n - 6) / 3;
        const btVector3& e = B[(n - 6) % 3];
        if (!aligned) return partsAlong(A[i].cross(e));
        const int m = i == 0 ? 1 : 0, k = i == 2 ? 1 : 2;
        const btScalar lm = i == 0 ? -e.z() : i == 1 ? e.z() : -e.y();
        const btScalar lk = i == 0 ? e.y() : i == 1 ? -e.x() : e.x();
        auto dot = [&](const btVector3& v) { return std::fabs(v[m] * lm + v[k] * lk); };
        const btScalar len2 = lm * lm + lk * lk;
        if (len2 < 1e-12f) return false;
        const btScalar ea = ha[m] * std::fabs(lm) + ha[k] * std::fabs(lk);
        const btScalar eb = hb[0] * dot(B[0]) + hb[1] * dot(B[1]) + hb[2] * dot(B[2]);
        return dot(d) >= ea + eb;
    };
    const int first = axis;
    if (first < 6 ? partsAlong(first < 3 ? A[first] : B[first - 3]) : first < kBoxAxes && partsAlongEdge(first))
        return false;
    // The face normals from the products of the bases (a dot product is the same either way round).
    btScalar aa[3][3], bb[3][3], ab[3][3];  // |a_i . a_k|, |b_j . b_k|, |a_i . b_j|
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            aa[i][k] = aligned ? btScalar(i == k) : k < i ? aa[k][i] : std::fabs(A[i].dot(A[k]));
            bb[i][k] = k < i ? bb[k][i] : std::fabs(B[i].dot(B[k]));
            ab[i][k] = std::fabs(aligned ? B[k][i] : A[i].dot(B[k]));
        }
    for (int i = 0; i < 3; ++i) {
        if (i != first) {
            const btScalar pb[3] = {ab[i][0], ab[i][1], ab[i][2]};
            if (parts(aa[i][i], aa[i], pb, std::fabs(aligned ? d[i] : d.dot(A[i])))) return axis = i, false;
        }
        if (i + 3 != first) {
            const btScalar pa[3] = {ab[0][i], ab[1][i], ab[2][i]};
            if (parts(bb[i][i], pa, bb[i], std::fabs(d.dot(B[i])))) return axis = i + 3, false;
        }
    }
    for (int n = 6; n < kBoxAxes; ++n)
        if (n != first && partsAlongEdge(n)) return axis = n, false;
    axis = kNoAxis;
    return true;
}

// Whether a sphere's centre lies nearer than its radius to a box (inside it counts).
bool sphereOverlapsBox(const btVector3& centre, btScalar radius, const btBoxShape& box, const btTransform& where) {
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 p = where.invXform(centre);
    btVector3 outside(0, 0, 0);
    for (int i = 0; i < 3; ++i) outside[i] = std::max(btScalar(0), std::fabs(p[i]) - half[i]);
    return outside.length2() < radius * radius;
}

// The overlap of a volume's pair of boxes and spheres, exactly: 1 or 0; -1 for other shapes,
// which go through Bullet's contact algorithms. `axis` is a pair of boxes' separating axis, as
// boxesOverlap keeps it.
int simpleOverlap(const btCollisionObject* a, const btCollisionObject* b, int& axis) {
    const int ka = a->getCollisionShape()->getShapeType(), kb = b->getCollisionShape()->getShapeType();
    auto simple = [](int k) { return k == BOX_SHAPE_PROXYTYPE || k == SPHERE_SHAPE_PROXYTYPE; };
    if (!simple(ka) || !simple(kb)) return -1;
    if (ka == SPHERE_SHAPE_PROXYTYPE && kb == BOX_SHAPE_PROXYTYPE) std::swap(a, b);
    const auto* sa = a->getCollisionShape();
    const auto* sb = b->getCollisionShape();
    const btTransform& ta = a->getWorldTransform();
    const btTransform& tb = b->getWorldTransform();
    if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE && sb->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return boxesOverlap(*static_cast<const btBoxShape*>(sa), ta, *static_cast<const btBoxShape*>(sb), tb, axis);
    if (sa->getShapeType() == BOX_SHAPE_PROXYTYPE)
        return sphereOverlapsBox(tb.getOrigin(), static_cast<const btSphereShape*>(sb)->getRadius(),
                                 *static_cast<const btBoxShape*>(sa), ta);
    const btScalar r = static_cast<const btSphereShape*>(sa)->getRadius() + static_cast<const btSphereShape*>(sb)->getRadius();
    return (ta.getOrigin() - tb.getOrigin()).length2() < r * r;
}

// --- How far an overlap of a volume's pair reaches ---------------------------------------
//
// Two boxes (as Bullet keeps them: the images of their half extents under the transforms' bases,
// whatever rounding left in those) that overlap by a depth δ (the least shift that would part
// them) still overlap after each has moved by less than δ together, every point of each counted:
// along any direction the two shadows' overlap shrinks by no more than the two moves. With δ well
// above the rounding of the test, the test finds no parting axis then either, whichever axes it
// tries. The reach below is δ reckoned in double (exact but for the last bits), less a safety of a
// ten thousandth of the pair's size and distance (the test's rounding is some hundred times
// less); 0 where there is no overlap to speak of.

using Vec3d = std::array<double, 3>;
Vec3d toD(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
double dotD(const Vec3d& a, const Vec3d& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// A product of floats is exact in double: the cross product of two float vectors is zero only
// when it is.
Vec3d crossD(const Vec3d& a, const Vec3d& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

constexpr double kReachSafety = 1e-4;

// A pair of boxes: δ is the distance from the centres' offset to the boundary of the set of
// offsets at which the boxes overlap, a polytope whose faces are crossways to two of the six
// edge directions (each pair not parallel), so the least over those fifteen faces.
double boxesReach(const btBoxShape& a, const btTransform& ta, const btBoxShape& b, const btTransform& tb, double least) {
    const Vec3d ha = toD(a.getHalfExtentsWithMargin()), hb = toD(b.getHalfExtentsWithMargin());
    Vec3d e[6];  // the edge directions: a's axes, then b's
    for (int i = 0; i < 3; ++i) e[i] = toD(ta.getBasis().getColumn(i)), e[i + 3] = toD(tb.getBasis().getColumn(i));
    const double h[6] = {ha[0], ha[1], ha[2], hb[0], hb[1], hb[2]};
    const Vec3d d = toD(tb.getOrigin() - ta.getOrigin());
    double size = 0;
    for (int k = 0; k < 3; ++k) size += ha[k] + hb[k] + std::fabs(d[k]);
    const double safety = kReachSafety * size, floor = safety + least;
    // Each face by its two edges and the other four (the face's own edges lie in it: their terms
    // are zeros but for the last bits).
    static constexpr int kFaces[15][6] = {
        {0, 1, 2, 3, 4, 5}, {0, 2, 1, 3, 4, 5}, {1, 2, 0, 3, 4, 5}, {3, 4, 0, 1, 2, 5}, {3, 5, 0, 1, 2, 4},
        {4, 5, 0, 1, 2, 3}, {0, 3, 1, 2, 4, 5}, {0, 4, 1, 2, 3, 5}, {0, 5, 1, 2, 3, 4}, {1, 3, 0, 2, 4, 5},
        {1, 4, 0, 2, 3, 5}, {1, 5, 0, 2, 3, 4}, {2, 3, 0, 1, 4, 5}, {2, 4, 0, 1, 3, 5}, {2, 5, 0, 1, 3, 4}};
    double depth = std::numeric_limits<double>::infinity();
    for (const auto& f : kFaces) {
        const Vec3d n = crossD(e[f[0]], e[f[1]]);
        const double len2 = dotD(n, n);
        if (len2 == 0) continue;  // parallel edges make no face
        const double extent = h[f[2]] * std::fabs(dotD(e[f[2]], n)) + h[f[3]] * std::fabs(dotD(e[f[3]], n)) +
                              h[f[4]] * std::fabs(dotD(e[f[4]], n)) + h[f[5]] * std::fabs(dotD(e[f[5]], n)) -
                              std::fabs(dotD(d, n));
        depth = std::min(depth, extent / std::sqrt(len2));
        if (depth <= floor) return 0;
    }
    return depth - safety;
}

// Whether a volume's pair is kept by its reach: two boxes. A sphere's test costs less than keeping
// its answer would.
bool keptByReach(const btCollisionObject* a, const btCollisionObject* b) {
    return a->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
           b->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

// The reach of two boxes that simpleOverlap found overlapping; 0 for one of `least` or less (one
// that the two bodies' last moves would use up is not worth reckoning).
double boxesReach(const btCollisionObject* a, const btCollisionObject* b, double least) {
    return boxesReach(*static_cast<const btBoxShape*>(a->getCollisionShape()), a->getWorldTransform(),
                      *static_cast<const btBoxShape*>(b->getCollisionShape()), b->getWorldTransform(), least);
}

// How far any point of a box or sphere can have moved from transform `from` to `to`: its
// centre's move and each axis's turn times the half extent along it (a sphere turns in itself).
double moveBound(const btCollisionShape& shape, const btTransform& from, const btTransform& to) {
    const Vec3d shift = toD(to.getOrigin() - from.getOrigin());
    double bound = std::sqrt(dotD(shift, shift));
    if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
        const Vec3d half = toD(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
        for (int i = 0; i < 3; ++i) {
            const Vec3d c0 = toD(from.getBasis().getColumn(i)), c1 = toD(to.getBasis().getColumn(i));
            const Vec3d turn{c1[0] - c0[0], c1[1] - c0[1], c1[2] - c0[2]};
            bound += half[i] * std::sqrt(dotD(turn, turn));
        }
    }
    return bound * (1 + 1e-9);
}

}  // namespace

// --- Shape and settings helpers ------------------------------------------------------

Shape Shape::box(Vec3 size, Vec3 center) {
    Shape s;
    s.kind = Kind::Box;
    s.size = size;
    s.center = center;
    return s;
}

Shape Shape::sphere(float radius, Vec3 center) {
    Shape s;
    s.kind = Kind::Sphere;
    s.radius = radius;
    s.center = center;
    return s;
}

Shape Shape::capsule(float radius, float height, int axis, Vec3 center) {
    Shape s;
    s.kind = Kind::Capsule;
    s.radius = radius;
    s.height = height;
    s.axis = axis;
    s.center = center;
    return s;
}

Shape Shape::mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices, Vec3 center) {
    Shape s;
    s.kind = Kind::Mesh;
    s.vertices = std::move(vertices);
    s.indices = std::move(indices);
    s.center = center;
    return s;
}

std::array<uint32_t, kLayerCount> PhysicsSettings::allLayersCollide() {
    std::array<uint32_t, kLayerCount> rows{};
    rows.fill(0xffffffffu);
    return rows;
}

void PhysicsSettings::setLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return;
    if (collide) {
        layerCollisions[a] |= 1u << b;
        layerCollisions[b] |= 1u << a;
    } else {
        layerCollisions[a] &= ~(1u << b);
        layerCollisions[b] &= ~(1u << a);
    }
}

bool PhysicsSettings::layersCollide(int a, int b) const {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) return false;
    return (layerCollisions[a] >> b) & 1u;
}

// --- The world -----------------------------------------------------------------------

namespace {

struct Body;

// One rigid body per collider; the slot index links it back to our table.
struct Body : btRigidBody {
    using btRigidBody::btRigidBody;
    uint32_t slot = 0;
    float maxAngularVelocity = 7.0f;
    uint64_t group = 0;
    int dynamicPairs = 0;  // broadphase pairs with other dynamic solid bodies, now
    uint64_t changed = 0;  // the world's change stamp when it last came, moved or was awake
    // Its shape's bounds where it was put as of `changed` (PhysicsWorld::changedSince): where it
    // stays until it changes again, whatever its broadphase bounds lag or lead.
    btVector3 keptLo{0, 0, 0}, keptHi{0, 0, 0};

    // The transform the broadphase bounds were last worked out from (updateSingleAabb), while
    // `boundsKept`: a kinematic body still there has those bounds (its shape does not change in
    // the world; a new shape or a re-entry makes a new proxy, and insert clears the flag).
    btTransform boundsAt;
    bool boundsKept = false;
    // Bullet's kinematic velocities worked out at `stillAt` standing still (the step's start and
    // end both there), over `stillStep`, while `stillKept`: the same answer for the same inputs.
    btTransform stillAt;
    btVector3 stillLinear, stillAngular;
    btScalar stillStep = 0;
    bool stillKept = false;

    // A kinematic volume's velocities (which nothing in the step reads: it meets nothing with a
    // response) are worked out when asked for, from the two transforms of the step that moved it.
    btTransform velocityFrom, velocityTo;
    btScalar velocityStep = 0;
    bool velocityPending = false;

    void settleVelocity() {
        if (!velocityPending) return;
        velocityPending = false;
        btVector3 linear, angular;
        btTransformUtil::calculateVelocity(velocityFrom, velocityTo, velocityStep, linear, angular);
        setLinearVelocity(linear);
        setAngularVelocity(angular);
        setInterpolationLinearVelocity(linear);
        setInterpolationAngularVelocity(angular);
    }

    void boundsSet() {
        boundsAt = getWorldTransform();
        boundsKept = getActivationState() != DISABLE_SIMULATION;  // too large: Bullet set none
    }
    // The stamp of the last step that refreshed its broadphase bounds (it was awake as the step
    // began: they catch up with where the step before left it) and then put it to sleep unmoved.
    uint64_t refreshed = 0;

    // For the volume pairs' reach (VolumeDispatcher): a bound on how far any point of the collider
    // has moved in all, over the transforms the dispatcher has seen it at, and the last of those.
    double travelled = 0;
    double lastMove = 0;  // the bound of the move to `seen` from the one before
    btTransform seen;
    uint64_t seenStep = 0;  // the dispatcher's step that saw it last (0: none)
};

bool same(const btTransform& a, const btTransform& b) { return std::memcmp(&a, &b, sizeof(btTransform)) == 0; }

// A broadphase proxy's place in the lists of its stage: Bullet's broadphase moves the proxies of the
// stage two steps old into its tree of resting proxies, in list order, at each collide.
void leaveStage(btDbvtBroadphase& bp, btDbvtProxy* p) {
    if (p->links[0]) p->links[0]->links[1] = p->links[1];
    else bp.m_stageRoots[p->stage] = p->links[1];
    if (p->links[1]) p->links[1]->links[0] = p->links[0];
}
void joinStage(btDbvtBroadphase& bp, btDbvtProxy* p, int stage) {
    btDbvtProxy*& head = bp.m_stageRoots[stage];
    p->links[0] = nullptr;
    p->links[1] = head;
    if (head) head->links[0] = p;
    head = p;
    p->stage = stage;
}

// What btDbvtBroadphase::setAabb does with the bounds a proxy already has, when its tree of moving
// proxies holds them: no tree work and no pair search, but the proxy goes to the head of the
// present stage's list (and so stays out of the resting tree two steps more). False when the proxy
// rests in the other tree, or its node does not hold its bounds: the real setAabb is needed then.
bool keepBounds(btDbvtBroadphase& bp, btBroadphaseProxy* handle) {
    auto* p = static_cast<btDbvtProxy*>(handle);
    if (p->stage == btDbvtBroadphase::STAGECOUNT ||
        !p->leaf->volume.Contain(btDbvtVolume::FromMM(p->m_aabbMin, p->m_aabbMax)))
        return false;
    ++bp.m_updates_call;
    leaveStage(bp, p);
    joinStage(bp, p, bp.m_stageCurrent);
    return true;
}

// A dynamic body takes part in at most this many broadphase pairs with other dynamic bodies. A
// box in a pile has a few dozen neighbours at most; bodies heaped at one point would each pair
// with every other one, and Bullet keeps a contact manifold (about 1 kB) and we an event per
// pair: memory and time grew with the square of the heap (2,000 boxes: 5.4 GB). A pair beyond
// the limit is left out until one of the two moves on (Bullet offers it again then); meanwhile
// those two pass through each other. Pairs with static colliders, kinematic bodies and volumes
// are not limited: a floor carries every prop of a room.
constexpr int kMaxDynamicPairsPerBody = 64;

bool isDynamicSolid(const btCollisionObject* o) { return !o->isStaticOrKinematicObject() && o->hasContactResponse(); }

// Keeps Body::dynamicPairs as Bullet's pair cache gains and loses pairs; told of every pair the
// cache really adds or removes (the filter below is also asked about pairs that exist).
struct PairCounter : btOverlappingPairCallback {
    static void count(btBroadphaseProxy* p0, btBroadphaseProxy* p1, int delta) {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (!a || !b || !isDynamicSolid(a) || !isDynamicSolid(b)) return;
        for (Body* body : {static_cast<Body*>(a), static_cast<Body*>(b)}) body->dynamicPairs = std::max(0, body->dynamicPairs + delta);
    }
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1) override {
        count(p0, p1, +1);
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* p0, btBroadphaseProxy* p1, btDispatcher*) override {
        count(p0, p1, -1);
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
};

// Bullet's island manager walks every collision object twice a step: numbering the dynamic
// bodies for its union-find, then storing their islands and marking each static and kinematic
// object as in none (island -1, no solver body). Nothing else changes those marks, so while the
// world's objects stay the same only the dynamic bodies are walked, in the world's order and
// numbered as Bullet numbers them; any change (a body added, removed or reconfigured) makes the
// next step walk everything as Bullet does and list the dynamic bodies again.
struct IslandManager : btSimulationIslandManager {
    bool stale = true;
    std::vector<btCollisionObject*> dynamic;  // the world's dynamic bodies, in its order

    // Room for all of a world of `objects` (twice, as the world grows): a body turned dynamic
    // needs no more. Made as objects are added, so that the next step does not allocate.
    void makeRoom(size_t objects) {
        if (dynamic.capacity() < objects) dynamic.reserve(2 * objects);
    }

    void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
        if (stale) {
            dynamic.clear();
            const btCollisionObjectArray& all = world->getCollisionObjectArray();
            makeRoom(size_t(all.size()));
            for (int i = 0; i < all.size(); ++i)
                if (!all[i]->isStaticOrKinematicObject()) dynamic.push_back(all[i]);
            btSimulationIslandManager::updateActivationState(world, dispatcher);
            return;
        }
        int index = 0;
        for (btCollisionObject* o : dynamic) {
            o->setIslandTag(index++);
            o->setCompanionId(-1);
            o->setHitFraction(1);
        }
        initUnionFind(index);
        findUnions(dispatcher, world);
    }

    void storeIslandActivationState(btCollisionWorld* world) override {
        if (stale) {
            btSimulationIslandManager::storeIslandActivationState(world);
            stale = false;
            return;
        }
        btUnionFind& islands = getUnionFind();
        for (int index = 0; index < int(dynamic.size()); ++index) {
            btCollisionObject* o = dynamic[index];
            o->setIslandTag(islands.find(index));
            islands.getElement(index).m_sz = o->getWorldArrayIndex();
            o->setCompanionId(-1);
        }
    }
};

// btDiscreteDynamicsWorld has no angular speed limit of its own (only a per-step
// rotation cap); clamping here, between the solver and the integration, is exact.
class ClampingWorld : public btDiscreteDynamicsWorld {
public:
    ClampingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
        // The world owns its island manager and frees it as Bullet allocated it.
        m_islandManager->~btSimulationIslandManager();
        btAlignedFree(m_islandManager);
        m_islandManager = islands = new (btAlignedAlloc(sizeof(IslandManager), 16)) IslandManager;
    }

    IslandManager* islands;  // owned by the world

    // Any change of the world's objects: the island manager walks them all again.
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        islands->stale = true;
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        islands->makeRoom(size_t(getNumCollisionObjects()));
    }
    void addCollisionObject(btCollisionObject* object, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
        islands->makeRoom(size_t(getNumCollisionObjects()));
    }
    void removeRigidBody(btRigidBody* body) override {
        islands->stale = true;
        btDiscreteDynamicsWorld::removeRigidBody(body);
    }

    const btAlignedObjectArray<btRigidBody*>& nonStaticBodies() const { return m_nonStaticRigidBodies; }

    // Static colliders (volumes included) only move through setPose, which updates
    // their bounds there; Bullet would refresh every awake object's bounds each step. A
    // kinematic body's bounds depend on its transform alone: one where its bounds were last
    // worked out (setPose did, or an earlier step) keeps them, restaged as setAabb would.
    bool plain = false;  // Bullet's own way: every bound and velocity worked out (tests' reference)
    void updateAabbs() override {
        auto& bp = *static_cast<btDbvtBroadphase*>(getBroadphase());
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            auto* body = static_cast<Body*>(m_nonStaticRigidBodies[i]);
            if (!body->isActive()) continue;
            if (!plain && body->boundsKept && body->isKinematicObject() &&
                same(body->boundsAt, body->getWorldTransform()) && keepBounds(bp, body->getBroadphaseHandle()))
                continue;
            updateSingleAabb(body);
            body->boundsSet();
        }
    }

    // No body of ours has a motion state: Bullet's walk over the awake bodies finds none to tell.
    void synchronizeMotionStates() override {}

protected:
    // Bullet walks every collision object here; only kinematic ones (never static) save a state.
    // A kinematic body that stood still through the last step and stays (its transform is its
    // interpolation transform, where it was worked out before) takes the velocities Bullet gave
    // it there again. A kinematic volume that moved keeps the two transforms, and its velocities
    // are worked out from them (as Bullet would here) only when asked for.
    void saveKinematicState(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            auto* body = static_cast<Body*>(m_nonStaticRigidBodies[i]);
            if (body->getActivationState() == ISLAND_SLEEPING || !body->isKinematicObject()) continue;
            const btTransform& now = body->getWorldTransform();
            const bool still = same(body->getInterpolationWorldTransform(), now);
            if (still && !plain && body->stillKept && body->stillStep == timeStep && same(body->stillAt, now)) {
                body->velocityPending = false;
                body->setLinearVelocity(body->stillLinear);
                body->setAngularVelocity(body->stillAngular);
                body->setInterpolationLinearVelocity(body->stillLinear);
                body->setInterpolationAngularVelocity(body->stillAngular);
                continue;
            }
            if (!still && !plain && !body->hasContactResponse() && timeStep != 0) {
                body->velocityFrom = body->getInterpolationWorldTransform();
                body->velocityTo = now;
                body->velocityStep = timeStep;
                body->velocityPending = true;
                body->setInterpolationWorldTransform(now);
                continue;
            }
            body->velocityPending = false;
            body->saveKinematicState(timeStep);
            if (still) {
                body->stillAt = now;
                body->stillLinear = body->getLinearVelocity();
                body->stillAngular = body->getAngularVelocity();
                body->stillStep = timeStep;
                body->stillKept = true;
            }
        }
    }

    // Bullet predicts every awake body's motion here, for continuous collision; no body of ours
    // has a motion threshold for it, so that comes to resetting the hit fractions.
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
                return btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        releasePredictiveContacts();
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
    }

    void integrateTransforms(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            auto* body = static_cast<Body*>(m_nonStaticRigidBodies[i]);
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            btVector3 w = body->getAngularVelocity();
            btScalar speed = w.length();
            if (speed > body->maxAngularVelocity && speed > 0)
                body->setAngularVelocity(w * (body->maxAngularVelocity / speed));
        }
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    }
};

// Bullet's world hands its solver the batch of awake islands every step, also when there is none
// (every body asleep or none at all): set up, ten iterations and the write-back over no bodies and
// no contacts, which leave nothing behind that a later solve reads.
struct Solver : btSequentialImpulseConstraintSolver {
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* draw, btDispatcher* dispatcher) override {
        if (numBodies == 0 && numManifolds == 0 && numConstraints == 0) return 0;
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                               numConstraints, info, draw, dispatcher);
    }
};

// Pairs that can neither report nor respond are dropped before the narrow phase:
// two volumes, two static colliders, and solid pairs with no dynamic body.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!a || !b) return true;  // query objects of Bullet's own
        uint64_t ga = static_cast<const Body*>(a)->group, gb = static_cast<const Body*>(b)->group;
        if (ga != 0 && ga == gb) return false;
        bool triggerA = !a->hasContactResponse(), triggerB = !b->hasContactResponse();
        if (triggerA && triggerB) return false;
        if (a->isStaticObject() && b->isStaticObject()) return false;
        if (!triggerA && !triggerB && a->isStaticOrKinematicObject() &&
            b->isStaticOrKinematicObject())
            return false;
        if (isDynamicSolid(a) && isDynamicSolid(b) &&
            (static_cast<const Body*>(a)->dynamicPairs >= kMaxDynamicPairsPerBody ||
             static_cast<const Body*>(b)->dynamicPairs >= kMaxDynamicPairsPerBody))
            return false;
        return true;
    }
};

// A volume's pair of boxes and spheres is decided here, exactly, rather than by Bullet's contact
// algorithms: a volume only needs to know whether the two overlap, and a box-box manifold costs
// ten times that test. Other pairs (solid ones, meshes, capsules) go on as usual.
//
// The answer of such a pair is kept without a test in two cases. Neither side has moved since the
// last step decided it (their change stamps are no newer than that step's). Or two boxes
// overlapped by a reach (boxesReach) that their moves since have not used up: each body keeps a running
// bound on how far it has moved (Body::travelled, from the world transforms the callback sees), and
// the pair the sum of the two bounds up to which the overlap holds. The pair's word (Bullet's
// broadphase pair has one for its user, zero when the pair is made) keeps the answer, the step
// that decided it, that sum and the axis that parted two boxes, tried first the next time.
struct VolumeDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    std::vector<std::pair<uint32_t, uint32_t>> overlaps;  // slot pairs found overlapping this step
    uint64_t step = 0;              // this step's number (the first is 1)
    uint64_t lastStepStamp = 0;     // the world's change stamp as the last step began
    bool keep = true;               // off: every pair is tested every step
    PhysicsWorld::VolumePairCounts counts;  // this step's

    // Starts a step's dispatch: `stamp` is the world's change stamp now.
    void beginStep(uint64_t stamp) {
        ++step;
        counts = {};
        lastStepStamp = thisStepStamp;
        thisStepStamp = stamp;
    }

    // The pair's word: bit 0 inside, bits 1-4 the separating axis, 5-31 the low bits of the step
    // that decided it, 32-63 the travel (a float) below which an overlap holds, 0 for none.
    static constexpr uint64_t kStepBits = 27, kStepMask = (uint64_t(1) << kStepBits) - 1;
    static uintptr_t word(uint64_t step, int axis, int inside, float until) {
        static_assert(sizeof(uintptr_t) == 8);
        return uintptr_t(uint64_t(std::bit_cast<uint32_t>(until)) << 32 | (step & kStepMask) << 5 |
                         uint64_t(axis) << 1 | uint64_t(inside));
    }

    // The body's travel so far, brought up to its present transform (once a step: nothing moves
    // during the dispatch).
    double travelled(Body& body) const {
        if (body.seenStep == step) return body.travelled;
        const btTransform& now = body.getWorldTransform();
        // Bit for bit: a transform that differs only in a zero's sign (or in the padding) moves by 0.
        body.lastMove = body.seenStep != 0 && !same(now, body.seen) ? moveBound(*body.getCollisionShape(), body.seen, now) : 0;
        // The bump keeps the sum growing by at least the move, whatever its rounding.
        if (body.lastMove > 0) body.travelled += body.lastMove + body.travelled * 1e-15;
        body.seen = now;
        body.seenStep = step;
        return body.travelled;
    }

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
        auto& self = static_cast<VolumeDispatcher&>(d);
        // Whether Bullet would collide the two (the dispatcher's needsCollision, which this one
        // does not override), without the call: one of them awake, neither ignoring the other.
        if ((!a->hasContactResponse() || !b->hasContactResponse()) && (a->isActive() || b->isActive()) &&
            a->checkCollideWith(b) && b->checkCollideWith(a)) {
            assert(d.needsCollision(a, b));
            auto& ba = *static_cast<Body*>(a);
            auto& bb = *static_cast<Body*>(b);
            const uint64_t kept = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
            int axis = kept ? int(kept >> 1 & 15) : kNoAxis;
            float until = self.keep ? std::bit_cast<float>(uint32_t(kept >> 32)) : 0;
            int inside;
            if (self.keep && kept && (kept >> 5 & kStepMask) == ((self.step - 1) & kStepMask) && ba.changed <= self.lastStepStamp &&
                bb.changed <= self.lastStepStamp) {
                inside = int(kept & 1);
                ++self.counts.kept;
            } else if (until > 0 && self.travelled(ba) + self.travelled(bb) < double(until)) {
                inside = 1;
                ++self.counts.kept;
            } else {
                inside = simpleOverlap(a, b, axis);
                if (inside >= 0) ++self.counts.tested;
                until = 0;
                if (inside > 0 && self.keep && keptByReach(a, b)) {
                    const double sum = self.travelled(ba) + self.travelled(bb);
                    const double reach = boxesReach(a, b, ba.lastMove + bb.lastMove);
                    if (reach > 0) {
                        // Rounded down, and past the sum by more than the sums' own rounding.
                        const double limit = sum + reach - sum * 1e-14;
                        until = float(limit);
                        if (double(until) > limit) until = std::nextafter(until, 0.0f);
                        if (!(double(until) > sum)) until = 0;
                    }
                }
            }
            if (inside >= 0) {
                pair.m_internalInfo1 = reinterpret_cast<void*>(word(self.step, axis, inside, until));
                // The pair's algorithm is made as Bullet would (with its manifold, which stays
                // empty), so that the dispatcher's manifolds, and the solver's order, stay the same.
                if (!pair.m_algorithm) {
                    btCollisionObjectWrapper wa(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
                    btCollisionObjectWrapper wb(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
                    pair.m_algorithm = d.findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
                }
                if (inside) self.overlaps.emplace_back(ba.slot, bb.slot);
                return;
            }
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
    }

private:
    uint64_t thisStepStamp = 0;
};

struct Slot {
    uint32_t generation = 1;
    bool live = false;
    uint32_t serial = 0;  // creation order, for sorting events deterministically
    std::unique_ptr<Body> body;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    Shape shapeDesc;
    Pose pose;
    btVector3 centerOffset{0, 0, 0};  // scaled shape centre in object space
    int layer = 0;
    bool trigger = false;
    bool enabled = true;
    bool collides = true;  // false: a body that moves but meets nothing
    bool inWorld = false;
    Motion motion = Motion::Static;
    BodySettings bodySettings;
    uint64_t userData = 0;
    // Pre-step snapshot for contact velocities.
    btVector3 snapLinear{0, 0, 0}, snapAngular{0, 0, 0}, snapCom{0, 0, 0};
};

// An ordered pair of slots. For volumes `a` is the volume; for contacts `a` has the
// lower serial. The key sorts by the two serials.
struct Pair {
    uint64_t key = 0;
    uint32_t a = 0, b = 0;
    bool operator<(const Pair& o) const { return key < o.key; }
    bool operator==(const Pair& o) const { return key == o.key; }
};

struct ContactInfo {
    Pair pair;
    btVector3 point;
    btVector3 normalOnB;  // from b towards a
    uint32_t order = 0;   // the manifold's place in the scan
};

struct BuiltShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> mesh;
    btVector3 center{0, 0, 0};
};

std::optional<BuiltShape> buildShape(const Shape& s, Vec3 scale) {
    BuiltShape out;
    Vec3 a{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    out.center = toBt(gloam::scale(s.center, scale));
    auto finite = [](float v) { return std::isfinite(v); };
    switch (s.kind) {
    case Shape::Kind::Box: {
        Vec3 half = gloam::scale(s.size, a) * 0.5f;
        if (!(half.x > 0 && half.y > 0 && half.z > 0) || !finite(half.x + half.y + half.z))
            return std::nullopt;
        out.shape = std::make_unique<btBoxShape>(toBt(half));
        break;
    }
    case Shape::Kind::Sphere: {
        float r = s.radius * std::max({a.x, a.y, a.z});
        if (!(r > 0) || !finite(r)) return std::nullopt;
        out.shape = std::make_unique<btSphereShape>(r);
        break;
    }
    case Shape::Kind::Capsule: {
        if (s.axis < 0 || s.axis > 2) return std::nullopt;
        float along = s.axis == 0 ? a.x : s.axis == 1 ? a.y : a.z;
        float across = s.axis == 0 ? std::max(a.y, a.z)
                       : s.axis == 1 ? std::max(a.x, a.z)
                                     : std::max(a.x, a.y);
        float r = s.radius * across;
        float h = s.height * along;
        if (!(r > 0) || !finite(r) || !finite(h)) return std::nullopt;
        // A capsule shorter than its two caps is a sphere.
        float cylinder = std::max(0.0f, h - 2 * r);
        if (s.axis == 0)
            out.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
        else if (s.axis == 1)
            out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
        else
            out.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
        break;
    }
    case Shape::Kind::Mesh: {
        if (s.indices.empty() || s.indices.size() % 3 != 0) return std::nullopt;
        for (uint32_t i : s.indices)
            if (i >= s.vertices.size()) return std::nullopt;
        out.mesh = std::make_unique<btTriangleMesh>(true, false);
        for (std::size_t i = 0; i < s.indices.size(); i += 3) {
            auto v = [&](std::size_t k) {
                return toBt(gloam::scale(s.vertices[s.indices[i + k]], scale));
            };
            out.mesh->addTriangle(v(0), v(1), v(2), true);
        }
        out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
        break;
    }
    }
    return out;
}

// The broadphase, telling the world's short-ray trees (PhysicsWorld::Impl::shortRay) when they
// may have gone stale: a collider came or went (`members`), or its broadphase bounds grew beyond
// what they were (`bounds`). Shrinking bounds (Bullet moving a resting proxy to its fixed tree)
// keep the trees good, since they only need to hold each collider's bounds. Set 0 counts the
// static colliders, set 1 the others (a collider's motion changes only by leaving and re-entering
// the world). The colliders that came are counted apart (`comings`), and the last few that went
// are kept with the count they made, so that a tree can take out a few that went rather than be
// built anew (a door that opens leaves the static set).
struct WatchedBroadphase : btDbvtBroadphase {
    uint64_t members[2] = {0, 0};
    uint64_t comings[2] = {0, 0};
    uint64_t bounds[2] = {0, 0};
    bool plain = false;  // Bullet's own setAabb (the tests' reference)
    // Room for the pair search through the deepest tree (a node a level, and one).
    std::vector<const btDbvtNode*> searchStack = std::vector<const btDbvtNode*>(256);
    static constexpr int kGoneKept = 8;
    struct Gone {
        uint64_t members = 0;  // the set's count once it went
        const void* client = nullptr;
    };
    Gone gone[2][kGoneKept];

    static int setOf(const void* client) { return static_cast<const btCollisionObject*>(client)->isStaticObject() ? 0 : 1; }

    // The collider that made the set's count `members` by going; null when it came, or when that
    // is too long ago to be kept.
    const void* goneAt(int set, uint64_t count) const {
        const Gone& g = gone[set][count % kGoneKept];
        return g.members == count ? g.client : nullptr;
    }

    btBroadphaseProxy* createProxy(const btVector3& lo, const btVector3& hi, int shapeType, void* client, int group,
                                   int mask, btDispatcher* dispatcher) override {
        const int set = setOf(client);
        ++members[set];
        ++comings[set];
        const size_t room = size_t(m_sets[0].m_leaves + m_sets[1].m_leaves) + 3;
        if (searchStack.size() < room) searchStack.resize(2 * room);
        return btDbvtBroadphase::createProxy(lo, hi, shapeType, client, group, mask, dispatcher);
    }
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override {
        const int set = setOf(proxy->m_clientObject);
        ++members[set];
        gone[set][members[set] % kGoneKept] = {members[set], proxy->m_clientObject};
        btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    }
    void setAabb(btBroadphaseProxy* proxy, const btVector3& lo, const btVector3& hi, btDispatcher* dispatcher) override {
        const btDbvtVolume before = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
        if (plain) btDbvtBroadphase::setAabb(proxy, lo, hi, dispatcher);
        else setBounds(static_cast<btDbvtProxy*>(proxy), lo, hi);
        if (!before.Contain(static_cast<btDbvtProxy*>(proxy)->leaf->volume)) ++bounds[setOf(proxy->m_clientObject)];
    }

    // Bullet's setAabb (its tree of moving proxies refitted as Bullet refits it, the proxy restaged,
    // its pairs searched in both trees), with the searches done by `search`, in the same order.
    void setBounds(btDbvtProxy* p, const btVector3& lo, const btVector3& hi) {
        btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        bool search = false;
        if (p->stage == STAGECOUNT) {  // resting: back into the tree of moving proxies
            m_sets[1].remove(p->leaf);
            p->leaf = m_sets[0].insert(box, p);
            search = true;
        } else {
            ++m_updates_call;
            if (Intersect(p->leaf->volume, box)) {  // moved: refitted unless its node holds it
                const btVector3 delta = lo - p->m_aabbMin;
                btVector3 velocity(((p->m_aabbMax - p->m_aabbMin) / 2) * m_prediction);
                for (int i = 0; i < 3; ++i)
                    if (delta[i] < 0) velocity[i] = -velocity[i];
                if (m_sets[0].update(p->leaf, box, velocity, gDbvtMargin)) {
                    ++m_updates_done;
                    search = true;
                }
            } else {  // teleported
                m_sets[0].update(p->leaf, box);
                ++m_updates_done;
                search = true;
            }
        }
        leaveStage(*this, p);
        p->m_aabbMin = lo;
        p->m_aabbMax = hi;
        joinStage(*this, p, m_stageCurrent);
        if (search) {
            m_needcleanup = true;
            if (!m_deferedcollide) {
                searchPairs(m_sets[1].m_root, p->leaf);
                searchPairs(m_sets[0].m_root, p->leaf);
            }
        }
    }

    // The leaves of `root`'s tree whose bounds meet `leaf`'s, each offered to the pair cache with
    // the tree's proxy first and counted as Bullet's tree collider counts them, in the order of
    // Bullet's walk (depth first, the second child first). The nodes are tested before they are
    // stacked rather than after, which leaves the order as it is. A lane test that is false for a
    // NaN as the plain comparisons are.
    void searchPairs(const btDbvtNode* root, const btDbvtNode* leaf) {
        if (!root || root == leaf) return;
        const __m128 lo = _mm_load_ps(leaf->volume.Mins().m_floats);
        const __m128 hi = _mm_load_ps(leaf->volume.Maxs().m_floats);
        auto meets = [&](const btDbvtNode* n) {
            const __m128 apart = _mm_or_ps(_mm_cmpnle_ps(_mm_load_ps(n->volume.Mins().m_floats), hi),
                                           _mm_cmpnge_ps(_mm_load_ps(n->volume.Maxs().m_floats), lo));
            return (_mm_movemask_ps(apart) & 7) == 0;
        };
        if (!meets(root)) return;
        btBroadphaseProxy* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        const btDbvtNode** const base = searchStack.data();
        const btDbvtNode** top = base;
        *top++ = root;
        do {
            const btDbvtNode* n = *--top;
            if (n->isinternal()) {
                const btDbvtNode* a = n->childs[0];
                const btDbvtNode* b = n->childs[1];
                if (a != leaf && meets(a)) *top++ = a;
                if (b != leaf && meets(b)) *top++ = b;
            } else {
                m_paircache->addOverlappingPair(static_cast<btBroadphaseProxy*>(n->data), proxy);
                ++m_newpairs;
            }
        } while (top != base);
    }
};

// Rays up to this long (m) are answered from the short-ray trees; longer ones (sight lines, taps)
// by Bullet's walk, which follows the ray where the trees would be asked for its whole bounds.
constexpr float kShortRayLength = 2.0f;

// One collision configuration for every world of the process. Its constructor allocates and
// clears the pools of contact manifolds and collision algorithms (some megabytes), which a level
// load paid for each fresh world; a world gives back what it took when it goes, so the next one
// starts from empty pools. The worlds are used from one thread. Never destroyed: a world may
// outlive static destruction's order.
btDefaultCollisionConfiguration& sharedCollisionConfig() {
    static auto* config = new btDefaultCollisionConfiguration();
    return *config;
}

}  // namespace

struct PhysicsWorld::Impl {
    PhysicsSettings settings;
    btDefaultCollisionConfiguration& config = sharedCollisionConfig();
    VolumeDispatcher dispatcher{&config};
    WatchedBroadphase broadphase;
    Solver solver;
    PairFilter pairFilter;
    PairCounter pairCounter;
    ClampingWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    // The slots of kinematic and dynamic colliders, for the per-step work that static ones skip.
    mutable std::vector<uint32_t> moving;
    mutable bool movingStale = true;
    uint32_t nextSerial = 1;
    std::size_t liveCount = 0;

    // Change stamps (PhysicsWorld::changedSince): the latest, and the bounds of the colliders
    // that left the world after `goneFloor`, the latest kGoneKept of them.
    uint64_t stamp = 0;
    struct Gone {
        uint64_t stamp;
        btVector3 lo, hi;
    };
    static constexpr std::size_t kGoneKept = 64;
    std::vector<Gone> gone;
    uint64_t goneFloor = 0;
    // And every change of a collider in the world (it came, was moved, was awake in a step) after
    // `changesFloor`, the latest kChangesKept of them, newest last: the collider (by slot and
    // serial), what it was to a character then and the bounds it had until then (none when it
    // came). A collider that moved away is found by where it was, one that came by where it is.
    struct Change {
        uint64_t stamp;
        uint32_t slot, serial;
        uint32_t filterGroup;
        bool response, before;
        btVector3 lo, hi;
    };
    static constexpr std::size_t kChangesKept = 1024;
    std::vector<Change> changes = std::vector<Change>(kChangesKept);
    uint64_t changeCount = 0;
    uint64_t changesFloor = 0;

    // Notes the change of `s` (in the world) at `at`, from where it was (`before`) to where it is;
    // `fresh`: its broadphase bounds were just worked out where it is (they hold the shape).
    void noteChange(Slot& s, uint64_t at, bool before, bool fresh = false) {
        Body& b = *s.body;
        Change& c = changes[changeCount % kChangesKept];
        if (changeCount >= kChangesKept) changesFloor = c.stamp;
        ++changeCount;
        const btBroadphaseProxy* proxy = b.getBroadphaseHandle();
        c = {at, b.slot, s.serial, uint32_t(proxy->m_collisionFilterGroup), b.hasContactResponse(), before, b.keptLo, b.keptHi};
        if (fresh) {
            b.keptLo = proxy->m_aabbMin;
            b.keptHi = proxy->m_aabbMax;
        } else {
            b.getCollisionShape()->getAabb(b.getWorldTransform(), b.keptLo, b.keptHi);
        }
    }

    // The ray memo (raycast): the answers of the last few rays, each with the stamp as of which it
    // is the world's answer (see findRay, memoRay). `staticsChanged`: the stamp when a static
    // collider last came or moved.
    struct RayMemo {
        bool filled = false;
        uint32_t key[8] = {};   // the bits of the origin, direction, length and mask asked for
        uint64_t stamp = 0;     // the answer is the world's as of this stamp
        uint64_t used = 0;      // when it last answered: the least recently used one goes
        btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // the segment's bounds, padded
        bool hit = false;
        ColliderId collider;    // the collider met
        QueryHit answer;
    };
    static constexpr int kRayMemos = 4;
    mutable std::array<RayMemo, kRayMemos> rayMemos;
    mutable uint64_t rayMemoUses = 0;
    mutable uint64_t rayMemoAnswers = 0;
    uint64_t staticsChanged = 0;
    uint64_t lastStep = 0;  // the stamp the last step gave the bodies awake after it

    std::vector<Pair> overlaps;   // sorted, after the last step
    std::vector<Pair> contacts;   // sorted, after the last step
    std::vector<PhysicsEvent> events;

    // Scratch, kept to avoid allocating every step.
    std::vector<Pair> scanOverlaps;
    std::vector<ContactInfo> scanContacts;

    // The probe sphere of queries; mutable because queries are logically const.
    mutable btSphereShape probeShape{1.0f};
    mutable btCollisionObject probe;

    // The short-ray trees: the broadphase bounds of the static colliders and of the others. A
    // tree is built anew when a collider of its set came or many went, and after kRayTreeRefits
    // refits; a few that went are taken out; a collider's bounds grown (one moved) are refitted
    // in, about once a step while something moves. The broadphase counts they are up to date
    // with. Off: every ray takes Bullet's walk.
    static constexpr int kRayTreeRefits = 30;
    bool shortRays = true;
    mutable BoxTree rayTrees[2];
    mutable uint64_t rayTreeMembers[2] = {~uint64_t(0), ~uint64_t(0)};
    mutable uint64_t rayTreeComings[2] = {~uint64_t(0), ~uint64_t(0)};
    mutable uint64_t rayTreeBounds[2] = {~uint64_t(0), ~uint64_t(0)};
    mutable int rayTreeRefits[2] = {0, 0};
    mutable std::vector<BoxTree::Item> rayTreeScratch;
    mutable std::vector<const btDbvtNode*> sweepLeaves;

    explicit Impl(PhysicsSettings s) : settings(s) {
        world.setGravity(toBt(settings.gravity));
        dispatcher.setNearCallback(&VolumeDispatcher::nearCallback);
        world.getPairCache()->setOverlapFilterCallback(&pairFilter);
        world.getPairCache()->setInternalGhostPairCallback(&pairCounter);
        world.setInternalTickCallback(&Impl::preTick, this, true);
        probe.setCollisionShape(&probeShape);
        // Room for a level's usual pairs and events from the start: the lists keep their
        // capacity, and a step only allocates when it meets more than any step before it.
        roomFor(0);
        gone.reserve(kGoneKept);
    }

    // Room in the step's lists for `colliders` colliders: at least 256 pairs and events, and two
    // pairs a collider (a spider on a floor and a wall, a volume around a few bodies), so that a
    // level allocates while it grows, not when its colliders first crowd together.
    void roomFor(size_t colliders) {
        const size_t pairs = std::max<size_t>(256, 2 * colliders);
        for (auto* list : {&overlaps, &scanOverlaps, &contacts}) list->reserve(pairs);
        scanContacts.reserve(pairs);
        dispatcher.overlaps.reserve(pairs);
        events.reserve(2 * pairs);
        moving.reserve(colliders);
    }

    ~Impl() {
        for (auto& s : slots)
            if (s.live && s.inWorld) world.removeRigidBody(s.body.get());
    }

    Slot* get(ColliderId id) {
        if (!id || id.index > slots.size()) return nullptr;
        Slot& s = slots[id.index - 1];
        return s.live && s.generation == id.generation ? &s : nullptr;
    }
    const Slot* get(ColliderId id) const { return const_cast<Impl*>(this)->get(id); }

    ColliderId idOf(uint32_t slot) const { return {slot + 1, slots[slot].generation}; }

    const std::vector<uint32_t>& movingSlots() const {
        if (movingStale) {
            moving.clear();
            for (uint32_t i = 0; i < slots.size(); ++i)
                if (slots[i].live && slots[i].motion != Motion::Static) moving.push_back(i);
            movingStale = false;
        }
        return moving;
    }
    static uint32_t slotOf(const btCollisionObject* o) {
        return static_cast<const Body*>(o)->slot;
    }

    static void preTick(btDynamicsWorld* w, btScalar) {
        auto* self = static_cast<Impl*>(w->getWorldUserInfo());
        for (uint32_t i : self->movingSlots()) {
            Slot& s = self->slots[i];
            if (!s.inWorld) continue;
            s.snapLinear = s.body->getLinearVelocity();
            s.snapAngular = s.body->getAngularVelocity();
            s.snapCom = s.body->getCenterOfMassPosition();
        }
    }

    btTransform bodyTransform(const Slot& s) const {
        btQuaternion q = toBt(s.pose.rotation);
        btTransform t(q, toBt(s.pose.position));
        t.setOrigin(t.getOrigin() + quatRotate(q, s.centerOffset));
        return t;
    }

    // A collider that does not collide has no filter bits: no pair, no volume and no query meets it.
    int group(const Slot& s) const { return s.collides ? int(1u << s.layer) : 0; }
    int mask(const Slot& s) const { return s.collides ? int(settings.layerCollisions[s.layer]) : 0; }

    // Puts the body's flags, mass and activation in line with the slot.
    void configure(Slot& s) {
        Body& b = *s.body;
        movingStale = true;
        world.islands->stale = true;  // its flags may change
        b.boundsKept = b.stillKept = b.velocityPending = false;  // its velocities are set below
        // Only dynamic bodies are counted (and recounted every step); a static one stays at none.
        if (s.motion != Motion::Dynamic) b.dynamicPairs = 0;
        int flags = b.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (s.motion == Motion::Dynamic) {
            btVector3 inertia(0, 0, 0);
            s.shape->calculateLocalInertia(s.bodySettings.mass, inertia);
            b.setMassProps(s.bodySettings.mass, inertia);
            b.updateInertiaTensor();
            b.setDamping(s.bodySettings.linearDamping, s.bodySettings.angularDamping);
            // Bullet's defaults (0.8 m/s, 1 rad/s) stop a slowly rolling prop dead after 2 s.
            b.setSleepingThresholds(0.1f, 0.1f);
            b.maxAngularVelocity = s.bodySettings.maxAngularVelocity;
            if (!s.bodySettings.useGravity) b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            else b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        } else {
            b.setMassProps(0, btVector3(0, 0, 0));
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            flags |= s.motion == Motion::Static ? btCollisionObject::CF_STATIC_OBJECT
                                                : btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        b.setCollisionFlags(flags);
        applyConstraints(s);
        // Volumes and kinematic colliders never sleep: a sleeping pair is not tested,
        // and a volume's manifolds are cleared every step.
        if (s.trigger || s.motion == Motion::Kinematic)
            b.forceActivationState(DISABLE_DEACTIVATION);
        else
            b.forceActivationState(ACTIVE_TAG);
    }

    void applyConstraints(Slot& s) {
        Body& b = *s.body;
        if (s.motion != Motion::Dynamic) {
            b.setLinearFactor(btVector3(1, 1, 1));
            b.setAngularFactor(btVector3(1, 1, 1));
            return;
        }
        uint8_t c = s.bodySettings.constraints.bits;
        btVector3 lin(c & Constraints::FreezePositionX ? 0 : 1, c & Constraints::FreezePositionY ? 0 : 1,
                      c & Constraints::FreezePositionZ ? 0 : 1);
        btVector3 ang(c & Constraints::FreezeRotationX ? 0 : 1, c & Constraints::FreezeRotationY ? 0 : 1,
                      c & Constraints::FreezeRotationZ ? 0 : 1);
        b.setLinearFactor(lin);
        b.setAngularFactor(ang);
        // Factors only scale what the solver adds; the frozen part of the present
        // velocity has to go as well.
        b.setLinearVelocity(b.getLinearVelocity() * lin);
        b.setAngularVelocity(b.getAngularVelocity() * ang);
    }

    void applyGravity(Slot& s) {
        if (s.motion != Motion::Dynamic) return;
        Body& b = *s.body;
        if (s.bodySettings.useGravity) {
            b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(world.getGravity());
        } else {
            b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(btVector3(0, 0, 0));
        }
    }

    void insert(Slot& s) {
        if (s.inWorld || !s.enabled) return;
        world.addRigidBody(s.body.get(), group(s), mask(s));
        // A new proxy, with bounds of Bullet's making (without the contact margin): the step works
        // them out afresh.
        s.body->boundsKept = false;
        applyGravity(s);  // addRigidBody overwrites a body's gravity with the world's
        s.inWorld = true;
        s.body->changed = ++stamp;
        noteChange(s, stamp, false);
        if (s.motion == Motion::Static) staticsChanged = stamp;
    }

    void remove(Slot& s) {
        if (!s.inWorld) return;
        if (gone.size() == kGoneKept) {
            goneFloor = gone.front().stamp;
            gone.erase(gone.begin());
        }
        Gone g{++stamp, {}, {}};
        s.body->getCollisionShape()->getAabb(s.body->getWorldTransform(), g.lo, g.hi);
        gone.push_back(g);
        world.removeRigidBody(s.body.get());
        s.inWorld = false;
    }

    // Re-adds the collider so that Bullet rebuilds its pairs with the new settings.
    template <class F>
    void reinsert(Slot& s, F&& change) {
        bool was = s.inWorld;
        remove(s);
        change();
        configure(s);
        if (was) insert(s);
    }

    PhysicsEvent makeEvent(PhysicsEvent::Kind kind, uint32_t self, uint32_t other) const {
        PhysicsEvent e;
        e.kind = kind;
        e.self = idOf(self);
        e.other = idOf(other);
        e.selfUserData = slots[self].userData;
        e.otherUserData = slots[other].userData;
        return e;
    }

    // Reports the exits of every overlap that `slot` is part of and forgets its pairs.
    void dropPairs(uint32_t slot) {
        auto involves = [slot](const Pair& p) { return p.a == slot || p.b == slot; };
        for (const Pair& p : overlaps)
            if (involves(p)) events.push_back(makeEvent(PhysicsEvent::Kind::VolumeExited, p.a, p.b));
        std::erase_if(overlaps, involves);
        std::erase_if(contacts, involves);
    }

    Pair makePair(uint32_t a, uint32_t b) const {
        return {(uint64_t(slots[a].serial) << 32) | slots[b].serial, a, b};
    }

    // The counts from the pair cache itself, once a step: a body that turned kinematic or static
    // with pairs in the cache must not leave its partners counted high for good.
    void recountDynamicPairs() {
        for (uint32_t i : movingSlots()) slots[i].body->dynamicPairs = 0;
        btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) PairCounter::count(pairs[i].m_pProxy0, pairs[i].m_pProxy1, +1);
    }

    void scanManifolds() {
        scanOverlaps.clear();
        scanContacts.clear();
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* o0 = m->getBody0();
            const btCollisionObject* o1 = m->getBody1();
            bool t0 = !o0->hasContactResponse(), t1 = !o1->hasContactResponse();
            if (t0 || t1) {
                bool inside = false;
                for (int k = 0; k < m->getNumContacts(); ++k)
                    if (m->getContactPoint(k).getDistance() < 0) { inside = true; break; }
                // Stale points would keep a parted pair "inside" for several steps.
                m->clearManifold();
                if (!inside) continue;
                uint32_t s0 = slotOf(o0), s1 = slotOf(o1);
                if (t0) scanOverlaps.push_back(makePair(s0, s1));
                if (t1) scanOverlaps.push_back(makePair(s1, s0));
            } else if (m->getNumContacts() > 0) {
                uint32_t s0 = slotOf(o0), s1 = slotOf(o1);
                bool swap = slots[s0].serial > slots[s1].serial;
                const btManifoldPoint& pt = m->getContactPoint(0);
                ContactInfo c;
                c.pair = swap ? makePair(s1, s0) : makePair(s0, s1);
                c.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
                c.normalOnB = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
                c.order = uint32_t(scanContacts.size());
                scanContacts.push_back(c);
            }
        }
        for (auto [s0, s1] : dispatcher.overlaps) {
            if (!slots[s0].body->hasContactResponse()) scanOverlaps.push_back(makePair(s0, s1));
            if (!slots[s1].body->hasContactResponse()) scanOverlaps.push_back(makePair(s1, s0));
        }
        dispatcher.overlaps.clear();
        std::sort(scanOverlaps.begin(), scanOverlaps.end());
        scanOverlaps.erase(std::unique(scanOverlaps.begin(), scanOverlaps.end()), scanOverlaps.end());
        // Compound or mesh pairs give several manifolds: keep the first of each pair. (A plain
        // sort with the scan order as tie-break: std::stable_sort takes a buffer from the heap.)
        std::sort(scanContacts.begin(), scanContacts.end(), [](const ContactInfo& x, const ContactInfo& y) {
            return x.pair.key != y.pair.key ? x.pair.key < y.pair.key : x.order < y.order;
        });
        scanContacts.erase(std::unique(scanContacts.begin(), scanContacts.end(),
                                       [](const ContactInfo& x, const ContactInfo& y) {
                                           return x.pair == y.pair;
                                       }),
                           scanContacts.end());
    }

    void emitVolumeEvents() {
        auto p = overlaps.begin(), pe = overlaps.end();
        auto c = scanOverlaps.begin(), ce = scanOverlaps.end();
        while (p != pe || c != ce) {
            if (c == ce || (p != pe && p->key < c->key)) {
                events.push_back(makeEvent(PhysicsEvent::Kind::VolumeExited, p->a, p->b));
                ++p;
            } else if (p == pe || c->key < p->key) {
                events.push_back(makeEvent(PhysicsEvent::Kind::VolumeEntered, c->a, c->b));
                ++c;
            } else {
                events.push_back(makeEvent(PhysicsEvent::Kind::VolumeStaying, c->a, c->b));
                ++p, ++c;
            }
        }
        overlaps.swap(scanOverlaps);
    }

    // The body's velocity as a whole: a prop spinning where it rests meets the floor again and
    // again with a fast surface, but it does not strike it.
    btVector3 linearVelocity(const Slot& s) const {
        if (s.motion == Motion::Static) return {0, 0, 0};
        return s.snapLinear;
    }

    void emitContactEvents() {
        auto p = contacts.begin(), pe = contacts.end();
        for (const ContactInfo& c : scanContacts) {
            while (p != pe && p->key < c.pair.key) ++p;
            if (p != pe && p->key == c.pair.key) continue;  // touching before
            const Slot& a = slots[c.pair.a];
            const Slot& b = slots[c.pair.b];
            btVector3 va = linearVelocity(a), vb = linearVelocity(b);
            PhysicsEvent ea = makeEvent(PhysicsEvent::Kind::ContactBegan, c.pair.a, c.pair.b);
            ea.relativeVelocity = fromBt(vb - va);
            ea.point = fromBt(c.point);
            ea.normal = fromBt(c.normalOnB);
            PhysicsEvent eb = makeEvent(PhysicsEvent::Kind::ContactBegan, c.pair.b, c.pair.a);
            eb.relativeVelocity = fromBt(va - vb);
            eb.point = ea.point;
            eb.normal = -ea.normal;
            events.push_back(ea);
            events.push_back(eb);
        }
        contacts.clear();
        for (const ContactInfo& c : scanContacts) contacts.push_back(c.pair);
    }

    // The nearest collider a short ray meets, as Bullet's ray walk with raycastBy's callback
    // finds it. The trees hand out the colliders on the mask's layers whose bounds touch the
    // segment's bounds; of those, the ones whose broadphase bounds Bullet's walk would reach (its
    // own slab test on the same bounds and the same inverse direction) are filtered and tested as
    // the callback does. Bullet keeps the first of equally near hits in the order of its trees,
    // which ours do not know: when two are met at exactly the nearest fraction, or a shape other
    // than a box is reached (Bullet's own narrow phase), this returns false and the walk must
    // answer. Otherwise `hit` is the nearest collider met (null for none, also when it is the
    // group's). The group's own colliders (a probe starts inside its spider's body) are tested
    // last, and only when something else was met: nearest, they would mean none all the same.
    struct ShortRayHit {
        const btCollisionObject* object = nullptr;
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0};
    };
    bool shortRay(uint64_t group, LayerMask mask, const btVector3& from, const btVector3& to, ShortRayHit& hit) const {
        refreshRayTrees();
        // As btCollisionWorld::rayTest sets up its walk.
        btVector3 dir = to - from;
        dir.normalize();
        const btVector3 inv(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                            dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                            dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
        unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
        const btScalar lambdaMax = dir.dot(to - from);
        // The segment's bounds, padded well beyond the rounding of Bullet's slab test.
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            const float pad = 1e-3f + 1e-5f * (std::fabs(from[a]) + std::fabs(to[a]));
            lo[a] = std::min(from[a], to[a]) - pad;
            hi[a] = std::max(from[a], to[a]) + pad;
        }
        bool tie = false, general = false;
        hit = {};
        // A box met: the nearest so far, or as near as it (a tie).
        auto meet = [&](const btCollisionObject* o) {
            btScalar f;
            btVector3 n;
            if (!rayMeetsBox(*static_cast<const btBoxShape*>(o->getCollisionShape()), o->getWorldTransform(), from, to, f, n) ||
                !(f < 1))
                return;
            if (f < hit.fraction) {
                hit.object = o;
                hit.fraction = f;
                hit.normal = n;
                tie = false;
            } else if (f == hit.fraction) {
                tie = true;
            }
        };
        constexpr int kOwnKept = 4;
        const btCollisionObject* own[kOwnKept];
        int owned = 0;
        auto visit = [&](const void* payload) {
            const auto* o = static_cast<const btCollisionObject*>(payload);
            if (group != 0 && static_cast<const Body*>(o)->group == group && owned < kOwnKept) {
                own[owned++] = o;
                return;
            }
            const btDbvtVolume& v = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume;
            const btVector3 bounds[2] = {v.Mins(), v.Maxs()};
            btScalar tmin = 1;
            if (!btRayAabb2(from, inv, signs, bounds, tmin, 0, lambdaMax) || !queryAccepts(o, mask)) return;
            if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) {
                if (!startsInsideRound(o, from)) general = true;
                return;
            }
            meet(o);
        };
        rayTrees[0].query(lo, hi, mask.bits, visit);
        rayTrees[1].query(lo, hi, mask.bits, visit);
        if (general || tie) return false;
        if (!hit.object) return true;
        for (int i = 0; i < owned; ++i) {
            const btCollisionObject* o = own[i];
            const btCollisionShape* shape = o->getCollisionShape();
            // From inside its box (a probe in its spider's body) the ray does not meet it.
            if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                startsInside(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), from))
                continue;
            const btDbvtVolume& v = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume;
            const btVector3 bounds[2] = {v.Mins(), v.Maxs()};
            btScalar tmin = 1;
            if (!btRayAabb2(from, inv, signs, bounds, tmin, 0, lambdaMax) || !queryAccepts(o, mask)) continue;
            if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
            meet(o);
        }
        if (tie) return false;
        // The group's own collider nearest: nothing found (raycastBy).
        if (group != 0 && static_cast<const Body*>(hit.object)->group == group) hit.object = nullptr;
        return true;
    }

    // btCollisionWorld::convexSweepTest for a short sweep, from the short-ray trees: the colliders
    // its broadphase walk would reach (the walk's slab test on their bounds widened by the cast
    // shape's), handed to the same callback in the walk's order, so that every answer is the
    // walk's. Longer sweeps, and every sweep while the trees are off, take the walk itself.
    void sweepTest(const btConvexShape* shape, const btTransform& from, const btTransform& to,
                   btCollisionWorld::ConvexResultCallback& cb, btScalar allowedPenetration) const {
        const btVector3 unnormalized = to.getOrigin() - from.getOrigin();
        if (!shortRays || unnormalized.fuzzyZero() || unnormalized.length() > kShortRayLength) {
            world.convexSweepTest(shape, from, to, cb, allowedPenetration);
            return;
        }
        refreshRayTrees();
        // An unturned capsule (the character's) skips the boxes it certainly passes clear of: the
        // cast would report nothing for them, and what it does report for the others comes to the
        // callback in the same order.
        const btCapsuleShape* capsule =
            shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE && from.getBasis() == btMatrix3x3::getIdentity() &&
                    to.getBasis() == btMatrix3x3::getIdentity()
                ? static_cast<const btCapsuleShape*>(shape)
                : nullptr;
        // As convexSweepTest sets up its walk: the cast shape's bounds over the turn (for the
        // capsule, which does not turn, its own bounds about its centre, as Bullet reckons them), ...
        btVector3 castMin, castMax;
        if (capsule) {
            const btScalar r = capsule->getRadius();
            castMax.setValue(r, r, r);
            castMax[capsule->getUpAxis()] = r + capsule->getHalfHeight();
            castMin = -castMax;
        } else {
            btVector3 linVel, angVel;
            btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
            btTransform r;
            r.setIdentity();
            r.setRotation(from.getRotation());
            shape->calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, castMin, castMax);
        }
        // ... and the direction of its broadphase callback.
        btVector3 dir = unnormalized;
        dir.normalize();
        const btVector3 inv(dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0],
                            dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1],
                            dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2]);
        unsigned signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
        const btScalar lambdaMax = dir.dot(unnormalized);
        const btVector3& a = from.getOrigin();
        const btVector3 b = to.getOrigin();
        float lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            const float pad = 1e-3f + 1e-5f * (std::fabs(a[k]) + std::fabs(b[k]) + castMax[k] - castMin[k]);
            lo[k] = std::min(a[k], b[k]) + castMin[k] - pad;
            hi[k] = std::max(a[k], b[k]) + castMax[k] + pad;
        }
        sweepLeaves.clear();
        auto visit = [&](const void* payload) {
            const auto* o = static_cast<const btCollisionObject*>(payload);
            const btDbvtNode* leaf = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf;
            const btVector3 bounds[2] = {leaf->volume.Mins() - castMax, leaf->volume.Maxs() - castMin};
            btScalar tmin = 1;
            if (!btRayAabb2(a, inv, signs, bounds, tmin, 0, lambdaMax)) return;
            if (capsule && o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                capsuleSweepMayClearBox(unnormalized, *o) &&
                capsuleSweepClearsBox(*capsule, a, b, *static_cast<const btBoxShape*>(o->getCollisionShape()),
                                      o->getWorldTransform(), allowedPenetration))
                return;
            sweepLeaves.push_back(leaf);
        };
        rayTrees[0].query(lo, hi, visit);
        rayTrees[1].query(lo, hi, visit);
        // A few: in order by insertion.
        for (std::size_t i = 1; i < sweepLeaves.size(); ++i)
            for (std::size_t j = i; j > 0 && walkedBefore(sweepLeaves[j], sweepLeaves[j - 1]); --j)
                std::swap(sweepLeaves[j], sweepLeaves[j - 1]);
        for (const btDbvtNode* leaf : sweepLeaves) {
            if (cb.m_closestHitFraction == 0) break;  // as the walk's callback stops
            auto* o = static_cast<btCollisionObject*>(static_cast<btDbvtProxy*>(leaf->data)->m_clientObject);
            if (cb.needsCollision(o->getBroadphaseHandle()))
                btCollisionWorld::objectQuerySingle(shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), cb,
                                                    allowedPenetration);
        }
    }

    // Whether Bullet's broadphase walk reaches leaf `x` before leaf `y`: its tree of recently moved
    // proxies first, then the resting ones'; in a tree depth first, the second child first.
    static bool walkedBefore(const btDbvtNode* x, const btDbvtNode* y) {
        const bool xResting = static_cast<const btDbvtProxy*>(x->data)->stage == btDbvtBroadphase::STAGECOUNT;
        const bool yResting = static_cast<const btDbvtProxy*>(y->data)->stage == btDbvtBroadphase::STAGECOUNT;
        if (xResting != yResting) return yResting;
        auto depth = [](const btDbvtNode* n) {
            int d = 0;
            for (; n->parent; n = n->parent) ++d;
            return d;
        };
        int dx = depth(x), dy = depth(y);
        for (; dx > dy; --dx) x = x->parent;
        for (; dy > dx; --dy) y = y->parent;
        if (x == y) return false;  // the same leaf
        while (x->parent != y->parent) x = x->parent, y = y->parent;
        return x == x->parent->childs[1];
    }

    void refreshRayTrees() const {
        for (int set = 0; set < 2; ++set) {
            // Only a few went since the tree was built: they are taken out of it.
            if (rayTreeMembers[set] != broadphase.members[set] && rayTreeComings[set] == broadphase.comings[set] &&
                broadphase.members[set] - rayTreeMembers[set] <= uint64_t(WatchedBroadphase::kGoneKept)) {
                for (uint64_t k = rayTreeMembers[set] + 1; k <= broadphase.members[set]; ++k)
                    rayTrees[set].remove(broadphase.goneAt(set, k));
                rayTreeMembers[set] = broadphase.members[set];
            }
            if (rayTreeMembers[set] == broadphase.members[set]) {
                if (rayTreeBounds[set] == broadphase.bounds[set]) continue;
                if (rayTreeRefits[set] < kRayTreeRefits) {
                    rayTrees[set].refit([](const void* payload, float lo[3], float hi[3]) {
                        const auto* o = static_cast<const btCollisionObject*>(payload);
                        const btDbvtVolume& v = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume;
                        for (int a = 0; a < 3; ++a) lo[a] = v.Mins()[a], hi[a] = v.Maxs()[a];
                    });
                    ++rayTreeRefits[set];
                    rayTreeBounds[set] = broadphase.bounds[set];
                    continue;
                }
            }
            // Room for every collider the world has (twice, as the world grows), so that a set
            // that grows (a door made kinematic, a body woken) is rebuilt without allocating.
            const size_t all = size_t(world.getCollisionObjectArray().size());
            if (rayTreeScratch.capacity() < all) {
                rayTreeScratch.reserve(2 * all);
                for (BoxTree& t : rayTrees) t.reserve(2 * all);
            }
            rayTreeScratch.clear();
            auto add = [&](const btCollisionObject* o) {
                // A volume no ray meets stays out (the trigger flag only changes by re-entering
                // the world, which marks the trees stale).
                if (!settings.queriesHitTriggers && !o->hasContactResponse()) return;
                const btDbvtVolume& v = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume;
                BoxTree::Item it;
                for (int a = 0; a < 3; ++a) it.lo[a] = v.Mins()[a], it.hi[a] = v.Maxs()[a];
                it.payload = o;
                // Its layer changes only by re-entering the world.
                it.layers = 1u << slots[slotOf(o)].layer;
                rayTreeScratch.push_back(it);
            };
            if (set == 0) {
                const btCollisionObjectArray& all = world.getCollisionObjectArray();
                for (int i = 0; i < all.size(); ++i)
                    if (all[i]->isStaticObject()) add(all[i]);
            } else {
                const auto& bodies = world.nonStaticBodies();
                for (int i = 0; i < bodies.size(); ++i) add(bodies[i]);
            }
            // The static colliders' tree lives long (it is worth a careful build); the other one
            // is rebuilt about every step.
            rayTrees[set].build(std::move(rayTreeScratch), set == 0 ? BoxTree::Split::SurfaceArea : BoxTree::Split::Median);
            rayTreeMembers[set] = broadphase.members[set];
            rayTreeComings[set] = broadphase.comings[set];
            rayTreeBounds[set] = broadphase.bounds[set];
            rayTreeRefits[set] = 0;
        }
    }

    // The memo of the ray `key` (on `mask`) when it still gives the world's answer; it is then
    // brought up to the present stamp. An answer holds while no static collider came or moved, the
    // collider it met is there unchanged, and each moving collider that moved, came or had its
    // bounds refreshed since is left out by the mask or bounded clear of the segment (its shape
    // where it is now: a collider met has its bounds on the segment). Such a change elsewhere may
    // reorder the walk's trees; the answers kept come out the same in any order (memoRay).
    RayMemo* findRay(const uint32_t (&key)[8], LayerMask mask) const {
        RayMemo* m = nullptr;
        for (RayMemo& r : rayMemos)
            if (r.filled && std::memcmp(r.key, key, sizeof key) == 0) m = &r;
        if (!m) return nullptr;
        if (m->stamp != stamp) {
            const uint64_t since = m->stamp;
            auto changed = [since](const Body& b) { return b.changed > since || b.refreshed > since; };
            bool holds = staticsChanged <= since;
            if (holds && m->hit) {
                const Slot* s = get(m->collider);
                holds = s && s->inWorld && !changed(*s->body);
            }
            if (holds)
                for (uint32_t i : movingSlots()) {
                    const Slot& x = slots[i];
                    if (!x.inWorld || !changed(*x.body) || !queryAccepts(x.body.get(), mask)) continue;
                    btVector3 lo, hi;
                    x.shape->getAabb(x.body->getWorldTransform(), lo, hi);
                    if (TestAabbAgainstAabb2(lo, hi, m->lo, m->hi)) {
                        holds = false;
                        break;
                    }
                }
            if (!holds) {
                m->filled = false;
                return nullptr;
            }
            m->stamp = stamp;
        }
        m->used = ++rayMemoUses;
        return m;
    }

    // Keeps the answer of the ray `key` (from..to) for findRay: none, or `hit` met by the walk with
    // no other collider at its distance and no shape but boxes reached (whose fractions the
    // callback saw itself). Either comes out the same whatever order the walk takes; an answer
    // that Bullet's order picked among equally near hits, or where its narrow phase may have
    // passed over a hit as near as the one kept, is not kept.
    void memoRay(const uint32_t (&key)[8], const btVector3& from, const btVector3& to,
                 const std::optional<QueryHit>& hit) const {
        RayMemo* m = &rayMemos[0];
        for (RayMemo& r : rayMemos)
            if (!r.filled || (m->filled && r.used < m->used)) m = &r;
        std::memcpy(m->key, key, sizeof key);
        m->filled = true;
        m->stamp = stamp;
        m->used = ++rayMemoUses;
        for (int a = 0; a < 3; ++a) {
            // Padded well beyond the rounding of a hit found on the segment.
            const btScalar pad = 0.01f + 1e-5f * (std::fabs(from[a]) + std::fabs(to[a]));
            m->lo[a] = std::min(from[a], to[a]) - pad;
            m->hi[a] = std::max(from[a], to[a]) + pad;
        }
        m->hit = hit.has_value();
        if (hit) {
            m->answer = *hit;
            m->collider = hit->collider;
        }
    }

    bool queryAccepts(const btCollisionObject* o, LayerMask m) const {
        if (!(m.bits & uint32_t(o->getBroadphaseHandle()->m_collisionFilterGroup))) return false;
        return settings.queriesHitTriggers || o->hasContactResponse();
    }

    // Whether a sphere at `center` overlaps `other` (points at negative distance).
    bool sphereOverlaps(const btVector3& center, float radius, const btCollisionObject* other) const {
        probeShape.setUnscaledRadius(radius);
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
        struct Cb : btCollisionWorld::ContactResultCallback {
            bool hit = false;
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                if (cp.getDistance() < 0) hit = true;
                return 0;
            }
        } cb;
        const_cast<ClampingWorld&>(world).contactPairTest(&probe, const_cast<btCollisionObject*>(other), cb);
        return cb.hit;
    }
};

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) : impl_(std::make_unique<Impl>(settings)) {}
PhysicsWorld::~PhysicsWorld() = default;

const PhysicsSettings& PhysicsWorld::settings() const { return impl_->settings; }

ColliderId PhysicsWorld::create(const ColliderDesc& desc) {
    Impl& w = *impl_;
    if (desc.motion == Motion::Dynamic && desc.shape.kind == Shape::Kind::Mesh) return {};
    if (desc.motion == Motion::Dynamic && !(desc.body.mass > 0)) return {};
    auto built = buildShape(desc.shape, desc.pose.scale);
    if (!built) return {};

    uint32_t index;
    if (!w.freeSlots.empty()) {
        index = w.freeSlots.back();
        w.freeSlots.pop_back();
    } else {
        index = uint32_t(w.slots.size());
        const size_t room = w.slots.capacity();
        w.slots.emplace_back();
        if (w.slots.capacity() != room) w.roomFor(w.slots.capacity());
    }
    Slot& s = w.slots[index];
    s.live = true;
    s.serial = w.nextSerial++;
    s.shape = std::move(built->shape);
    s.mesh = std::move(built->mesh);
    s.centerOffset = built->center;
    s.shapeDesc = desc.shape;
    s.pose = desc.pose;
    s.layer = clampLayer(desc.layer);
    s.trigger = desc.trigger;
    s.enabled = desc.enabled;
    s.inWorld = false;
    s.motion = desc.motion;
    s.bodySettings = desc.body;
    s.userData = desc.userData;
    s.snapLinear = s.snapAngular = btVector3(0, 0, 0);

    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.shape.get());
    s.body = std::make_unique<Body>(info);
    s.body->slot = index;
    s.body->group = desc.group;
    s.body->setUserIndex(int(index));
    btTransform t = w.bodyTransform(s);
    s.body->setWorldTransform(t);
    s.body->setInterpolationWorldTransform(t);
    s.snapCom = t.getOrigin();
    w.configure(s);
    w.insert(s);
    ++w.liveCount;
    return w.idOf(index);
}

void PhysicsWorld::destroy(ColliderId id) {
    Impl& w = *impl_;
    Slot* s = w.get(id);
    if (!s) return;
    uint32_t index = id.index - 1;
    w.dropPairs(index);
    w.remove(*s);
    s->body.reset();
    s->shape.reset();
    s->mesh.reset();
    s->shapeDesc = {};
    s->live = false;
    w.movingStale = true;
    ++s->generation;
    w.freeSlots.push_back(index);
    --w.liveCount;
}

bool PhysicsWorld::isValid(ColliderId id) const { return impl_->get(id) != nullptr; }

void PhysicsWorld::setEnabled(ColliderId id, bool enabled) {
    Impl& w = *impl_;
    Slot* s = w.get(id);
    if (!s || s->enabled == enabled) return;
    s->enabled = enabled;
    if (enabled) {
        btTransform t = w.bodyTransform(*s);
        s->body->setWorldTransform(t);
        s->body->setInterpolationWorldTransform(t);
        w.configure(*s);
        w.insert(*s);
    } else {
        // A disabled body stays where the simulation left it.
        if (s->motion == Motion::Dynamic) s->pose = *pose(id);
        // Bullet reports nothing for a removed body; a zero mask instead would leave
        // its pairs alive for several steps.
        w.dropPairs(id.index - 1);
        w.remove(*s);
    }
}

void PhysicsWorld::setCollides(ColliderId id, bool collides) {
    Impl& w = *impl_;
    Slot* s = w.get(id);
    if (!s || s->collides == collides) return;
    if (!collides) w.dropPairs(id.index - 1);
    w.reinsert(*s, [&] { s->collides = collides; });
}

bool PhysicsWorld::collides(ColliderId id) const {
    const Slot* s = impl_->get(id);
    return s && s->collides;
}

bool PhysicsWorld::isEnabled(ColliderId id) const {
    const Slot* s = impl_->get(id);
    return s && s->enabled;
}

void PhysicsWorld::setLayer(ColliderId id, int layer) {
    Slot* s = impl_->get(id);
    if (!s || s->layer == clampLayer(layer)) return;
    impl_->reinsert(*s, [&] { s->layer = clampLayer(layer); });
}

int PhysicsWorld::layer(ColliderId id) const {
    const Slot* s = impl_->get(id);
    return s ? s->layer : -1;
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
    Slot* s = impl_->get(id);
    if (!s || s->trigger == trigger) return;
    impl_->reinsert(*s, [&] { s->trigger = trigger; });
}

bool PhysicsWorld::isTrigger(ColliderId id) const {
    const Slot* s = impl_->get(id);
    return s && s->trigger;
}

void PhysicsWorld::setMotion(ColliderId id, Motion motion) {
    Slot* s = impl_->get(id);
    if (!s || s->motion == motion) return;
    if (motion == Motion::Dynamic &&
        (s->shapeDesc.kind == Shape::Kind::Mesh || !(s->bodySettings.mass > 0)))
        return;
    impl_->reinsert(*s, [&] { s->motion = motion; });
    if (motion == Motion::Dynamic) s->body->activate(true);
}

std::optional<Motion> PhysicsWorld::motion(ColliderId id) const {
    const Slot* s = impl_->get(id);
    if (!s) return std::nullopt;
    return s->motion;
}

bool PhysicsWorld::setShape(ColliderId id, const Shape& shape) {
    Impl& w = *impl_;
    Slot* s = w.get(id);
    if (!s) return false;
    if (s->motion == Motion::Dynamic && shape.kind == Shape::Kind::Mesh) return false;
    auto built = buildShape(shape, s->pose.scale);
    if (!built) return false;
    // Keep the object where it is while the shape's centre moves.
    Pose current = *pose(id);
    w.reinsert(*s, [&] {
        s->shape = std::move(built->shape);
        s->mesh = std::move(built->mesh);
        s->centerOffset = built->center;
        s->shapeDesc = shape;
        s->pose = current;
        s->body->setCollisionShape(s->shape.get());
        btTransform t = w.bodyTransform(*s);
        s->body->setWorldTransform(t);
        s->body->setInterpolationWorldTransform(t);
    });
    return true;
}

uint64_t PhysicsWorld::userData(ColliderId id) const {
    const Slot* s = impl_->get(id);
    return s ? s->userData : 0;
}

void PhysicsWorld::setUserData(ColliderId id, uint64_t value) {
    if (Slot* s = impl_->get(id)) s->userData = value;
}

void PhysicsWorld::setPose(ColliderId id, const Pose& p) {
    Impl& w = *impl_;
    Slot* s = w.get(id);
    if (!s) return;
    if (p.scale != s->pose.scale) {
        auto built = buildShape(s->shapeDesc, p.scale);
        if (built) {
            w.reinsert(*s, [&] {
                s->shape = std::move(built->shape);
                s->mesh = std::move(built->mesh);
                s->centerOffset = built->center;
                s->body->setCollisionShape(s->shape.get());
            });
        }
    }
    s->pose = p;
    btTransform t = w.bodyTransform(*s);
    s->body->setWorldTransform(t);
    if (s->motion != Motion::Kinematic) {
        // Kinematic colliders keep the last step's transform as the interpolation
        // start, from which Bullet measures their velocity.
        s->body->setInterpolationWorldTransform(t);
    }
    if (s->motion == Motion::Dynamic) s->body->activate(true);
    if (s->inWorld) {
        w.world.updateSingleAabb(s->body.get());
        s->body->boundsSet();
    }
    s->body->changed = ++w.stamp;
    if (s->inWorld) w.noteChange(*s, w.stamp, true, s->body->boundsKept);
    if (s->motion == Motion::Static) w.staticsChanged = w.stamp;
}

std::optional<Pose> PhysicsWorld::pose(ColliderId id) const {
    const Impl& w = *impl_;
    const Slot* s = w.get(id);
    if (!s) return std::nullopt;
    if (s->motion != Motion::Dynamic) return s->pose;
    const btTransform& t = s->body->getWorldTransform();
    btQuaternion q = t.getRotation();
    Pose p;
    p.rotation = fromBt(q);
    p.position = fromBt(t.getOrigin() - quatRotate(q, s->centerOffset));
    p.scale = s->pose.scale;
    return p;
}

std::optional<std::pair<Vec3, Vec3>> PhysicsWorld::bounds(ColliderId id) const {
    const Slot* s = impl_->get(id);
    if (!s || !s->enabled) return std::nullopt;
    btVector3 lo, hi;
    s->shape->getAabb(s->body->getWorldTransform(), lo, hi);
    return std::pair{fromBt(lo), fromBt(hi)};
}

void PhysicsWorld::setBodySettings(ColliderId id, const BodySettings& body) {
    Slot* s = impl_->get(id);
    if (!s || !(body.mass > 0)) return;
    s->bodySettings = body;
    if (s->motion != Motion::Dynamic) return;
    impl_->configure(*s);
    impl_->applyGravity(*s);
    s->body->activate(true);
}

std::optional<BodySettings> PhysicsWorld::bodySettings(ColliderId id) const {
    const Slot* s = impl_->get(id);
    if (!s) return std::nullopt;
    return s->bodySettings;
}

void PhysicsWorld::setMass(ColliderId id, float mass) {
    if (auto b = bodySettings(id)) {
        b->mass = mass;
        setBodySettings(id, *b);
    }
}

void PhysicsWorld::setUseGravity(ColliderId id, bool useGravity) {
    if (auto b = bodySettings(id)) {
        b->useGravity = useGravity;
        setBodySettings(id, *b);
    }
}

void PhysicsWorld::setMaxAngularVelocity(ColliderId id, float radiansPerSecond) {
    if (auto b = bodySettings(id)) {
        b->maxAngularVelocity = std::max(0.0f, radiansPerSecond);
        setBodySettings(id, *b);
    }
}

void PhysicsWorld::setConstraints(ColliderId id, Constraints constraints) {
    if (auto b = bodySettings(id)) {
        b->constraints = constraints;
        setBodySettings(id, *b);
    }
}

void PhysicsWorld::setVelocity(ColliderId id, Vec3 velocity) {
    Slot* s = impl_->get(id);
    if (!s || s->motion != Motion::Dynamic) return;
    s->body->setLinearVelocity(toBt(velocity) * s->body->getLinearFactor());
    s->body->activate(true);
}

void PhysicsWorld::setAngularVelocity(ColliderId id, Vec3 w) {
    Slot* s = impl_->get(id);
    if (!s || s->motion != Motion::Dynamic) return;
    s->body->setAngularVelocity(toBt(w) * s->body->getAngularFactor());
    s->body->activate(true);
}

Vec3 PhysicsWorld::velocity(ColliderId id) const {
    const Slot* s = impl_->get(id);
    if (!s || s->motion == Motion::Static) return {};
    s->body->settleVelocity();
    return fromBt(s->body->getLinearVelocity());
}

Vec3 PhysicsWorld::angularVelocity(ColliderId id) const {
    const Slot* s = impl_->get(id);
    if (!s || s->motion == Motion::Static) return {};
    s->body->settleVelocity();
    return fromBt(s->body->getAngularVelocity());
}

void PhysicsWorld::addForce(ColliderId id, Vec3 force, ForceSpace space) {
    Slot* s = impl_->get(id);
    if (!s || s->motion != Motion::Dynamic) return;
    btVector3 f = toBt(force);
    if (space == ForceSpace::Self) f = s->body->getWorldTransform().getBasis() * f;
    s->body->applyCentralForce(f);
    s->body->activate(true);
}

void PhysicsWorld::addTorque(ColliderId id, Vec3 torque, ForceSpace space) {
    Slot* s = impl_->get(id);
    if (!s || s->motion != Motion::Dynamic) return;
    btVector3 t = toBt(torque);
    // Bullet's torques are world-space.
    if (space == ForceSpace::Self) t = s->body->getWorldTransform().getBasis() * t;
    s->body->applyTorque(t);
    s->body->activate(true);
}

bool PhysicsWorld::isSleeping(ColliderId id) const {
    const Slot* s = impl_->get(id);
    return s && s->motion == Motion::Dynamic && s->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::step() {
    Impl& w = *impl_;
    w.dispatcher.beginStep(w.stamp);
    // The bodies still awake have moved (or may have): one stamp for the step.
    const uint64_t moved = w.stamp + 1;
    // One internal step of exactly kFixedStep; no interpolation, no catch-up steps.
    w.world.stepSimulation(kFixedStep, 0, kFixedStep);
    for (uint32_t i : w.movingSlots())
        if (Slot& s = w.slots[i]; s.inWorld && s.motion == Motion::Dynamic) {
            if (s.body->isActive()) {
                s.body->changed = moved;
                w.noteChange(s, moved, true);
            }
            // Awake after the last step and put to sleep in this one before it moved: its bounds
            // were refreshed as the step began (rays may meet it where they did not).
            else if (s.body->changed == w.lastStep) s.body->refreshed = moved;
        }
    w.lastStep = moved;
    w.stamp = std::max(w.stamp, moved);
    w.recountDynamicPairs();
    w.scanManifolds();
    w.emitVolumeEvents();
    w.emitContactEvents();
}

std::vector<PhysicsEvent> PhysicsWorld::takeEvents() {
    std::vector<PhysicsEvent> out;
    out.swap(impl_->events);
    return out;
}

void PhysicsWorld::takeEvents(std::vector<PhysicsEvent>& out) {
    // Copied, not traded, so that the world's list keeps the room it was given.
    std::vector<PhysicsEvent>& events = impl_->events;
    if (out.capacity() < events.size()) out.reserve(events.capacity());
    out.assign(events.begin(), events.end());
    events.clear();
}

PhysicsWorld::VolumePairCounts PhysicsWorld::lastStepVolumePairs() const { return impl_->dispatcher.counts; }

void PhysicsWorld::setVolumeAnswersKept(bool on) { impl_->dispatcher.keep = on; }

size_t PhysicsWorld::eventRoom() const { return impl_->events.capacity(); }

std::vector<ColliderId> PhysicsWorld::overlaps(ColliderId volume) const {
    const Impl& w = *impl_;
    std::vector<ColliderId> out;
    if (!w.get(volume)) return out;
    uint32_t slot = volume.index - 1;
    for (const Pair& p : w.overlaps)
        if (p.a == slot) out.push_back(w.idOf(p.b));
    return out;
}

std::optional<QueryHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                              LayerMask mask) const {
    return raycastBy(0, origin, direction, maxDistance, mask);
}

std::optional<QueryHit> PhysicsWorld::raycastBy(uint64_t group, Vec3 origin, Vec3 direction, float maxDistance,
                                                LayerMask mask) const {
    const Impl& w = *impl_;
    Vec3 dir = direction.normalized();
    if (dir == Vec3{} || !(maxDistance >= 0)) return std::nullopt;
    float len = std::min(maxDistance, kMaxQueryDistance);
    btVector3 from = toBt(origin), to = toBt(origin + dir * len);
    // Rays cast by no one are kept in the memo while the index is on: the same ray again in a world
    // that changed nothing near it (the player looking at the same spot) is answered from there.
    const bool memo = w.shortRays && group == 0;
    uint32_t key[8];
    if (memo) {
        std::memcpy(key, &origin, sizeof(Vec3));
        std::memcpy(key + 3, &direction, sizeof(Vec3));
        std::memcpy(key + 6, &maxDistance, sizeof(float));
        key[7] = mask.bits;
        if (const Impl::RayMemo* m = w.findRay(key, mask)) {
            ++w.rayMemoAnswers;
            if (!m->hit) return std::nullopt;
            QueryHit hit = m->answer;
            hit.userData = w.slots[hit.collider.index - 1].userData;
            return hit;
        }
    }
    auto answer = [&](const btCollisionObject* o, btScalar fraction, const btVector3& point, const btVector3& normal) {
        uint32_t slot = Impl::slotOf(o);
        QueryHit hit;
        hit.collider = w.idOf(slot);
        hit.userData = w.slots[slot].userData;
        hit.point = fromBt(point);
        hit.normal = fromBt(normal.normalized());
        hit.distance = fraction * len;
        return hit;
    };
    if (w.shortRays && len <= kShortRayLength) {
        Impl::ShortRayHit near;
        if (w.shortRay(group, mask, from, to, near)) {
            // The trees answered: boxes only, no tie.
            if (!near.object) {
                if (memo) w.memoRay(key, from, to, std::nullopt);
                return std::nullopt;
            }
            btVector3 point;
            point.setInterpolate3(from, to, near.fraction);
            const QueryHit hit = answer(near.object, near.fraction, point, near.normal);
            if (memo) w.memoRay(key, from, to, hit);
            return hit;
        }
    }

    // The caster's own colliders are set aside at the broadphase (a few; past that, the ray is
    // cast again the plain way).
    static constexpr int kOwnMax = 8;
    struct Cb : btCollisionWorld::ClosestRayResultCallback {
        const Impl* w;
        LayerMask mask;
        uint64_t group;
        mutable const btCollisionObject* own[kOwnMax] = {};
        mutable int owned = 0;
        mutable bool overflow = false;
        // For the memo: a shape other than a box was handed to Bullet's narrow phase (which
        // passes over a hit as near as the nearest so far without a word), or a box met at
        // exactly the nearest distance so far.
        mutable bool general = false, tie = false;
        Cb(const btVector3& a, const btVector3& b, const Impl* w_, LayerMask m, uint64_t g)
            : ClosestRayResultCallback(a, b), w(w_), mask(m), group(g) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // One-way test on our layers; Bullet's two-way default would need the
            // collider's mask to contain the callback's group.
            if (!w->queryAccepts(o, mask)) return false;
            if (group != 0 && static_cast<const Body*>(o)->group == group) {
                if (owned < kOwnMax) own[owned++] = o;
                else overflow = true;
                return false;
            }
            // Boxes (most of a level) are tested here, exactly; Bullet would cast a general convex.
            if (o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                btScalar f;
                btVector3 n;
                if (!rayMeetsBox(*static_cast<const btBoxShape*>(o->getCollisionShape()), o->getWorldTransform(),
                                 m_rayFromWorld, m_rayToWorld, f, n))
                    return false;
                if (f < m_closestHitFraction) {
                    auto* self = const_cast<Cb*>(this);
                    self->m_closestHitFraction = f;
                    self->m_collisionObject = o;
                    self->m_hitNormalWorld = n;
                    self->m_hitPointWorld.setInterpolate3(m_rayFromWorld, m_rayToWorld, f);
                    tie = false;
                } else if (f == m_closestHitFraction) {
                    tie = true;
                }
                return false;
            }
            // Not with the index off: the reference takes Bullet's narrow phase.
            if (w->shortRays && startsInsideRound(o, m_rayFromWorld)) return false;
            general = true;
            return true;
        }
    } cb(from, to, &w, mask, group);
    cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
    w.world.rayTest(from, to, cb);
    if (cb.overflow) {
        Cb plain(from, to, &w, mask, 0);
        plain.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
        w.world.rayTest(from, to, plain);
        if (!plain.hasHit() || !plain.m_collisionObject) return std::nullopt;
        if (static_cast<const Body*>(plain.m_collisionObject)->group == group) return std::nullopt;
        cb.m_collisionObject = plain.m_collisionObject;
        cb.m_closestHitFraction = plain.m_closestHitFraction;
        cb.m_hitPointWorld = plain.m_hitPointWorld;
        cb.m_hitNormalWorld = plain.m_hitNormalWorld;
    }
    if (!cb.hasHit() || !cb.m_collisionObject) {
        // Nothing met: every collider reached was tested against the whole segment, in any order.
        if (memo) w.memoRay(key, from, to, std::nullopt);
        return std::nullopt;
    }
    if (memo && !cb.general && !cb.tie) {
        const QueryHit hit = answer(cb.m_collisionObject, cb.m_closestHitFraction, cb.m_hitPointWorld, cb.m_hitNormalWorld);
        w.memoRay(key, from, to, hit);
        return hit;
    }
    // Something else was met: an own collider nearer than it means no hit.
    if (!cb.overflow)
        for (int i = 0; i < cb.owned; ++i) {
            const btCollisionObject* o = cb.own[i];
            // A ray from inside a convex shape does not meet it: a probe inside its own body's box
            // or sphere needs no test.
            const btVector3 local = o->getWorldTransform().invXform(from);
            const btCollisionShape* shape = o->getCollisionShape();
            if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
                btScalar f;
                btVector3 n;
                if (rayMeetsBox(*static_cast<const btBoxShape*>(shape), o->getWorldTransform(), from, to, f, n) &&
                    f < cb.m_closestHitFraction)
                    return std::nullopt;
                continue;
            } else if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
                if (local.length() < static_cast<const btSphereShape*>(shape)->getRadius()) continue;
            }
            btCollisionWorld::ClosestRayResultCallback mine(from, to);
            mine.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
            btTransform tFrom(btQuaternion::getIdentity(), from), tTo(btQuaternion::getIdentity(), to);
            btCollisionWorld::rayTestSingle(tFrom, tTo, const_cast<btCollisionObject*>(o), o->getCollisionShape(),
                                            o->getWorldTransform(), mine);
            if (mine.hasHit() && mine.m_closestHitFraction < cb.m_closestHitFraction) return std::nullopt;
        }
    return answer(cb.m_collisionObject, cb.m_closestHitFraction, cb.m_hitPointWorld, cb.m_hitNormalWorld);
}

void PhysicsWorld::setShortRayIndex(bool on) { impl_->shortRays = on; }

void PhysicsWorld::setStepShortcuts(bool on) {
    impl_->world.plain = !on;
    impl_->broadphase.plain = !on;
}

uint64_t PhysicsWorld::broadphaseDigest() const {
    const Impl& w = *impl_;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    auto mixInt = [&](int64_t v) { mix(&v, sizeof v); };
    auto mixVec = [&](const btVector3& v) { mix(v.m_floats, 3 * sizeof(btScalar)); };
    auto slotOf = [](const btBroadphaseProxy* p) { return int64_t(Impl::slotOf(static_cast<const btCollisionObject*>(p->m_clientObject))); };
    const btDbvtBroadphase& bp = w.broadphase;
    // Depth first, the first child first: the tree's shape, its nodes' bounds, its leaves' colliders.
    std::vector<const btDbvtNode*> stack;
    for (const btDbvt& tree : bp.m_sets) {
        mixInt(tree.m_leaves);
        stack.assign(tree.m_root ? 1 : 0, tree.m_root);
        while (!stack.empty()) {
            const btDbvtNode* n = stack.back();
            stack.pop_back();
            mixVec(n->volume.Mins());
            mixVec(n->volume.Maxs());
            if (n->isleaf()) {
                mixInt(slotOf(static_cast<const btBroadphaseProxy*>(n->data)));
            } else {
                mixInt(-1);
                stack.push_back(n->childs[1]);
                stack.push_back(n->childs[0]);
            }
        }
    }
    for (const btDbvtProxy* list : bp.m_stageRoots) {
        for (const btDbvtProxy* p = list; p; p = p->links[1]) {
            mixInt(slotOf(p));
            mixVec(p->m_aabbMin);
            mixVec(p->m_aabbMax);
        }
        mixInt(-2);
    }
    for (int64_t v : {int64_t(bp.m_stageCurrent), int64_t(bp.m_updates_call), int64_t(bp.m_updates_done),
                      int64_t(bp.m_newpairs), int64_t(bp.m_cid), int64_t(bp.m_pid), int64_t(bp.m_fixedleft),
                      int64_t(bp.m_needcleanup)})
        mixInt(v);
    const btBroadphasePairArray& pairs = const_cast<btDbvtBroadphase&>(bp).getOverlappingPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        mixInt(slotOf(pairs[i].m_pProxy0));
        mixInt(slotOf(pairs[i].m_pProxy1));
    }
    return h;
}

uint64_t PhysicsWorld::rayMemoAnswers() const { return impl_->rayMemoAnswers; }

std::optional<QueryHit> PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 direction,
                                                 float maxDistance, LayerMask mask) const {
    const Impl& w = *impl_;
    Vec3 dir = direction.normalized();
    if (dir == Vec3{} || !(radius > 0) || !(maxDistance >= 0)) return std::nullopt;
    float len = std::min(maxDistance, kMaxQueryDistance);
    btVector3 from = toBt(origin), to = toBt(origin + dir * len);
    btTransform tFrom(btQuaternion::getIdentity(), from), tTo(btQuaternion::getIdentity(), to);

    // Bullet meets a collider that the sphere overlaps at the start at fraction 0 when
    // the motion goes into it. Hits that close to the start are set aside during the
    // one sweep and checked against the start sphere afterwards; the nearest of them
    // that does not really overlap wins, else the nearest hit beyond them.
    struct Hit {
        const btCollisionObject* object = nullptr;
        btScalar fraction = 1;
        btVector3 point{0, 0, 0}, normal{0, 0, 0};
    };
    struct Cb : btCollisionWorld::ConvexResultCallback {
        const Impl* w;
        LayerMask mask;
        btScalar earlyFraction;
        Hit best;
        std::vector<Hit> early;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return w->queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
            Hit h{r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal,
                  normalInWorld ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal};
            if (h.fraction <= earlyFraction) {
                early.push_back(h);
                return m_closestHitFraction;  // keeps farther candidates in play
            }
            if (h.fraction < m_closestHitFraction) {
                m_closestHitFraction = h.fraction;
                best = h;
            }
            return m_closestHitFraction;
        }
    } cb;
    cb.w = &w;
    cb.mask = mask;
    cb.earlyFraction = len > 0 ? kStartOverlapProbe / len : 1;

    btSphereShape sphere(radius);
    w.sweepTest(&sphere, tFrom, tTo, cb, 0);
    const Hit* chosen = cb.best.object ? &cb.best : nullptr;
    if (!cb.early.empty()) {
        std::stable_sort(cb.early.begin(), cb.early.end(),
                         [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
        const btCollisionObject* checked = nullptr;
        bool overlapped = false;
        for (const Hit& h : cb.early) {
            // A mesh reports one hit per triangle: check each object once.
            if (h.object != checked) {
                checked = h.object;
                overlapped = w.sphereOverlaps(from, radius, h.object);
            }
            if (!overlapped) {
                chosen = &h;
                break;
            }
        }
    }
    if (!chosen) return std::nullopt;
    uint32_t slot = Impl::slotOf(chosen->object);
    QueryHit hit;
    hit.collider = w.idOf(slot);
    hit.userData = w.slots[slot].userData;
    hit.point = fromBt(chosen->point);
    hit.normal = fromBt(chosen->normal.normalized());
    hit.distance = chosen->fraction * len;
    return hit;
}

std::vector<ColliderId> PhysicsWorld::overlapSphere(Vec3 center, float radius, LayerMask mask) const {
    const Impl& w = *impl_;
    std::vector<ColliderId> out;
    if (!(radius > 0)) return out;
    w.probeShape.setUnscaledRadius(radius);
    w.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    struct Cb : btCollisionWorld::ContactResultCallback {
        const Impl* w;
        LayerMask mask;
        std::vector<uint32_t> slots;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return w->queryAccepts(static_cast<const btCollisionObject*>(proxy->m_clientObject), mask);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            if (cp.getDistance() >= 0) return 0;
            const btCollisionObject* other =
                a->getCollisionObject() == &w->probe ? b->getCollisionObject() : a->getCollisionObject();
            slots.push_back(Impl::slotOf(other));
            return 0;
        }
    } cb;
    cb.w = &w;
    cb.mask = mask;
    const_cast<ClampingWorld&>(w.world).contactTest(&w.probe, cb);
    std::sort(cb.slots.begin(), cb.slots.end(),
              [&](uint32_t x, uint32_t y) { return w.slots[x].serial < w.slots[y].serial; });
    cb.slots.erase(std::unique(cb.slots.begin(), cb.slots.end()), cb.slots.end());
    for (uint32_t s : cb.slots) out.push_back(w.idOf(s));
    return out;
}

std::size_t PhysicsWorld::colliderCount() const { return impl_->liveCount; }

// --- The walking capsule ----------------------------------------------------------------
//
// Sweep and slide: every motion is a convex sweep of the capsule that stops a skin short of what
// it meets, and what is left of the motion is turned along the surface met (at most four times).
// The capsule is kept a skin above the ground, so walking on level ground meets nothing. Walls
// are the surfaces steeper than the slope limit: for a motion across the ground they are treated
// as upright, so that the capsule never climbs them.

namespace {

constexpr float kSkin = 0.01f;      // m kept between the capsule and what it touches
constexpr int kSlides = 4;
constexpr int kRecoveries = 4;

struct CharacterHit {
    const btCollisionObject* object = nullptr;
    btScalar fraction = 1;
    btVector3 point{0, 0, 0}, normal{0, 1, 0};
};

bool characterMeets(const btCollisionObject* o, const btCollisionObject* self, uint64_t group, LayerMask mask) {
    if (o == self || !o->hasContactResponse()) return false;
    if (group != 0 && static_cast<const Body*>(o)->group == group) return false;
    return (mask.bits & uint32_t(o->getBroadphaseHandle()->m_collisionFilterGroup)) != 0;
}

struct CharacterSweepCb : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self = nullptr;
    uint64_t group = 0;
    LayerMask mask;
    btVector3 dir{0, 0, 0};
    CharacterHit hit;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return characterMeets(static_cast<const btCollisionObject*>(proxy->m_clientObject), self, group, mask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A surface the motion runs along or away from does not stop it (touching it at the start).
        if (n.dot(dir) > -1e-4f) return m_closestHitFraction;
        if (r.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            hit = {r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, n};
        }
        return m_closestHitFraction;
    }
};

struct CharacterRecoverCb : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    const btCollisionObject* self = nullptr;
    uint64_t group = 0;
    LayerMask mask;
    btScalar depth = 0;              // deepest penetration (negative distance)
    btVector3 normal{0, 0, 0};       // out of it, towards the capsule
    // The capsule, unturned at `centre`: a box it certainly stands clear of has no point inside
    // it, and is passed over before Bullet's contact test.
    const btCapsuleShape* capsule = nullptr;
    btVector3 centre{0, 0, 0};
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!characterMeets(o, self, group, mask)) return false;
        return !(o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
                 capsuleSweepClearsBox(*capsule, centre, centre, *static_cast<const btBoxShape*>(o->getCollisionShape()),
                                       o->getWorldTransform()));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        btScalar d = cp.getDistance();
        if (d < depth) {
            depth = d;
            normal = a->getCollisionObject() == probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

// One character move's queries, on a capsule centred `lift` above the feet.
struct Walker {
    const btCollisionWorld& world;
    // The world's convexSweepTest (PhysicsWorld::Impl::sweepTest, through `queries`).
    const void* queries;
    void (*sweepTest)(const void* queries, const btConvexShape*, const btTransform&, const btTransform&,
                      btCollisionWorld::ConvexResultCallback&);
    btCapsuleShape capsule;
    btCollisionObject& probe;
    const btCollisionObject* self;
    uint64_t group;
    LayerMask mask;
    float lift;           // feet to capsule centre
    float walkable;       // cos of the slope limit
    float stepHeight;

    CharacterHit sweep(const btVector3& from, const btVector3& delta) const {
        CharacterSweepCb cb;
        cb.self = self;
        cb.group = group;
        cb.mask = mask;
        cb.dir = delta;
        if (delta.length2() < 1e-12f) return cb.hit;
        btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + delta);
        sweepTest(queries, &capsule, a, b, cb);
        return cb.hit;
    }

    // Pushes the capsule out of what it starts inside (a door that shut on it, a landing that sank).
    btVector3 recover(btVector3 c) const {
        for (int pass = 0; pass < kRecoveries; ++pass) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
            CharacterRecoverCb cb;
            cb.capsule = &capsule;
            cb.centre = c;
            cb.probe = &probe;
            cb.self = self;
            cb.group = group;
            cb.mask = mask;
            const_cast<btCollisionWorld&>(world).contactTest(&probe, cb);
            if (cb.depth > -1e-4f || cb.normal.length2() < 1e-8f) break;
            c += cb.normal.normalized() * (-cb.depth + kSkin * 0.5f);
        }
        return c;
    }

    bool isWalkable(const btVector3& n) const { return n.y() >= walkable; }

    // Whether ground met at `hit` is walkable. The round bottom meets a ledge's edge with a tilted
    // normal: short rays just beside the contact point, beyond it and towards the capsule's axis
    // (the edge may be the near or the far one), read the surface itself.
    bool groundAt(const CharacterHit& hit, const btVector3& centre, btVector3* normal) const {
        *normal = hit.normal;
        if (isWalkable(hit.normal)) return true;
        btVector3 out = hit.point - centre;
        out.setY(0);
        if (out.length2() > 1e-8f) out.normalize();
        for (float side : {0.02f, -0.02f}) {
            btVector3 from = hit.point + out * side + btVector3(0, 0.05f, 0), to = from - btVector3(0, 0.1f, 0);
            struct Cb : btCollisionWorld::ClosestRayResultCallback {
                const Walker* w;
                Cb(const btVector3& a, const btVector3& b, const Walker* w_) : ClosestRayResultCallback(a, b), w(w_) {}
                bool needsCollision(btBroadphaseProxy* proxy) const override {
                    return characterMeets(static_cast<const btCollisionObject*>(proxy->m_clientObject), w->self,
                                          w->group, w->mask);
                }
            } cb(from, to, this);
            cb.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
            world.rayTest(from, to, cb);
            if (cb.hasHit() && isWalkable(cb.m_hitNormalWorld.normalized())) {
                *normal = cb.m_hitNormalWorld.normalized();
                return true;
            }
        }
        return false;
    }

    // Moves the capsule by `move`, sliding along what it meets. `across` is a motion across the
    // ground: steep surfaces count as upright walls. Returns the first hit (if any) in `first`.
    btVector3 slide(btVector3 c, const btVector3& move, bool across, CharacterHit* first) const {
        btVector3 left = move;
        btVector3 plane(0, 0, 0);
        bool havePlane = false;
        for (int i = 0; i < kSlides && left.length2() > 1e-10f; ++i) {
            CharacterHit h = sweep(c, left);
            if (!h.object) {
                c += left;
                break;
            }
            btScalar len = left.length();
            btVector3 dir = left / len;
            btScalar travel = std::max<btScalar>(0, h.fraction * len - kSkin);
            c += dir * travel;
            if (first && !first->object) *first = h;
            btVector3 n = h.normal;
            if (across && !isWalkable(n)) {
                n.setY(0);
                if (n.length2() < 1e-8f) break;
            }
            n.normalize();
            // What is left is the motion minus the distance really travelled, turned along the
            // surface; in a crease between two surfaces, along their line.
            left = dir * (len - travel);
            btVector3 along = left - n * left.dot(n);
            if (havePlane && along.dot(plane) < 0) {
                btVector3 crease = plane.cross(n);
                along = crease.length2() > 1e-8f ? crease * (left.dot(crease) / crease.length2()) : btVector3(0, 0, 0);
            }
            if (along.dot(move) <= 0) break;  // never back against the motion asked
            left = along;
            plane = n;
            havePlane = true;
        }
        return c;
    }
};

btVector3 flat(btVector3 v) { return {v.x(), 0, v.z()}; }

}  // namespace

uint64_t PhysicsWorld::changeStamp() const { return impl_->stamp; }

bool PhysicsWorld::changedSince(uint64_t stamp, Vec3 lo, Vec3 hi, ColliderId self, LayerMask mask) const {
    const Impl& w = *impl_;
    if (stamp >= w.stamp) return false;
    if (stamp < w.goneFloor || stamp < w.changesFloor) return true;
    const btVector3 a = toBt(lo), b = toBt(hi);
    for (const Impl::Gone& g : w.gone)
        if (g.stamp > stamp && TestAabbAgainstAabb2(a, b, g.lo, g.hi)) return true;
    const Slot* me = w.get(self);
    const btCollisionObject* selfBody = me ? me->body.get() : nullptr;
    const uint64_t group = me ? me->body->group : 0;
    // The changes since the stamp, newest first: each collider where it was before (as it was
    // then) and where it is now (as it is now).
    for (uint64_t k = w.changeCount; k > 0; --k) {
        const Impl::Change& c = w.changes[(k - 1) % Impl::kChangesKept];
        if (c.stamp <= stamp) break;
        const Slot& s = w.slots[c.slot];
        const bool same = s.live && s.serial == c.serial;
        if (same && (s.body.get() == selfBody || (group != 0 && s.body->group == group))) continue;
        if (c.before && c.response && (mask.bits & c.filterGroup) != 0 && TestAabbAgainstAabb2(a, b, c.lo, c.hi))
            return true;
        if (same && s.inWorld && characterMeets(s.body.get(), selfBody, group, mask) &&
            TestAabbAgainstAabb2(a, b, s.body->keptLo, s.body->keptHi))
            return true;
    }
    return false;
}

CharacterMove PhysicsWorld::moveCharacter(const CharacterShape& shape, Vec3 feet, Vec3 motion, bool snap,
                                          ColliderId self, LayerMask mask) const {
    const Impl& w = *impl_;
    CharacterMove out;
    out.feet = feet;
    float radius = std::max(shape.radius, 0.01f);
    float height = std::max(shape.height - kSkin, 2 * radius);
    float stepHeight = std::clamp(shape.stepHeight, 0.0f, height - radius);
    const Slot* me = w.get(self);
    Walker wk{w.world,
              &w,
              [](const void* impl, const btConvexShape* shape, const btTransform& a, const btTransform& b,
                 btCollisionWorld::ConvexResultCallback& cb) { static_cast<const Impl*>(impl)->sweepTest(shape, a, b, cb, 0); },
              btCapsuleShape(radius, height - 2 * radius),
              w.probe,
              me ? me->body.get() : nullptr,
              me ? me->body->group : 0,
              mask,
              kSkin + height * 0.5f,
              std::cos(std::clamp(shape.slopeLimit, 0.0f, 89.0f) * kDegToRad),
              stepHeight};
    btCollisionShape* probeShape = w.probe.getCollisionShape();
    w.probe.setCollisionShape(&wk.capsule);

    btVector3 start = toBt(feet) + btVector3(0, wk.lift, 0);
    btVector3 c = wk.recover(start);

    // Across the ground.
    btVector3 across = flat(toBt(motion));
    btScalar wanted = across.length();
    CharacterHit block;
    btVector3 from = c;
    c = wk.slide(c, across, true, &block);
    btScalar travelled = flat(c - from).length();
    if (snap && block.object && travelled < wanted - 1e-4f && stepHeight > 0) {
        // A ledge: up by the step height, across, and down onto it. Kept only when it got farther
        // and stands on walkable ground no higher than a step above the feet.
        btScalar lift = stepHeight + kSkin;  // a ledge of just the step height is cleared by a skin
        CharacterHit up = wk.sweep(from, btVector3(0, lift, 0));
        btVector3 raised = from + btVector3(0, up.object ? std::max<btScalar>(0, up.fraction * lift - kSkin) : lift, 0);
        btVector3 moved = wk.slide(raised, across, true, nullptr);
        btScalar rise = raised.y() - from.y();
        CharacterHit down = wk.sweep(moved, btVector3(0, -(rise + stepHeight), 0));
        btVector3 n;
        if (down.object && flat(moved - from).length() > travelled + 1e-4f && wk.groundAt(down, moved, &n) &&
            down.point.y() <= from.y() - wk.lift + kSkin + stepHeight + 1e-3f) {
            btScalar drop = std::max<btScalar>(0, down.fraction * (rise + stepHeight) - kSkin);
            c = moved - btVector3(0, drop, 0);
            travelled = flat(c - from).length();
            if (travelled >= wanted - 1e-4f) block = {};
        }
    }

    // Up or down: falling, landing, keeping to the ground.
    btScalar dy = motion.y;
    btScalar reach = dy < 0 ? -dy : 0;
    if (snap && dy <= 0) reach += stepHeight;
    if (dy > 0) {
        c = wk.slide(c, btVector3(0, dy, 0), false, nullptr);
    } else if (reach > 0) {
        // The capsule floats a skin above the ground: ground a skin farther down is still met.
        btScalar len = reach + kSkin;
        CharacterHit down = wk.sweep(c, btVector3(0, -len, 0));
        btVector3 n;
        if (down.object && wk.groundAt(down, c, &n)) {
            c.setY(c.y() - std::clamp<btScalar>(down.fraction * len - kSkin, 0, reach));
            out.grounded = true;
            out.groundNormal = fromBt(n);
            out.groundPoint = fromBt(down.point);
        } else if (down.object) {
            // Too steep to stand on: slide down it by the fall alone.
            c = wk.slide(c, btVector3(0, dy, 0), false, nullptr);
        } else {
            c.setY(c.y() + dy);
        }
    }
    w.probe.setCollisionShape(probeShape);

    out.feet = fromBt(c - btVector3(0, wk.lift, 0));
    out.travelled = float(travelled);
    if (block.object && travelled < wanted - 1e-4f) {
        uint32_t slot = Impl::slotOf(block.object);
        out.blocker = w.idOf(slot);
        out.blockerUserData = w.slots[slot].userData;
        out.blockPoint = fromBt(block.point);
        out.blockNormal = fromBt(block.normal.normalized());
    }
    return out;
}

}  // namespace gloam
