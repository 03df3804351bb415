// NavMesh geometry and queries on Detour; the tiled build is in nav_tiles.cpp.

#include "detour_mesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace gloam {

// ---------------------------------------------------------------------------
// Geometry

namespace {

// The backend's face normal: cross(b - a, c - a); it points up for a triangle
// wound clockwise seen from above in our frame.
Vec3 faceNormal(Vec3 a, Vec3 b, Vec3 c) { return cross(b - a, c - a); }

}  // namespace

void NavGeometry::addTriangle(Vec3 a, Vec3 b, Vec3 c, NavSurface surface) {
    int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    triangles.push_back({base, base + 1, base + 2, surface});
}

void NavGeometry::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, NavSurface surface) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    triangles.push_back({base, base + 1, base + 2, surface});
    triangles.push_back({base, base + 2, base + 3, surface});
}

void NavGeometry::addFloor(float minX, float minZ, float maxX, float maxZ, float y,
                           NavSurface surface) {
    // (minX, minZ) -> (minX, maxZ) -> (maxX, maxZ) -> (maxX, minZ) is clockwise from above.
    addQuad({minX, y, minZ}, {minX, y, maxZ}, {maxX, y, maxZ}, {maxX, y, minZ}, surface);
}

void NavGeometry::addBox(Vec3 centre, Vec3 h, Quat rotation, NavSurface surface) {
    Vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
        Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        corner[i] = centre + rotation * local;
    }
    addCuboid(corner, surface);
}

void NavGeometry::addCuboid(const Vec3 (&corner)[8], NavSurface surface) {
    // Faces as corner indices; winding is fixed below against the outward direction.
    static constexpr int kFaces[6][4] = {
        {0, 2, 6, 4}, {1, 5, 7, 3},  // -x, +x
        {0, 4, 5, 1}, {2, 3, 7, 6},  // -y, +y
        {0, 1, 3, 2}, {4, 6, 7, 5},  // -z, +z
    };
    Vec3 centre;
    for (const Vec3& c : corner) centre += c * 0.125f;
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), corner, corner + 8);
    for (const auto& f : kFaces) {
        Vec3 mid = (corner[f[0]] + corner[f[1]] + corner[f[2]] + corner[f[3]]) * 0.25f;
        Vec3 outward = mid - centre;
        for (int t = 0; t < 2; ++t) {
            int a = f[0], b = f[1 + t], c = f[2 + t];
            if (dot(faceNormal(corner[a], corner[b], corner[c]), outward) < 0) std::swap(b, c);
            triangles.push_back({base + a, base + b, base + c, surface});
        }
    }
}

void NavGeometry::append(const NavGeometry& other) {
    int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    for (Triangle t : other.triangles) {
        t.a += base;
        t.b += base;
        t.c += base;
        triangles.push_back(t);
    }
    cuts.insert(cuts.end(), other.cuts.begin(), other.cuts.end());
}

const char* toString(NavPathStatus status) {
    switch (status) {
        case NavPathStatus::Complete: return "complete";
        case NavPathStatus::Partial: return "partial";
        case NavPathStatus::Invalid: return "invalid";
    }
    return "?";
}

float NavPath::length() const {
    float sum = 0;
    for (size_t i = 1; i < corners.size(); ++i) sum += distance(corners[i - 1], corners[i]);
    return sum;
}

// ---------------------------------------------------------------------------
// The mesh (built in nav_tiles.cpp)

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::~NavMesh() = default;
NavMesh::Impl& NavMesh::impl() const { return *impl_; }

const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }

// ---------------------------------------------------------------------------
// Queries

void NavMesh::Impl::beforeChange() const {
    for (NavPlanHolder* w : walkers) w->settle();
    ++changes;
}

NavMesh::Impl::Snap NavMesh::Impl::snap(Vec3 p, float horizontal, bool open) const {
    Snap out;
    const float extents[3] = {horizontal, settings.agentHeight, horizontal};
    dtPolyRef ref = 0;
    Vec3 nearest;
    const dtNavMeshQuery& q = open ? *openQuery : *query;
    if (dtStatusFailed(q.findNearestPoly(dt(p), extents, open ? &openFilter : &filter, &ref, dt(nearest))) || ref == 0)
        return out;
    float dx = nearest.x - p.x, dz = nearest.z - p.z;
    float d2 = dx * dx + dz * dz;
    if (d2 > horizontal * horizontal) return out;
    // The search box is clamped to the tile's bounds, which hug its floors: check the height too.
    if (std::fabs(nearest.y - p.y) > settings.agentHeight) return out;
    out.ref = ref;
    out.point = nearest;
    // This Detour's isOverPoly output is unreliable (false for points well inside a
    // polygon); the nearest point lies straight below or above when it is over it.
    out.overPoly = d2 <= 1e-8f;
    return out;
}

bool NavMesh::Impl::closeEnough(Vec3 asked, Vec3 snapped) const {
    float dx = asked.x - snapped.x, dz = asked.z - snapped.z;
    float r = settings.snapDistance;
    return dx * dx + dz * dz <= r * r && std::fabs(asked.y - snapped.y) <= settings.agentHeight;
}

int NavMesh::Impl::partialEnd(const dtPolyRef* polys, int n, Vec3 end, Vec3& point, bool open) const {
    int best = n - 1;
    float bestD2 = FLT_MAX;
    const dtNavMeshQuery& q = open ? *openQuery : *query;
    for (int i = n - 1; i >= 0; --i) {
        Vec3 c;
        if (dtStatusFailed(q.closestPointOnPoly(polys[i], dt(end), dt(c), nullptr))) continue;
        const float d2 = (c - end).lengthSquared();
        if (d2 < bestD2 - 1e-6f) best = i, bestD2 = d2, point = c;
    }
    if (bestD2 == FLT_MAX) point = end;
    return best + 1;
}

float NavMesh::Impl::heightOn(dtPolyRef ref, Vec3 p) const {
    Vec3 closest = p;
    if (dtStatusSucceed(query->closestPointOnPoly(ref, dt(p), dt(closest), nullptr))) return closest.y;
    return p.y;
}

NavPath NavMesh::findPath(Vec3 from, Vec3 to, bool throughCuts) const {
    NavPath out;
    findPath(from, to, out, throughCuts);
    return out;
}

void NavMesh::findPath(Vec3 from, Vec3 to, NavPath& out, bool throughCuts) const {
    const Impl& m = *impl_;
    out.status = NavPathStatus::Invalid;
    out.corners.clear();
    Impl::Snap start = m.snap(from, m.settings.snapDistance, throughCuts);
    if (!start.ref) return;
    Impl::Snap end = m.snapDestination(to, throughCuts);
    if (!end.ref) return;

    dtNavMeshQuery& q = throughCuts ? *m.openQuery : *m.query;
    dtPolyRef polys[Impl::kMaxPathPolys];
    int npolys = 0;
    dtStatus st = q.findPath(start.ref, end.ref, dt(start.point), dt(end.point), throughCuts ? &m.openFilter : &m.filter,
                             polys, &npolys, Impl::kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return;

    // A search cut short (no route, node pool or buffer exhausted) ends elsewhere.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != end.ref;
    Vec3 endPoint = end.point;
    if (partial) npolys = m.partialEnd(polys, npolys, end.point, endPoint, throughCuts);
    if (!m.closeEnough(to, end.point)) partial = true;

    static constexpr int kMaxCorners = int(NavPath::kMaxCorners) - 1;  // and the end point after a full buffer
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    st = q.findStraightPath(dt(start.point), dt(endPoint), polys, npolys, corners, nullptr, nullptr,
                                   &ncorners, kMaxCorners);
    if (dtStatusFailed(st) || ncorners == 0) return;
    out.reserveCorners();  // once for a kept path: the longest a search gives
    for (int i = 0; i < ncorners; ++i) out.corners.push_back(fromDt(corners + i * 3));
    // The corner buffer can fill up before the end; the path still ends at the end point.
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) out.corners.push_back(endPoint);
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

NavTrace NavMesh::trace(Vec3 from, Vec3 to) const {
    const Impl& m = *impl_;
    NavTrace out;
    out.position = from;
    Impl::Snap start = m.snap(from, m.settings.snapDistance);
    if (!start.ref) return out;
    if (!start.overPoly) {
        out.position = start.point;
        return out;
    }
    // Start from the surface point under `from`, so that heights below come from the mesh.
    Vec3 s{from.x, start.point.y, from.z};
    dtRaycastHit hit{};
    dtPolyRef path[Impl::kMaxPathPolys];
    hit.path = path;
    hit.maxPath = Impl::kMaxPathPolys;
    if (dtStatusFailed(m.query->raycast(start.ref, dt(s), dt(to), &m.filter, 0, &hit))) {
        out.position = s;
        return out;
    }
    const float dx = to.x - s.x, dz = to.z - s.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    dtPolyRef last = hit.pathCount > 0 ? hit.path[hit.pathCount - 1] : start.ref;
    if (hit.t == FLT_MAX) {
        out.reachedEnd = true;
        out.distance = len;
        Vec3 e{to.x, 0, to.z};
        e.y = m.heightOn(last, Vec3{to.x, s.y, to.z});
        out.position = e;
        return out;
    }
    Vec3 p{s.x + dx * hit.t, s.y, s.z + dz * hit.t};
    p.y = m.heightOn(last, p);
    out.position = p;
    out.edgeNormal = fromDt(hit.hitNormal);
    out.distance = len * hit.t;
    return out;
}

std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, float maxDistance) const {
    const Impl& m = *impl_;
    Impl::Snap sn = m.snap(point, maxDistance > 0 ? maxDistance : m.settings.snapDistance);
    if (!sn.ref) return std::nullopt;
    return sn.point;
}

std::optional<float> NavMesh::heightAt(Vec3 point) const {
    const Impl& m = *impl_;
    Impl::Snap sn = m.snap(point, m.settings.cellSize);
    if (!sn.ref || !sn.overPoly) return std::nullopt;
    return sn.point.y;
}

}  // namespace gloam
