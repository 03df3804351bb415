// NavMesh on Recast (building) and Detour (queries).

#include "detour_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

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
// Building

namespace {

// Recast objects freed on every way out of the build.
struct RecastBuild {
    rcContext ctx{false};
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~RecastBuild() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeContourSet(contours);
        rcFreePolyMesh(pmesh);
        rcFreePolyMeshDetail(dmesh);
    }
};

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}
bool fail(std::string* error, const std::string& why) { return fail(error, why.c_str()); }

bool checkSettings(const NavBuildSettings& s, std::string* error) {
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return fail(error, "cell size and height must be positive");
    if (!(s.agentHeight > 0) || !(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0))
        return fail(error, "agent height must be positive, radius and climb not negative");
    if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) return fail(error, "slope must be in [0, 90)");
    if (s.maxVertsPerPoly < 3 || s.maxVertsPerPoly > DT_VERTS_PER_POLYGON)
        return fail(error, "vertices per polygon must be in 3..6");
    if (!(s.snapDistance > 0) || !(s.searchDistance >= s.snapDistance))
        return fail(error, "snap distance must be positive and the search distance at least as large");
    return true;
}

}  // namespace

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::~NavMesh() = default;
NavMesh::Impl& NavMesh::impl() const { return *impl_; }

const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }
int NavMesh::polygonCount() const { return impl_->polygons; }
int NavMesh::vertexCount() const { return impl_->vertices; }

std::shared_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry, const NavBuildSettings& s,
                                        std::string* error) {
    if (!checkSettings(s, error)) return nullptr;
    const int nv = static_cast<int>(geometry.vertices.size());
    const int nt = static_cast<int>(geometry.triangles.size());
    if (nt == 0) return fail(error, "no geometry"), nullptr;
    for (const auto& t : geometry.triangles) {
        if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= nv || t.b >= nv || t.c >= nv)
            return fail(error, "triangle index out of range"), nullptr;
    }

    const float* verts = &geometry.vertices[0].x;
    std::vector<int> tris;
    tris.reserve(static_cast<size_t>(nt) * 3);
    for (const auto& t : geometry.triangles) tris.insert(tris.end(), {t.a, t.b, t.c});

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxSimplificationError;
    const float cellArea = s.cellSize * s.cellSize;
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / cellArea);
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / cellArea);
    cfg.maxVertsPerPoly = s.maxVertsPerPoly;
    // Below about one cell the detail sampling only costs time.
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f * s.cellSize ? 0 : s.detailSampleDistance;
    cfg.detailSampleMaxError = s.detailSampleMaxError;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    // Put the grid's vertical origin half a cell below a multiple of the cell height.
    // Recast rounds every surface up to the top of its voxel, and a floor lying
    // exactly on a voxel boundary rounds up a whole cell or not at all depending on
    // float noise. Half a cell off, such floors come out exactly half a cell high,
    // which the finished mesh takes back (see kHalfCellDown below).
    cfg.bmin[1] = std::floor(cfg.bmin[1] / s.cellHeight) * s.cellHeight - 0.5f * s.cellHeight;
    // Headroom above the highest triangle, so that a floor at the top still gets its
    // clearance column.
    cfg.bmax[1] += s.agentHeight;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return fail(error, "geometry has no horizontal extent"), nullptr;
    // A cell size far too small for the level would ask the voxel grid for more memory than any
    // device has; refuse it with the figures instead. Spans also hold their heights in 13 bits.
    constexpr double kMaxCells = 2048.0 * 2048.0;
    constexpr float kMaxLayers = 8000;
    if (double(cfg.width) * double(cfg.height) > kMaxCells)
        return fail(error, "a grid of " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
                               " cells is too large (at most 2048 x 2048); raise the cell size"),
               nullptr;
    if ((cfg.bmax[1] - cfg.bmin[1]) / s.cellHeight > kMaxLayers)
        return fail(error, std::to_string(long((cfg.bmax[1] - cfg.bmin[1]) / s.cellHeight)) +
                               " layers of cells are too many (at most 8000); raise the cell height"),
               nullptr;

    RecastBuild b;
    rcContext* ctx = &b.ctx;
    b.solid = rcAllocHeightfield();
    if (!b.solid || !rcCreateHeightfield(ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail(error, "out of memory (heightfield)"), nullptr;

    std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
    {
        // Slope test for walkable triangles only; obstacles stay null (solid, not floor).
        std::vector<int> walkTris;
        std::vector<int> walkIndex;
        for (int i = 0; i < nt; ++i) {
            if (geometry.triangles[static_cast<size_t>(i)].surface != NavSurface::Walkable) continue;
            walkTris.insert(walkTris.end(), tris.begin() + i * 3, tris.begin() + i * 3 + 3);
            walkIndex.push_back(i);
        }
        std::vector<unsigned char> walkAreas(walkIndex.size(), RC_NULL_AREA);
        if (!walkIndex.empty())
            rcMarkWalkableTriangles(ctx, cfg.walkableSlopeAngle, verts, nv, walkTris.data(),
                                    static_cast<int>(walkIndex.size()), walkAreas.data());
        for (size_t k = 0; k < walkIndex.size(); ++k) areas[static_cast<size_t>(walkIndex[k])] = walkAreas[k];
    }
    if (!rcRasterizeTriangles(ctx, verts, nv, tris.data(), areas.data(), nt, *b.solid, cfg.walkableClimb))
        return fail(error, "rasterization failed"), nullptr;

    rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *b.solid);
    rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
    rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *b.solid);

    b.chf = rcAllocCompactHeightfield();
    if (!b.chf || !rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf))
        return fail(error, "out of memory (compact heightfield)"), nullptr;
    rcFreeHeightField(b.solid);
    b.solid = nullptr;
    if (!rcErodeWalkableArea(ctx, cfg.walkableRadius, *b.chf)) return fail(error, "erosion failed"), nullptr;
    // Each cut gets its own area under its box grown by the agent radius, so that it makes
    // polygons of its own that its flags can close.
    const int cuts = std::min<int>(static_cast<int>(geometry.cuts.size()), kMaxNavCuts);
    for (int i = 0; i < cuts; ++i) {
        const NavGeometry::Cut& c = geometry.cuts[static_cast<size_t>(i)];
        const float grow = s.agentRadius + s.cellSize;
        const Vec3 ax = c.rotation * Vec3{c.halfExtents.x + grow, 0, 0};
        const Vec3 az = c.rotation * Vec3{0, 0, c.halfExtents.z + grow};
        float corners[4 * 3];
        const Vec3 pts[4] = {c.centre - ax - az, c.centre + ax - az, c.centre + ax + az, c.centre - ax + az};
        for (int k = 0; k < 4; ++k) corners[k * 3] = pts[k].x, corners[k * 3 + 1] = 0, corners[k * 3 + 2] = pts[k].z;
        const float height = std::fabs((c.rotation * Vec3{0, c.halfExtents.y, 0}).y) + c.halfExtents.y;
        rcMarkConvexPolyArea(ctx, corners, 4, c.centre.y - height - s.agentMaxClimb, c.centre.y + height,
                             static_cast<unsigned char>(kCutArea0 + i), *b.chf);
    }

    bool regions = false;
    switch (s.partition) {
        case NavPartition::Watershed:
            regions = rcBuildDistanceField(ctx, *b.chf) &&
                      rcBuildRegions(ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Monotone:
            regions = rcBuildRegionsMonotone(ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
    }
    if (!regions) return fail(error, "region partitioning failed"), nullptr;

    b.contours = rcAllocContourSet();
    if (!b.contours || !rcBuildContours(ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
        return fail(error, "contour tracing failed"), nullptr;
    b.pmesh = rcAllocPolyMesh();
    if (!b.pmesh || !rcBuildPolyMesh(ctx, *b.contours, cfg.maxVertsPerPoly, *b.pmesh))
        return fail(error, "polygon mesh failed"), nullptr;
    b.dmesh = rcAllocPolyMeshDetail();
    if (!b.dmesh || !rcBuildPolyMeshDetail(ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
        return fail(error, "detail mesh failed"), nullptr;
    if (b.pmesh->npolys == 0) return fail(error, "no walkable area"), nullptr;
    if (b.pmesh->nverts >= 0xffff) return fail(error, "too many vertices for one tile"), nullptr;

    for (int i = 0; i < b.pmesh->npolys; ++i) {
        b.pmesh->flags[i] = b.pmesh->areas[i] != RC_NULL_AREA ? kWalkFlag : 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = b.pmesh->verts;
    params.vertCount = b.pmesh->nverts;
    params.polys = b.pmesh->polys;
    params.polyAreas = b.pmesh->areas;
    params.polyFlags = b.pmesh->flags;
    params.polyCount = b.pmesh->npolys;
    params.nvp = b.pmesh->nvp;
    params.detailMeshes = b.dmesh->meshes;
    params.detailVerts = b.dmesh->verts;
    params.detailVertsCount = b.dmesh->nverts;
    params.detailTris = b.dmesh->tris;
    params.detailTriCount = b.dmesh->ntris;
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    // kHalfCellDown: surfaces come out of the voxels half a cell high (see above);
    // lower the whole mesh by that much, detail vertices included.
    const float halfCell = 0.5f * cfg.ch;
    for (int i = 0; i < b.dmesh->nverts; ++i) b.dmesh->verts[i * 3 + 1] -= halfCell;
    rcVcopy(params.bmin, b.pmesh->bmin);
    rcVcopy(params.bmax, b.pmesh->bmax);
    params.bmin[1] -= halfCell;
    params.bmax[1] -= halfCell;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail(error, "navigation data failed"), nullptr;

    auto impl = std::make_unique<Impl>();
    impl->settings = s;
    impl->mesh.reset(dtAllocNavMesh());
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        if (!impl->mesh) dtFree(data);
        return fail(error, "navigation mesh init failed"), nullptr;
    }
    impl->query.reset(dtAllocNavMeshQuery());
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.get(), Impl::kMaxNodes)))
        return fail(error, "navigation query init failed"), nullptr;
    impl->filter.setIncludeFlags(kWalkFlag);
    impl->filter.setExcludeFlags(kShutFlag | kShutButMonstersFlag);
    impl->monsterFilter.setIncludeFlags(kWalkFlag);
    impl->monsterFilter.setExcludeFlags(kShutFlag);
    impl->openFilter.setIncludeFlags(kWalkFlag);
    impl->openFilter.setExcludeFlags(0);
    impl->cutPolys.resize(static_cast<size_t>(cuts));
    impl->cutStates.assign(static_cast<size_t>(cuts), NavCutState::Open);
    {
        const dtNavMesh& nm = *impl->mesh;
        const dtMeshTile* tile = nm.getTile(0);
        for (int i = 0; tile && tile->header && i < tile->header->polyCount; ++i) {
            const int area = tile->polys[i].getArea();
            if (area >= kCutArea0 && area < kCutArea0 + cuts)
                impl->cutPolys[static_cast<size_t>(area - kCutArea0)].push_back(nm.getPolyRefBase(tile) | dtPolyRef(i));
        }
    }
    impl->polygons = b.pmesh->npolys;
    impl->vertices = b.pmesh->nverts;
    return std::shared_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

// ---------------------------------------------------------------------------
// Cuts

int NavMesh::cutCount() const { return static_cast<int>(impl_->cutStates.size()); }

int NavMesh::cutPolygons(int cut) const {
    return cut >= 0 && cut < cutCount() ? static_cast<int>(impl_->cutPolys[static_cast<size_t>(cut)].size()) : 0;
}

void NavMesh::setCut(int cut, NavCutState state) const {
    if (cut < 0 || cut >= cutCount() || impl_->cutStates[static_cast<size_t>(cut)] == state) return;
    impl_->cutStates[static_cast<size_t>(cut)] = state;
    const unsigned short flags = kWalkFlag | (state == NavCutState::Shut                  ? kShutFlag
                                              : state == NavCutState::ShutButMonstersPass ? kShutButMonstersFlag
                                                                                          : 0);
    for (dtPolyRef ref : impl_->cutPolys[static_cast<size_t>(cut)]) impl_->mesh->setPolyFlags(ref, flags);
    ++impl_->cutChanges;
}

NavCutState NavMesh::cutState(int cut) const {
    return cut >= 0 && cut < cutCount() ? impl_->cutStates[static_cast<size_t>(cut)] : NavCutState::Open;
}

std::uint32_t NavMesh::cutChanges() const { return impl_->cutChanges; }

// ---------------------------------------------------------------------------
// Queries

NavMesh::Impl::Snap NavMesh::Impl::snap(Vec3 p, float horizontal) const {
    Snap out;
    const float extents[3] = {horizontal, settings.agentHeight, horizontal};
    dtPolyRef ref = 0;
    Vec3 nearest;
    if (dtStatusFailed(query->findNearestPoly(dt(p), extents, &filter, &ref, dt(nearest))) || ref == 0)
        return out;
    float dx = nearest.x - p.x, dz = nearest.z - p.z;
    float d2 = dx * dx + dz * dz;
    if (d2 > horizontal * horizontal) return out;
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

float NavMesh::Impl::heightOn(dtPolyRef ref, Vec3 p) const {
    Vec3 closest = p;
    if (dtStatusSucceed(query->closestPointOnPoly(ref, dt(p), dt(closest), nullptr))) return closest.y;
    return p.y;
}

NavPath NavMesh::findPath(Vec3 from, Vec3 to, bool throughCuts) const {
    const Impl& m = *impl_;
    NavPath out;
    Impl::Snap start = m.snap(from, m.settings.snapDistance);
    if (!start.ref) return out;
    Impl::Snap end = m.snapDestination(to);
    if (!end.ref) return out;

    dtPolyRef polys[Impl::kMaxPathPolys];
    int npolys = 0;
    dtStatus st = m.query->findPath(start.ref, end.ref, dt(start.point), dt(end.point),
                                    throughCuts ? &m.openFilter : &m.filter, polys, &npolys, Impl::kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return out;

    // A search cut short (no route, node pool or buffer exhausted) ends elsewhere.
    bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || polys[npolys - 1] != end.ref;
    Vec3 endPoint = end.point;
    if (partial) {
        m.query->closestPointOnPoly(polys[npolys - 1], dt(end.point), dt(endPoint), nullptr);
    }
    if (!m.closeEnough(to, end.point)) partial = true;

    static constexpr int kMaxCorners = 256;
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    st = m.query->findStraightPath(dt(start.point), dt(endPoint), polys, npolys, corners, nullptr, nullptr,
                                   &ncorners, kMaxCorners);
    if (dtStatusFailed(st) || ncorners == 0) return out;
    out.corners.reserve(static_cast<size_t>(ncorners));
    for (int i = 0; i < ncorners; ++i) out.corners.push_back(fromDt(corners + i * 3));
    // The corner buffer can fill up before the end; the path still ends at the end point.
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) out.corners.push_back(endPoint);
    out.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
    return out;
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
