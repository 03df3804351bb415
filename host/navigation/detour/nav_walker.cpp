// NavWalker on dtPathCorridor and moveAlongSurface. The crowd module does not fit
// (paths appear one update late, it never quite arrives, it has no stopping
// distance and halts slowly), so the walker does its own stepping.

#include <gloam/nav_walker.h>

#include "detour_mesh.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace gloam {

namespace {

constexpr int kStepCorners = 8;
constexpr int kMaxCorners = NavMesh::Impl::kMaxPathPolys + 2;
// The corridor drops corners closer than this; the walker treats it as "there".
constexpr float kArriveEpsilon = 0.01f;

float horizontalLength(Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The mesh's last few answers to where a point lies on it, kept while the mesh is unchanged and
// handed back only for the same point, bit for bit: an idle chaser is placed where it stands and
// asks for the player every frame.
template <int N>
class SnapMemo {
public:
    template <class Ask>
    NavMesh::Impl::Snap get(const NavMesh::Impl& m, Vec3 p, Ask ask) {
        const Bits bits{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y),
                        std::bit_cast<std::uint32_t>(p.z)};
        for (const Entry& e : entries_)
            if (e.known && e.changes == m.changes && e.bits == bits) return e.answer;
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % N;
        e = {true, m.changes, bits, ask()};
        return e.answer;
    }

private:
    using Bits = std::array<std::uint32_t, 3>;
    struct Entry {
        bool known = false;
        std::uint32_t changes = 0;  // the mesh's count when it answered
        Bits bits{};
        NavMesh::Impl::Snap answer;
    };
    Entry entries_[N];
    int next_ = 0;
};

}  // namespace

// Asked for first by a step (the start and two corners): often all it needs.
int g_walkerFirstCorners = 3;
bool g_walkerKeepsMoveHeight = true;

struct NavWalker::Impl final : NavPlanHolder {
    std::shared_ptr<const NavMesh> mesh;
    dtPathCorridor corridor;
    bool enabled = true;
    bool onMesh = false;
    bool hasPath = false;
    bool halted = false;
    NavPathStatus status = NavPathStatus::Invalid;
    Vec3 position;
    Vec3 velocity;
    Vec3 destination;  // stand-in on the mesh
    Vec3 asked;        // as given to setDestination
    Quat rotation;
    // Destination at the previous step, to see how fast a moving one recedes.
    bool stepDestinationKnown = false;
    Vec3 stepDestination;
    mutable bool remainingKnown = false;
    mutable float remaining = 0;

    NavMesh::Impl& m() const { return mesh->impl(); }
    bool passesMonsterDoors = false;
    std::uint32_t cutChanges = 0;  // the mesh's count when the path was found
    const dtQueryFilter* filter() const { return passesMonsterDoors ? &m().monsterFilter : &m().filter; }

    // A plan is found in two halves: setDestination snaps the destination at once (which decides
    // what it returns) and leaves the path search for when anything looks at the path or what it
    // decided (its status, its stand-in, the walker's next step), or for when the mesh is about to
    // change. Chasers switch their agent on, set a destination and switch it off again in one tick
    // every frame while idle; their searches are then never run, as nothing reads them before the
    // next plan replaces them. The search, when it runs, has exactly the inputs it was asked with,
    // so the answers are the same as if it had run at once.
    struct Deferred {
        bool active = false;
        // What the search still decides besides the status and the stand-in: the corridor's path
        // (dropped when the walker is placed again), and whether the walker has a path and has
        // already arrived (dropped by switching the walker off, too).
        bool setsCorridor = false;
        bool setsPath = false;
        dtPolyRef start = 0;
        Vec3 from;
        NavMesh::Impl::Snap end;
        Vec3 asked;
        const dtQueryFilter* filter = nullptr;
    } deferred;
    // Runs a deferred search and takes its outcome.
    void settle() override;
    Impl() = default;
    Impl(const Impl&) = delete;
    ~Impl() {
        auto& walkers = m().walkers;
        walkers.erase(std::find(walkers.begin(), walkers.end(), this));
    }
    void settleIf(bool needed) {
        if (needed && deferred.active) settle();
    }
    // Where the corners of the path end, as Detour's straight path ends them: the point of the last
    // polygon's boundary nearest to the target. Moving along the corridor changes its start only, so
    // this is found once a path.
    struct CornersEnd {
        bool known = false;
        dtPolyRef poly = 0;
        std::array<std::uint32_t, 3> target{};  // bits
        std::uint32_t changes = 0;
        bool found = false;
        Vec3 end;
    } cornersEnd_;
    std::optional<Vec3> cornersEnd() {
        const float* t = corridor.getTarget();
        const std::array<std::uint32_t, 3> bits{std::bit_cast<std::uint32_t>(t[0]), std::bit_cast<std::uint32_t>(t[1]),
                                                std::bit_cast<std::uint32_t>(t[2])};
        CornersEnd& c = cornersEnd_;
        if (!c.known || c.poly != corridor.getLastPoly() || c.target != bits || c.changes != m().changes) {
            float end[3];
            c = {true, corridor.getLastPoly(), bits, m().changes, false, {}};
            c.found = dtStatusSucceed(m().query->closestPointOnPolyBoundary(c.poly, t, end));
            if (c.found) c.end = fromDt(end);
        }
        return c.found ? std::optional<Vec3>(c.end) : std::nullopt;
    }

    // Where the walker was placed (enabling places it where it stood, its agent then where its object
    // stands: two points) and where its destination lies.
    SnapMemo<2> placed;
    SnapMemo<1> sought;

    void standAt(dtPolyRef ref, Vec3 p) {
        deferred.setsCorridor = deferred.setsPath = false;
        stalled = false;
        corridor.reset(ref, dt(p));
        position = p;
        velocity = {};
        hasPath = false;
        stepDestinationKnown = false;
        remainingKnown = false;
    }

    // Position after a corridor move (`moved`: the move succeeded), with the height of the polygon it
    // ended on. The corridor's move asks Detour for that height itself, and keeps the height it had
    // when the point is not inside the polygon seen from above (on an edge), where the height is
    // then found on the polygon's edges. Inside (the test Detour's height query starts with, on the
    // same corners and point), the corridor's height is the one asking again would give.
    void takeCorridorPosition(bool moved) {
        Vec3 p = fromDt(corridor.getPos());
        if (!(moved && g_walkerKeepsMoveHeight && insideFromAbove(corridor.getFirstPoly(), p)))
            p.y = m().heightOn(corridor.getFirstPoly(), p);
        position = p;
        remainingKnown = false;
    }
    bool insideFromAbove(dtPolyRef ref, Vec3 p) const {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        m().mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        if (poly->getType() != DT_POLYTYPE_GROUND) return false;
        float verts[DT_VERTS_PER_POLYGON * 3];
        const int n = poly->vertCount;
        for (int i = 0; i < n; ++i) dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
        return dtPointInPolygon(dt(p), verts, n);
    }

    float fullRemaining() const {
        auto& self = const_cast<Impl&>(*this);
        self.catchUp();
        if (!hasPath) return 0;
        if (remainingKnown) return remaining;
        thread_local float verts[kMaxCorners * 3];
        thread_local unsigned char flags[kMaxCorners];
        thread_local dtPolyRef polys[kMaxCorners];
        int n = self.corridor.findCorners(verts, flags, polys, kMaxCorners, m().query.get(), filter());
        float sum = 0;
        Vec3 prev = position;
        for (int i = 0; i < n; ++i) {
            Vec3 c = fromDt(verts + i * 3);
            sum += distance(prev, c);
            prev = c;
        }
        remaining = sum;
        remainingKnown = true;
        return sum;
    }

    // A tile rebuilt under the walker (an obstacle came or went) takes its polygons with it: find
    // the one it stands on again, or the nearest one when an obstacle now covers its place.
    void refresh() {
        if (!onMesh || m().mesh->isValidPolyRef(corridor.getFirstPoly())) return;
        NavMesh::Impl::Snap sn = m().snapDestination(position);
        if (!sn.ref) return;  // nothing near any more: it stands until an obstacle goes
        const bool had = hasPath;
        standAt(sn.ref, sn.point);
        hasPath = had;  // the path is found again below or on the next step
        if (had) cutChanges = m().cutChanges - 1;
    }

    // A step that cut a corner of the path can slide along the wall before it and stop short of
    // the corner by less than the centimetre within which the corridor no longer lists it; from
    // there the way to the next corner runs into the wall, and the walker would stay. After a step
    // that got less than half as far as it was meant to, it is put on such a corner first.
    bool stalled = false;
    void onTheCorner() {
        stalled = false;
        float verts[3 * 3];
        int n = 0;
        const dtStatus st = m().query->findStraightPath(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                                                        corridor.getPathCount(), verts, nullptr, nullptr, &n, 3);
        if (dtStatusFailed(st) || n < 2) return;
        const Vec3 corner = fromDt(verts + 3);
        const float d = horizontalLength(corner - position);
        if (d > 1e-6f && d <= kArriveEpsilon) {
            takeCorridorPosition(corridor.movePosition(dt(corner), m().query.get(), filter()));
        }
    }

    // Plans a path to `destination` from where the walker stands.
    bool plan(Vec3 destination);

    // Brings the path up to date with the mesh: found again when a cut changed since.
    // Its callers walk the path next: the search runs at once.
    void catchUp() {
        settleIf(true);
        refresh();
        if (enabled && onMesh && hasPath && cutChanges != m().cutChanges) plan(asked);
        settleIf(true);
    }

    void arrive() {
        hasPath = false;
        velocity = {};
        stepDestinationKnown = false;
        remaining = 0;
        remainingKnown = true;
    }
};

NavWalker::NavWalker(std::shared_ptr<const NavMesh> mesh, Vec3 position) : impl_(std::make_unique<Impl>()) {
    impl_->mesh = std::move(mesh);
    impl_->m().walkers.push_back(impl_.get());
    impl_->corridor.init(NavMesh::Impl::kMaxPathPolys + 1);
    impl_->position = position;
    warp(position);
}

NavWalker::~NavWalker() = default;
NavWalker::NavWalker(NavWalker&&) noexcept = default;
NavWalker& NavWalker::operator=(NavWalker&&) noexcept = default;

const std::shared_ptr<const NavMesh>& NavWalker::mesh() const { return impl_->mesh; }

void NavWalker::setEnabled(bool enabled) {
    Impl& w = *impl_;
    if (enabled == w.enabled) return;
    w.enabled = enabled;
    if (!enabled) {
        w.deferred.setsPath = false;
        w.hasPath = false;
        w.velocity = {};
        w.stepDestinationKnown = false;
    } else {
        warp(w.position);
    }
}

bool NavWalker::enabled() const { return impl_->enabled; }

bool NavWalker::setDestination(Vec3 destination) {
    Impl& w = *impl_;
    if (!w.enabled || !w.onMesh) return false;
    w.refresh();
    return w.plan(destination);
}

bool NavWalker::Impl::plan(Vec3 destination) {
    Impl& w = *this;
    // Whether the walker has a path (for the shortcut below) is known once an earlier search ran.
    w.settleIf(w.deferred.setsPath);
    // The same point again (scripts set it every frame) keeps the path it has, unless a cut
    // opened or shut since it was found.
    const NavMesh::Impl& m = w.m();
    if (w.hasPath && destination == w.asked && w.cutChanges == m.cutChanges) return true;
    w.cutChanges = m.cutChanges;
    w.asked = destination;
    w.remainingKnown = false;
    NavMesh::Impl::Snap end = w.sought.get(m, destination, [&] { return m.snapDestination(destination); });
    const dtPolyRef start = w.corridor.getFirstPoly();
    if (!end.ref) {
        w.settleIf(true);  // the stand-in it leaves is the earlier plan's
        w.standAt(start, w.position);
        w.status = NavPathStatus::Invalid;
        return false;
    }
    // Detour's search fails only on a stale start (a rebuilt tile the walker could not be placed
    // on again) or a point that is not finite; it finds a path, complete or partial, otherwise.
    // Those failures are decided here at once, as the return value tells them.
    const bool searchable = m.mesh->isValidPolyRef(start) && m.mesh->isValidPolyRef(end.ref) &&
                            dtVisfinite(dt(w.position)) && dtVisfinite(dt(end.point));
    if (!searchable) w.settleIf(true);  // a failed search leaves the earlier plan's stand-in too
    w.deferred = {true, true, true, start, w.position, end, destination, w.filter()};
    if (!searchable) w.settle();
    return w.deferred.active || w.status != NavPathStatus::Invalid;
}

void NavWalker::Impl::settle() {
    Impl& w = *this;
    if (!w.deferred.active) return;
    const Deferred d = w.deferred;
    w.deferred.active = false;
    const NavMesh::Impl& m = w.m();
    dtPolyRef polys[NavMesh::Impl::kMaxPathPolys];
    int npolys = 0;
    dtStatus st = m.query->findPath(d.start, d.end.ref, dt(d.from), dt(d.end.point), d.filter, polys, &npolys,
                                    NavMesh::Impl::kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) {
        if (d.setsCorridor) w.standAt(d.start, d.from);
        w.status = NavPathStatus::Invalid;
        return;
    }
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != d.end.ref;
    Vec3 target = d.end.point;
    if (partial) npolys = m.partialEnd(polys, npolys, d.end.point, target);
    if (!m.closeEnough(d.asked, d.end.point)) partial = true;

    w.destination = target;
    w.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    if (d.setsCorridor) w.corridor.setCorridor(dt(target), polys, npolys);
    if (!d.setsPath) return;
    w.hasPath = true;
    if (horizontalLength(target - d.from) <= kArriveEpsilon && std::fabs(target.y - d.from.y) <= 0.5f) w.arrive();
}

Vec3 NavWalker::destination() const {
    impl_->settleIf(true);
    return impl_->destination;
}

void NavWalker::resetPath() {
    Impl& w = *impl_;
    if (!w.onMesh) return;
    w.standAt(w.corridor.getFirstPoly(), w.position);
}

bool NavWalker::hasPath() const {
    impl_->settleIf(impl_->deferred.setsPath);
    return impl_->hasPath;
}
NavPathStatus NavWalker::pathStatus() const {
    impl_->settleIf(true);
    return impl_->status;
}
float NavWalker::remainingDistance() const { return impl_->fullRemaining(); }

float NavWalker::remainingDistanceUpTo(float limit) const {
    Impl& w = *impl_;
    w.catchUp();
    if (w.hasPath && !w.remainingKnown && limit > 0) {
        // No path is shorter than the straight line to where its corners end; the sum of up to a
        // thousand rounded lengths falls short of it by less than a ten-thousandth. An end within
        // the corridor's centimetre is left out of the corners: not used here (nor are off-mesh
        // links, after which the corners would stop: the meshes have none).
        if (const std::optional<Vec3> e = w.cornersEnd();
            e && horizontalLength(*e - w.position) > 2 * kArriveEpsilon && distance(w.position, *e) * (1 - 1e-4f) >= limit)
            return limit;
    }
    return std::min(w.fullRemaining(), limit);
}

void NavWalker::halt() {
    impl_->halted = true;
    impl_->velocity = {};
}
void NavWalker::resume() { impl_->halted = false; }
bool NavWalker::halted() const { return impl_->halted; }

Vec3 NavWalker::position() const { return impl_->position; }
Vec3 NavWalker::velocity() const {
    impl_->settleIf(impl_->deferred.setsPath);  // a path that ends where the walker stands stops it
    return impl_->velocity;
}
Quat NavWalker::rotation() const { return impl_->rotation; }
void NavWalker::setRotation(Quat rotation) { impl_->rotation = rotation; }

void NavWalker::move(Vec3 offset) {
    Impl& w = *impl_;
    if (!w.enabled || !w.onMesh) return;
    w.settleIf(true);
    w.refresh();
    Vec3 target = w.position + offset;
    w.takeCorridorPosition(w.corridor.movePosition(dt(target), w.m().query.get(), w.filter()));
}

bool NavWalker::warp(Vec3 position) {
    Impl& w = *impl_;
    const NavMesh::Impl& m = w.m();
    NavMesh::Impl::Snap sn = w.placed.get(m, position, [&] { return m.snap(position, m.settings.snapDistance); });
    if (!sn.ref) {
        if (!w.onMesh) w.position = position;
        return false;
    }
    w.onMesh = true;
    w.standAt(sn.ref, sn.point);
    return true;
}

bool NavWalker::onMesh() const { return impl_->onMesh; }

void NavWalker::setPassesMonsterDoors(bool passes) {
    if (impl_->passesMonsterDoors == passes) return;
    impl_->passesMonsterDoors = passes;
    impl_->cutChanges = impl_->m().cutChanges - 1;  // find the path again with the other filter
}

void NavWalker::step(float dtime) {
    Impl& w = *impl_;
    // A cut that opened or shut may have closed the corridor ahead, or opened a shorter way: the
    // path is found again (cuts change rarely, so this costs little).
    w.catchUp();
    if (!w.enabled || !w.onMesh || !w.hasPath || w.halted || !(dtime > 0)) {
        w.velocity = {};
        return;
    }
    const NavMesh::Impl& m = w.m();
    if (w.stalled) w.onTheCorner();

    // The step needs the corners only as far as it walks and as far as braking looks. The first few
    // are asked for first; a longer list begins with the same corners, so when those few decide the
    // step (the end is among them, or the walk stops before their last and braking does not look
    // past them) it is the step the longer list makes, and otherwise the longer list is asked for.
    float verts[kStepCorners * 3];
    unsigned char flags[kStepCorners];
    dtPolyRef polys[kStepCorners];
    int n = 0;
    bool endKnown = false;
    float along = 0;
    auto corners = [&](int cap) {
        n = w.corridor.findCorners(verts, flags, polys, cap, m.query.get(), w.filter());
        endKnown = n > 0 && (flags[n - 1] & DT_STRAIGHTPATH_END) != 0;
        along = 0;
        Vec3 prev = w.position;
        for (int i = 0; i < n; ++i) {
            Vec3 c = fromDt(verts + i * 3);
            along += distance(prev, c);
            prev = c;
        }
    };
    // Where a walk of `d` along the corners ends; false past the last corner.
    auto walk = [&](float d, Vec3& target) {
        Vec3 prev = w.position;
        for (int i = 0; i < n; ++i) {
            Vec3 c = fromDt(verts + i * 3);
            float seg = distance(prev, c);
            if (d <= seg) {
                target = seg > 0 ? prev + (c - prev) * (d / seg) : c;
                return true;
            }
            d -= seg;
            prev = c;
        }
        return false;
    };
    corners(std::clamp(g_walkerFirstCorners, 1, kStepCorners));
    // Decided without the end in sight: no braking, a walk of the full speed's step, its end found.
    bool decided = false;
    Vec3 decidedTarget;
    if (!endKnown) {
        const float d = std::max(speed, 0.0f) * dtime;
        decided = n > 0 && (stoppingDistance <= 0 || along >= stoppingDistance) && !(d >= along) && walk(d, decidedTarget);
        if (!decided) corners(kStepCorners);
    }
    if (n == 0) {
        // Within a centimetre the corridor lists no corner any more: close the gap.
        w.takeCorridorPosition(w.corridor.movePosition(w.corridor.getTarget(), m.query.get(), w.filter()));
        w.arrive();
        return;
    }

    float v = std::max(speed, 0.0f);
    if (stoppingDistance > 0) {
        float remaining = endKnown || along >= stoppingDistance ? along : w.fullRemaining();
        if (remaining < stoppingDistance) {
            // How fast the destination got away since the last step (moving targets).
            float recession = 0;
            if (w.stepDestinationKnown) {
                Vec3 toDest = w.destination - w.position;
                toDest.y = 0;
                Vec3 moved = w.destination - w.stepDestination;
                moved.y = 0;
                float len = toDest.length();
                if (len > 1e-6f) recession = std::max(0.0f, dot(moved, toDest) / len) / dtime;
            }
            v = std::min(v, v * std::sqrt(remaining / stoppingDistance) + recession);
        }
    }
    w.stepDestination = w.destination;
    w.stepDestinationKnown = true;

    float d = v * dtime;
    Vec3 target = fromDt(verts + (n - 1) * 3);
    bool arriving = false;
    if (endKnown && d >= along) arriving = true;
    else if (decided) target = decidedTarget;  // the same walk of the same step
    else walk(d, target);

    Vec3 before = w.position;
    w.takeCorridorPosition(w.corridor.movePosition(dt(target), m.query.get(), w.filter()));
    w.velocity = (w.position - before) / dtime;
    w.stalled = distance(w.position, before) < 0.5f * distance(target, before);

    if (updateRotation) {
        Vec3 want{w.velocity.x, 0, w.velocity.z};
        Vec3 fwd = w.rotation * Vec3::forward();
        fwd.y = 0;
        if (want.lengthSquared() > 1e-10f && fwd.lengthSquared() > 1e-10f) {
            want = want.normalized();
            fwd = fwd.normalized();
            float angle = std::atan2(cross(fwd, want).y, dot(fwd, want)) * kRadToDeg;
            float maxTurn = std::max(angularSpeed, 0.0f) * dtime;
            float turn = std::clamp(angle, -maxTurn, maxTurn);
            if (turn != 0) w.rotation = (Quat::angleAxis(turn, Vec3::up()) * w.rotation).normalized();
        }
    }

    if (arriving && horizontalLength(fromDt(w.corridor.getTarget()) - w.position) <= kArriveEpsilon) w.arrive();
}

}  // namespace gloam
