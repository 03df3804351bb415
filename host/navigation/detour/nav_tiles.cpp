// The tiled build of a NavMesh (Recast per tile into Detour's tile cache) and its obstacles.
//
// Each tile is voxelised with a border of cells around it, filtered and eroded by the agent radius
// as one mesh would be, and stored as height layers in the tile cache. The cache makes every tile's
// polygons from its layers, and makes them again, for the touched tiles only, whenever an obstacle
// comes or goes: obstacles mark their cells unwalkable in the layers before the polygons are made.

#include "detour_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gloam {

// Stores the layer bytes unchanged. A target that is too small is refused before anything is
// written, so a layer is either copied whole or not at all.
dtStatus PlainTileCompressor::compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed,
                                       int maxCompressedSize, int* compressedSize) {
    if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

// The mirror of compress: the stored size is the plain size, so a round trip returns the same
// bytes. The size written out is how the caller learns how much of its buffer is filled.
dtStatus PlainTileCompressor::decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer,
                                         int maxBufferSize, int* bufferSize) {
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
}

// Turns a polygon's area into its flags through the current cut states. Areas from kCutArea0
// upwards are cut numbers; all others count as plain ground. With 3 cuts, area kCutArea0 + 2 reads
// the last state, while kCutArea0 + 3 is out of range and gets kWalkFlag alone.
unsigned short NavMesh::Impl::flagsOf(unsigned char area) const {
    const int cut = int(area) - kCutArea0;
    if (cut < 0 || cut >= int(cutStates.size())) return kWalkFlag;
    switch (cutStates[static_cast<size_t>(cut)]) {
        case NavCutState::Open: return kWalkFlag;
        case NavCutState::Shut: return kWalkFlag | kShutFlag;
        case NavCutState::ShutButMonstersPass: return kWalkFlag | kShutButMonstersFlag;
    }
    // Reached only when the stored state is none of the three enumerators; the polygon then counts
    // as open ground.
    return kWalkFlag;
}

// Called by the tile cache on a tile's finished polygons, just before it turns them into
// navigation data. Whatever is changed in params here therefore ends up in the tile, in the first
// build and in later rebuilds alike.
void TileMeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    // A rebuilt tile takes its flags from here again, so a shut cut stays shut through rebuilds.
    for (int i = 0; i < params->polyCount; ++i) polyFlags[i] = mesh->flagsOf(polyAreas[i]);
    // kHalfCellDown: surfaces come out of the voxels half a cell high (see the build).
    params->bmin[1] -= 0.5f * params->ch;
    // Worked through with a cell height of 0.2 and a floor at 0: the grid starts at -0.1, the
    // floor lies half a cell up and is rounded to 1 cell, which is 0.1, and taking off 0.1 gives 0
    // again.
    params->bmax[1] -= 0.5f * params->ch;
    // The tree lets box queries skip groups of polygons instead of testing all of a tile's
    // polygons one by one.
    params->buildBvTree = true;
    // Set only while make fills the open mesh. The second blob is made after the flags and bounds
    // are final, so it matches the one the cache makes from the same params. Whoever owns the list
    // must free the blobs or hand them on.
    if (copies) {
        LayerData copy;
        if (dtCreateNavMeshData(params, &copy.data, &copy.size)) copies->push_back(copy);
    }
}

// ---------------------------------------------------------------------------
// Building

namespace {

// Owns the Recast objects of one tile, so that each early return in the tile loop frees them.
// Pointers not yet allocated, or already freed and set to null, are skipped by the free functions.
struct TileBuild {
    // False turns off Recast's logging and timers.
    rcContext ctx{false};
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcHeightfieldLayerSet* layers = nullptr;
    ~TileBuild() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightfieldLayerSet(layers);
    }
};

// Returns false so that a check can report and return in one statement. Functions that return a
// pointer write "fail(...), nullptr": the comma drops the false and returns null. The caller may
// pass a null error if it wants no text.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// Runs before any arithmetic on the settings, since make divides by the cell sizes and the tile
// size.
bool checkSettings(const NavBuildSettings& s, std::string* error) {
    // Written as a negated "greater than" rather than "less or equal" so that NaN is refused too:
    // each comparison with NaN is false, and the negation makes it fail.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return fail(error, "cell size and height must be positive");
    if (!(s.agentHeight > 0) || !(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0))
        return fail(error, "agent height must be positive, radius and climb not negative");
    if (!(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90)) return fail(error, "slope must be in [0, 90)");
    if (s.maxVertsPerPoly < 3 || s.maxVertsPerPoly > DT_VERTS_PER_POLYGON)
        return fail(error, "vertices per polygon must be in 3..6");
    if (!(s.snapDistance > 0) || !(s.searchDistance >= s.snapDistance))
        return fail(error, "snap distance must be positive and the search distance at least as large");
    // A layer's width and height are stored in single bytes of the tile header, so a side has to
    // stay below 256 cells.
    if (s.tileSize < 8 || s.tileSize > 200) return fail(error, "tile size must be in 8..200 cells");
    // With the radius at 20 cells the border is 23, so the largest tile is voxelised as 200 + 2 *
    // 23 = 246 cells a side.
    if (s.agentRadius / s.cellSize > 20) return fail(error, "agent radius must be at most 20 cells");
    return true;
}

}  // namespace

// Voxelises the geometry, since no bake is passed. Returns null on failure, with the reason in
// error.
std::shared_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* error) {
    return make(geometry, settings, nullptr, error);
}

// Takes the tile layers from the bake instead of voxelising. The geometry and settings are still
// needed: the grid, the cuts' boxes and the bake key are worked out from them.
std::shared_ptr<NavMesh> NavMesh::load(const NavGeometry& geometry, const NavBuildSettings& settings, std::string_view bake,
                                       std::string* error) {
    return make(geometry, settings, &bake, error);
}

// The shared path of build and load. They differ only in where the compressed layers come from;
// the checks, the grid, the cache, both meshes and the queries are made the same way. Everything
// hangs on local owners until the last line, so a failure at any step frees what was made and
// returns null.
std::shared_ptr<NavMesh> NavMesh::make(const NavGeometry& geometry, const NavBuildSettings& s, const std::string_view* bake,
                                       std::string* error) {
    if (!checkSettings(s, error)) return nullptr;
    const int nv = static_cast<int>(geometry.vertices.size());
    const int nt = static_cast<int>(geometry.triangles.size());
    if (nt == 0) return fail(error, "no geometry"), nullptr;
    // Recast reads vertices by these indices without checking them. The loop also proves that
    // there is at least one vertex, which taking the address of vertices[0] below relies on.
    for (const auto& t : geometry.triangles) {
        if (t.a < 0 || t.b < 0 || t.c < 0 || t.a >= nv || t.b >= nv || t.c >= nv)
            return fail(error, "triangle index out of range"), nullptr;
    }
    // Hands the vertices to Recast as one flat float array, so Vec3 must stay three floats, x, y,
    // z, with no padding.
    const float* verts = &geometry.vertices[0].x;
    std::vector<int> tris;
    tris.reserve(static_cast<size_t>(nt) * 3);
    for (const auto& t : geometry.triangles) tris.insert(tris.end(), {t.a, t.b, t.c});

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes the cautious way: height and radius up, climb down. With cells of 0.25, a
    // height of 1.7 becomes 7 cells, a climb of 0.6 becomes 2 and a radius of 0.4 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxSimplificationError;
    const float cellArea = s.cellSize * s.cellSize;
    // Areas are given in square world units and counted in cells: with cells of 0.25 a cell covers
    // 0.0625, so a minimum area of 2 is 32 cells.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / cellArea);
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / cellArea);
    cfg.maxVertsPerPoly = s.maxVertsPerPoly;
    cfg.tileSize = s.tileSize;
    // Cells beyond the tile's edge that are voxelised with it, so that erosion and walls next to
    // the edge come out as in one mesh.
    cfg.borderSize = cfg.walkableRadius + 3;
    // The border lies on both sides: a tile of 64 cells with a radius of 2 has a border of 5 and a
    // grid of 74 by 74.
    cfg.width = cfg.tileSize + 2 * cfg.borderSize;
    cfg.height = cfg.width;
    float bmin[3], bmax[3];
    // The bounds come from all vertices, including those no triangle uses. Their minimum corner
    // fixes the origin of the tile grid.
    rcCalcBounds(verts, nv, bmin, bmax);
    // Put the grid's vertical origin half a cell below a multiple of the cell height.
    // Recast rounds every surface up to the top of its voxel, and a floor lying
    // exactly on a voxel boundary rounds up a whole cell or not at all depending on
    // float noise. Half a cell off, such floors come out exactly half a cell high,
    // which the finished tiles take back (kHalfCellDown in TileMeshProcess).
    bmin[1] = std::floor(bmin[1] / s.cellHeight) * s.cellHeight - 0.5f * s.cellHeight;
    // Headroom above the highest triangle, so that a floor at the top still gets its
    // clearance column.
    bmax[1] += s.agentHeight;
    int gw = 0, gh = 0;
    rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
    if (gw <= 0 || gh <= 0) return fail(error, "geometry has no horizontal extent"), nullptr;
    // A cell size far too small for the level would ask for more memory than any device has;
    // refuse it with the figures instead. Spans also hold their heights in 13 bits.
    constexpr double kMaxCells = 4096.0 * 4096.0;
    // Thirteen bits hold up to 8191, so 8000 stays within what a span can store.
    constexpr float kMaxHeightCells = 8000;
    // Multiplied as doubles because the product of two ints can overflow: 100000 by 100000 would
    // be 10 billion.
    if (double(gw) * double(gh) > kMaxCells)
        return fail(error, "a grid of " + std::to_string(gw) + " x " + std::to_string(gh) +
                               " cells is too large (at most 4096 x 4096); raise the cell size"),
               nullptr;
    if ((bmax[1] - bmin[1]) / s.cellHeight > kMaxHeightCells)
        return fail(error, std::to_string(long((bmax[1] - bmin[1]) / s.cellHeight)) +
                               " layers of cells are too many (at most 8000); raise the cell height"),
               nullptr;

    // Division rounded up, so a partly filled last tile counts: 130 cells in tiles of 64 give (130
    // + 63) / 64 = 3.
    const int tilesX = (gw + cfg.tileSize - 1) / cfg.tileSize, tilesZ = (gh + cfg.tileSize - 1) / cfg.tileSize;
    // Only a coarse limit, ahead of the voxelising: tiles without ground make no layer, so a grid
    // may have more tiles than kMaxTileLayers. The exact count is checked once the layers exist.
    if (double(tilesX) * double(tilesZ) > 4.0 * kMaxTileLayers)
        return fail(error, std::to_string(tilesX) + " x " + std::to_string(tilesZ) +
                               " tiles are too many (at most " + std::to_string(kMaxTileLayers) +
                               " with ground); raise the tile size"),
               nullptr;

    auto impl = std::make_unique<Impl>();
    Impl& m = *impl;
    m.settings = s;
    m.bakeKey = bakeKey(geometry, s);
    m.tileWidth = float(cfg.tileSize) * cfg.cs;
    m.tilesX = tilesX;
    m.tilesZ = tilesZ;
    // The cache and both meshes get this same origin, and tileAt measures from it, so tile
    // coordinates mean the same in all of them. Its height already includes the half cell taken
    // off above.
    rcVcopy(m.origin, bmin);
    // Cuts beyond kMaxNavCuts are dropped, and cutCount reports only those kept.
    const int cuts = std::min<int>(static_cast<int>(geometry.cuts.size()), kMaxNavCuts);
    // Must be filled before the cache makes any polygons, because flagsOf reads it for each
    // polygon and takes its size as the number of cuts.
    m.cutStates.assign(static_cast<size_t>(cuts), NavCutState::Open);

    // The cuts' boxes grown by the agent radius (and a cell), as ground polygons.
    struct CutShape {
        // The corners' heights stay 0: Recast marks by the outline in x and z and takes the
        // vertical range from ymin and ymax.
        float corners[4 * 3];
        float ymin, ymax;
    };
    std::vector<CutShape> cutShapes(static_cast<size_t>(cuts));
    m.cutTiles.resize(static_cast<size_t>(cuts));
    for (int i = 0; i < cuts; ++i) {
        const NavGeometry::Cut& c = geometry.cuts[static_cast<size_t>(i)];
        const float grow = s.agentRadius + s.cellSize;
        const Vec3 ax = c.rotation * Vec3{c.halfExtents.x + grow, 0, 0};
        const Vec3 az = c.rotation * Vec3{0, 0, c.halfExtents.z + grow};
        // The corners run round the rectangle in order. Swapping two neighbours would make the
        // outline cross itself, and the inside test would no longer cover the box.
        const Vec3 pts[4] = {c.centre - ax - az, c.centre + ax - az, c.centre + ax + az, c.centre - ax + az};
        CutShape& shape = cutShapes[static_cast<size_t>(i)];
        float lo[2] = {pts[0].x, pts[0].z}, hi[2] = {pts[0].x, pts[0].z};
        for (int k = 0; k < 4; ++k) {
            shape.corners[k * 3] = pts[k].x, shape.corners[k * 3 + 1] = 0, shape.corners[k * 3 + 2] = pts[k].z;
            lo[0] = std::min(lo[0], pts[k].x), hi[0] = std::max(hi[0], pts[k].x);
            lo[1] = std::min(lo[1], pts[k].z), hi[1] = std::max(hi[1], pts[k].z);
        }
        const float height = std::fabs((c.rotation * Vec3{0, c.halfExtents.y, 0}).y) + c.halfExtents.y;
        // Reaches a climb below the box, so that ground a step lower than its bottom is marked as
        // well.
        shape.ymin = c.centre.y - height - s.agentMaxClimb;
        shape.ymax = c.centre.y + height;
        // Floor comes before the cast because a cast alone rounds towards zero. With tiles 16
        // wide, a box from -3 to 20 gives -1, clamped to 0, and 1, so the cut covers tiles 0 to 1,
        // both included.
        NavTile a = {std::clamp(int(std::floor((lo[0] - bmin[0]) / m.tileWidth)), 0, m.tilesX - 1),
                     std::clamp(int(std::floor((lo[1] - bmin[2]) / m.tileWidth)), 0, m.tilesZ - 1)};
        NavTile b = {std::clamp(int(std::floor((hi[0] - bmin[0]) / m.tileWidth)), 0, m.tilesX - 1),
                     std::clamp(int(std::floor((hi[1] - bmin[2]) / m.tileWidth)), 0, m.tilesZ - 1)};
        // Kept so that setCut and cutPolygons search only these tiles. The range must cover each
        // polygon that carries the cut's area, or a change of state would miss some.
        m.cutTiles[static_cast<size_t>(i)] = {a, b};
    }

    std::vector<LayerData> layers;
    // Frees on every way out the layers that nobody has taken over. An entry handed on has its
    // pointer set to null, which dtFree ignores.
    struct FreeLayers {
        std::vector<LayerData>& l;
        ~FreeLayers() {
            for (LayerData& d : l) dtFree(d.data);
        }
    } freeLayers{layers};
    if (bake) {
        if (!readBake(*bake, m, cfg.tileSize, layers, error)) return nullptr;
    } else {
        // Walkable triangles get the slope test; obstacles stay null (solid, not floor).
        std::vector<unsigned char> areas(static_cast<size_t>(nt), RC_NULL_AREA);
        {
            rcContext ctx(false);
            std::vector<int> walkTris;
            std::vector<int> walkIndex;
            for (int i = 0; i < nt; ++i) {
                // Only walkable triangles are put to the slope test, so the areas come back in a
                // shorter list. If triangles 0 and 2 are walkable and 1 is an obstacle, walkIndex
                // is {0, 2} and the second result belongs to triangle 2.
                if (geometry.triangles[static_cast<size_t>(i)].surface != NavSurface::Walkable) continue;
                walkTris.insert(walkTris.end(), tris.begin() + i * 3, tris.begin() + i * 3 + 3);
                walkIndex.push_back(i);
            }
            std::vector<unsigned char> walkAreas(walkIndex.size(), RC_NULL_AREA);
            if (!walkIndex.empty())
                rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, walkTris.data(),
                                        static_cast<int>(walkIndex.size()), walkAreas.data());
            for (size_t k = 0; k < walkIndex.size(); ++k) areas[static_cast<size_t>(walkIndex[k])] = walkAreas[k];
        }

        // Each triangle goes to every tile whose bordered box its bounds overlap.
        const float border = float(cfg.borderSize) * cfg.cs;
        // One list of triangle numbers per tile, stored row by row: tile (x, z) is at z * tilesX +
        // x.
        std::vector<std::vector<int>> tileTris(static_cast<size_t>(m.tilesX * m.tilesZ));
        // Finds the first and last tile along one axis. With tiles 16 wide and a border of 1.25, a
        // triangle from 15 to 15.5 gives 13.75 / 16, so tile 0, and 16.75 / 16, so tile 1: it lies
        // in tile 0 but also in tile 1's border.
        auto tileRange = [&](float lo, float hi, float o, int n, int& a, int& b) {
            a = std::clamp(int(std::floor((lo - border - o) / m.tileWidth)), 0, n - 1);
            b = std::clamp(int(std::floor((hi + border - o) / m.tileWidth)), 0, n - 1);
        };
        for (int i = 0; i < nt; ++i) {
            const Vec3& a = geometry.vertices[static_cast<size_t>(tris[size_t(i) * 3])];
            const Vec3& b = geometry.vertices[static_cast<size_t>(tris[size_t(i) * 3 + 1])];
            const Vec3& c = geometry.vertices[static_cast<size_t>(tris[size_t(i) * 3 + 2])];
            int x0, x1, z0, z1;
            tileRange(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), bmin[0], m.tilesX, x0, x1);
            tileRange(std::min({a.z, b.z, c.z}), std::max({a.z, b.z, c.z}), bmin[2], m.tilesZ, z0, z1);
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) tileTris[size_t(z * m.tilesX + x)].push_back(i);
        }

        std::vector<int> tileTriIndex;
        std::vector<unsigned char> tileAreas;
        for (int tz = 0; tz < m.tilesZ; ++tz) {
            for (int tx = 0; tx < m.tilesX; ++tx) {
                const std::vector<int>& mine = tileTris[size_t(tz * m.tilesX + tx)];
                // A tile without triangles adds no layer, so its place in the grid simply stays
                // empty.
                if (mine.empty()) continue;
                rcConfig tc = cfg;
                // Only x and z differ from tile to tile. The shared vertical range gives all tiles
                // the same height steps, so a floor that crosses an edge gets the same cell height
                // on both sides.
                rcVcopy(tc.bmin, bmin);
                rcVcopy(tc.bmax, bmax);
                tc.bmin[0] = bmin[0] + float(tx) * m.tileWidth - border;
                tc.bmin[2] = bmin[2] + float(tz) * m.tileWidth - border;
                tc.bmax[0] = bmin[0] + float(tx + 1) * m.tileWidth + border;
                tc.bmax[2] = bmin[2] + float(tz + 1) * m.tileWidth + border;
                TileBuild b;
                rcContext* ctx = &b.ctx;
                b.solid = rcAllocHeightfield();
                if (!b.solid || !rcCreateHeightfield(ctx, *b.solid, tc.width, tc.height, tc.bmin, tc.bmax, tc.cs, tc.ch))
                    return fail(error, "out of memory (heightfield)"), nullptr;
                // Cleared rather than made anew, so the lists keep their memory from tile to tile.
                tileTriIndex.clear();
                tileAreas.clear();
                // Both lists grow together: entry k of the areas belongs to indices 3k to 3k + 2.
                for (int i : mine) {
                    tileTriIndex.insert(tileTriIndex.end(), tris.begin() + i * 3, tris.begin() + i * 3 + 3);
                    tileAreas.push_back(areas[static_cast<size_t>(i)]);
                }
                // The climb is the distance within which merged spans keep the walkable area, so a
                // floor lying just under an obstacle's top does not lose it by chance of order.
                if (!rcRasterizeTriangles(ctx, verts, nv, tileTriIndex.data(), tileAreas.data(), int(tileAreas.size()),
                                          *b.solid, tc.walkableClimb))
                    return fail(error, "rasterization failed"), nullptr;
                // The order matters. This filter makes low steps walkable and would undo the other
                // two if it ran after them; the ledge and headroom filters then only take ground
                // away.
                rcFilterLowHangingWalkableObstacles(ctx, tc.walkableClimb, *b.solid);
                rcFilterLedgeSpans(ctx, tc.walkableHeight, tc.walkableClimb, *b.solid);
                rcFilterWalkableLowHeightSpans(ctx, tc.walkableHeight, *b.solid);
                b.chf = rcAllocCompactHeightfield();
                if (!b.chf || !rcBuildCompactHeightfield(ctx, tc.walkableHeight, tc.walkableClimb, *b.solid, *b.chf))
                    return fail(error, "out of memory (compact heightfield)"), nullptr;
                // Freed early, since the compact field replaces it and both at once would raise
                // the peak memory. The null keeps the destructor from freeing it again.
                rcFreeHeightField(b.solid);
                b.solid = nullptr;
                if (!rcErodeWalkableArea(ctx, tc.walkableRadius, *b.chf)) return fail(error, "erosion failed"), nullptr;
                // Islands smaller than the minimum region area are dropped, as in one mesh; regions
                // that reach the tile's border are kept, since they may go on in the next tile.
                if (tc.minRegionArea > 0) {
                    // Watershed partitioning needs the distance field first, and the && skips the
                    // regions if that fails. The monotone way needs no distance field.
                    const bool regions = s.partition == NavPartition::Watershed
                                             ? rcBuildDistanceField(ctx, *b.chf) &&
                                                   rcBuildRegions(ctx, *b.chf, tc.borderSize, tc.minRegionArea, tc.mergeRegionArea)
                                             : rcBuildRegionsMonotone(ctx, *b.chf, tc.borderSize, tc.minRegionArea,
                                                                      tc.mergeRegionArea);
                    if (!regions) return fail(error, "region partitioning failed"), nullptr;
                    // Region 0 means the cell belongs to no region, either because it was never
                    // walkable or because its island was dropped. Cells in the border carry a
                    // border region, which is not 0, and so keep their area.
                    for (int i = 0; i < b.chf->spanCount; ++i)
                        if (b.chf->spans[i].reg == 0) b.chf->areas[i] = RC_NULL_AREA;
                }
                // Marking leaves null cells alone, so eroded and dropped ground stays unwalkable
                // inside a cut. Where two cuts overlap, the one with the higher number is marked
                // last and keeps the cells.
                for (int i = 0; i < cuts; ++i) {
                    const CutShape& c = cutShapes[static_cast<size_t>(i)];
                    rcMarkConvexPolyArea(ctx, c.corners, 4, c.ymin, c.ymax, static_cast<unsigned char>(kCutArea0 + i), *b.chf);
                }
                b.layers = rcAllocHeightfieldLayerSet();
                // Splits floors that lie above each other into flat layers, such as the ground and
                // a bridge over it, and leaves out the border, which has done its work by now.
                if (!b.layers || !rcBuildHeightfieldLayers(ctx, *b.chf, tc.borderSize, tc.walkableHeight, *b.layers))
                    return fail(error, "height layers failed"), nullptr;
                // Layers past kMaxLayersPerTile are left out; forEachTile reads a tile's layers
                // into an array of that size.
                for (int i = 0; i < std::min(b.layers->nlayers, kMaxLayersPerTile); ++i) {
                    const rcHeightfieldLayer& l = b.layers->layers[i];
                    dtTileCacheLayerHeader header{};
                    header.magic = DT_TILECACHE_MAGIC;
                    header.version = DT_TILECACHE_VERSION;
                    header.tx = tx;
                    // Detour calls its second tile axis y, but it is the world's z.
                    header.ty = tz;
                    // Tells apart the layers stacked at one place. The cache refuses a second
                    // layer with the same tx, ty and tlayer.
                    header.tlayer = i;
                    dtVcopy(header.bmin, l.bmin);
                    dtVcopy(header.bmax, l.bmax);
                    header.width = static_cast<unsigned char>(l.width);
                    header.height = static_cast<unsigned char>(l.height);
                    header.minx = static_cast<unsigned char>(l.minx);
                    header.maxx = static_cast<unsigned char>(l.maxx);
                    header.miny = static_cast<unsigned char>(l.miny);
                    header.maxy = static_cast<unsigned char>(l.maxy);
                    header.hmin = static_cast<unsigned short>(l.hmin);
                    header.hmax = static_cast<unsigned short>(l.hmax);
                    LayerData d;
                    if (dtStatusFailed(dtBuildTileCacheLayer(&m.compressor, &header, l.heights, l.areas, l.cons, &d.data, &d.size)))
                        return fail(error, "out of memory (tile layer)"), nullptr;
                    layers.push_back(d);
                }
            }
        }
    }
    // Reached by both paths: a level without walkable ground ends here, whether its layers were
    // built or read.
    if (layers.empty()) return fail(error, "no walkable area"), nullptr;
    if (int(layers.size()) > kMaxTileLayers)
        return fail(error, std::to_string(layers.size()) + " tile layers are too many (at most " +
                               std::to_string(kMaxTileLayers) + "); raise the tile size"),
               nullptr;

    // Rounded up to a power of two because tile numbers take whole bits of a reference: 300 layers
    // give 512 tiles and 9 bits.
    const int maxTiles = int(dtNextPow2(unsigned(layers.size())));
    const int tileBits = int(dtIlog2(unsigned(maxTiles)));
    // Set before any tile is made, since process asks this object for flags. The Impl lives on the
    // heap, so the address still holds after the pointer is moved into the NavMesh at the end.
    m.process.mesh = &m;
    dtTileCacheParams tcp{};
    rcVcopy(tcp.orig, bmin);
    tcp.cs = cfg.cs;
    tcp.ch = cfg.ch;
    tcp.width = cfg.tileSize;
    tcp.height = cfg.tileSize;
    // These three are in world units, unlike the whole cells in cfg; the cache converts them
    // itself.
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentMaxClimb;
    tcp.maxSimplificationError = s.maxSimplificationError;
    tcp.maxTiles = maxTiles;
    // Counts pieces, not boxes: a long box may be split into several, and addObstacle keeps the
    // sum within this limit.
    tcp.maxObstacles = kMaxNavObstaclePieces;
    m.cache.reset(dtAllocTileCache());
    // The cache keeps pointers to the allocator, compressor and process, so these members have to
    // outlive it.
    if (!m.cache || dtStatusFailed(m.cache->init(&tcp, &m.alloc, &m.compressor, &m.process)))
        return fail(error, "tile cache init failed"), nullptr;
    dtNavMeshParams np{};
    rcVcopy(np.orig, bmin);
    np.tileWidth = m.tileWidth;
    np.tileHeight = m.tileWidth;
    np.maxTiles = maxTiles;
    // Tile and polygon numbers share 22 bits of a 32-bit reference, which leaves the 10 bits
    // Detour demands for telling a replaced tile from its successor. With 512 tiles, 22 - 9 = 13
    // bits remain, or 8192 polygons per tile.
    np.maxPolys = 1 << (22 - tileBits);
    m.mesh.reset(dtAllocNavMesh());
    if (!m.mesh || dtStatusFailed(m.mesh->init(&np))) return fail(error, "navigation mesh init failed"), nullptr;
    // Made with the same parameters, so references are laid out alike. Cuts and obstacles are
    // applied to the other mesh only, and this one keeps the ground as first built.
    m.openMesh.reset(dtAllocNavMesh());
    if (!m.openMesh || dtStatusFailed(m.openMesh->init(&np))) return fail(error, "navigation mesh init failed"), nullptr;
    for (LayerData& d : layers) {
        // Ownership passes only on success. After a failure the pointer is still in the list, and
        // freeLayers releases it.
        if (dtStatusFailed(m.cache->addTile(d.data, d.size, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
            return fail(error, bake ? "the bake is damaged (a tile's layer twice)" : "tile cache is full"), nullptr;
        d.data = nullptr;  // the cache owns it now
    }
    // The open mesh gets the same tiles in the same order (so the same references), copied from
    // the mesh's as the cache makes them; making them from the layers again cost as much again.
    {
        std::vector<LayerData> copies;
        FreeLayers freeCopies{copies};
        // Clears the pointer on each way out of the block, early returns included. Otherwise later
        // rebuilds would push copies into a list that no longer exists.
        struct Copying {
            TileMeshProcess& p;
            ~Copying() { p.copies = nullptr; }
        } copying{m.process};
        m.process.copies = &copies;
        for (int tz = 0; tz < m.tilesZ; ++tz)
            for (int tx = 0; tx < m.tilesX; ++tx) {
                // Makes all layers at this place at once, calling process for each one that has
                // polygons. A place without layers succeeds and leaves copies empty.
                if (dtStatusFailed(m.cache->buildNavMeshTilesAt(tx, tz, m.mesh.get())))
                    return fail(error, "tile build failed"), nullptr;
                for (LayerData& c : copies) {
                    if (dtStatusFailed(m.openMesh->addTile(c.data, c.size, DT_TILE_FREE_DATA, 0, nullptr)))
                        return fail(error, "tile build failed"), nullptr;
                    c.data = nullptr;  // the open mesh owns it now
                }
                // All pointers in it are null by now, so nothing is lost, and the next tile starts
                // with an empty list.
                copies.clear();
            }
    }
    m.rebuilt.clear();
    {
        const dtNavMesh& nm = *m.mesh;
        int polys = 0;
        for (int i = 0; i < nm.getMaxTiles(); ++i) {
            const dtMeshTile* t = nm.getTile(i);
            // Slots not in use have no header.
            if (!t || !t->header) continue;
            polys += t->header->polyCount;
            // Obstacles split polygons when a tile is rebuilt, so half the numbers are kept free:
            // with room for 8192, a tile may start with at most 4096.
            if (t->header->polyCount > np.maxPolys / 2)
                return fail(error, "a tile of " + std::to_string(t->header->polyCount) +
                                       " polygons leaves too little room for cuts; lower the tile size"),
                       nullptr;
        }
        // Layers can exist and still yield no polygons, so the earlier check for empty layers is
        // not enough.
        if (polys == 0) return fail(error, "no walkable area"), nullptr;
    }
    m.query.reset(dtAllocNavMeshQuery());
    if (!m.query || dtStatusFailed(m.query->init(m.mesh.get(), Impl::kMaxNodes)))
        return fail(error, "navigation query init failed"), nullptr;
    m.openQuery.reset(dtAllocNavMeshQuery());
    if (!m.openQuery || dtStatusFailed(m.openQuery->init(m.openMesh.get(), Impl::kMaxNodes)))
        return fail(error, "navigation query init failed"), nullptr;
    // A polygon passes a filter if it has an included flag and no excluded one. So
    // ShutButMonstersPass stops the plain filter but not the monsters', Shut stops both, and the
    // open filter ignores cuts altogether.
    m.filter.setIncludeFlags(kWalkFlag);
    m.filter.setExcludeFlags(kShutFlag | kShutButMonstersFlag);
    m.monsterFilter.setIncludeFlags(kWalkFlag);
    m.monsterFilter.setExcludeFlags(kShutFlag);
    m.openFilter.setIncludeFlags(kWalkFlag);
    m.openFilter.setExcludeFlags(0);
    return std::shared_ptr<NavMesh>(new NavMesh(std::move(impl)));
}

// ---------------------------------------------------------------------------
// The grid

float NavMesh::tileWidth() const { return impl_->tileWidth; }
int NavMesh::tilesX() const { return impl_->tilesX; }
int NavMesh::tilesZ() const { return impl_->tilesZ; }

// Points outside the grid get the nearest edge tile, so the result is a valid tile for each finite
// position. The height plays no part, and all layers at a place share one tile.
NavTile NavMesh::tileAt(Vec3 p) const {
    const Impl& m = *impl_;
    return {std::clamp(int(std::floor((p.x - m.origin[0]) / m.tileWidth)), 0, m.tilesX - 1),
            std::clamp(int(std::floor((p.z - m.origin[2]) / m.tileWidth)), 0, m.tilesZ - 1)};
}

namespace {

// Calls f for each tile in use. With all set, the range is ignored and the mesh's slots are
// walked; otherwise a to b is walked, both ends included, with each stacked layer visited on its
// own.
template <typename F>
void forEachTile(const dtNavMesh& nm, bool all, NavTile a, NavTile b, F f) {
    if (all) {
        for (int i = 0; i < nm.getMaxTiles(); ++i)
            if (const dtMeshTile* t = nm.getTile(i); t && t->header) f(*t);
        return;
    }
    const dtMeshTile* tiles[kMaxLayersPerTile];
    for (int z = a.z; z <= b.z; ++z)
        for (int x = a.x; x <= b.x; ++x) {
            const int n = nm.getTilesAt(x, z, tiles, kMaxLayersPerTile);
            for (int i = 0; i < n; ++i)
                if (tiles[i]->header) f(*tiles[i]);
        }
}

}  // namespace

// Counts the mesh as it stands, so the number can change when obstacles cause tiles to be rebuilt.
// The open mesh is not included.
int NavMesh::polygonCount() const {
    int n = 0;
    forEachTile(*impl_->mesh, true, {}, {}, [&](const dtMeshTile& t) { n += t.header->polyCount; });
    return n;
}

int NavMesh::vertexCount() const {
    int n = 0;
    forEachTile(*impl_->mesh, true, {}, {}, [&](const dtMeshTile& t) { n += t.header->vertCount; });
    return n;
}

// ---------------------------------------------------------------------------
// Cuts

int NavMesh::cutCount() const { return static_cast<int>(impl_->cutStates.size()); }

// Counts by area, so the state of the cut makes no difference. The result is 0 for an unknown cut,
// for one that lies on no walkable ground and for one whose ground obstacles have taken away.
int NavMesh::cutPolygons(int cut) const {
    if (cut < 0 || cut >= cutCount()) return 0;
    const auto [a, b] = impl_->cutTiles[static_cast<size_t>(cut)];
    int n = 0;
    forEachTile(*impl_->mesh, false, a, b, [&](const dtMeshTile& t) {
        for (int i = 0; i < t.header->polyCount; ++i) n += t.polys[i].getArea() == kCutArea0 + cut;
    });
    return n;
}

// Rewrites the flags of the cut's polygons in place, with no rebuild. Setting the state it already
// has, or an unknown cut, does nothing and leaves cutChanges as it was.
void NavMesh::setCut(int cut, NavCutState state) const {
    Impl& m = *impl_;
    if (cut < 0 || cut >= cutCount() || m.cutStates[static_cast<size_t>(cut)] == state) return;
    m.beforeChange();
    // Stored before flagsOf is asked, because flagsOf reads the state from this list. Tiles
    // rebuilt later find the new state here as well.
    m.cutStates[static_cast<size_t>(cut)] = state;
    const unsigned short flags = m.flagsOf(static_cast<unsigned char>(kCutArea0 + cut));
    const auto [a, b] = m.cutTiles[static_cast<size_t>(cut)];
    dtNavMesh& nm = *m.mesh;
    forEachTile(nm, false, a, b, [&](const dtMeshTile& t) {
        // A polygon's reference is its tile's base with the polygon's index in the low bits, so
        // one base serves the whole loop.
        const dtPolyRef base = nm.getPolyRefBase(&t);
        for (int i = 0; i < t.header->polyCount; ++i)
            if (t.polys[i].getArea() == kCutArea0 + cut) nm.setPolyFlags(base | dtPolyRef(i), flags);
    });
    ++m.cutChanges;
}

// An unknown cut counts as open, in keeping with flagsOf.
NavCutState NavMesh::cutState(int cut) const {
    return cut >= 0 && cut < cutCount() ? impl_->cutStates[static_cast<size_t>(cut)] : NavCutState::Open;
}

// Also goes up when an obstacle update touches tiles, so a caller can compare it with an earlier
// value to see that the mesh has changed.
std::uint32_t NavMesh::cutChanges() const { return impl_->cutChanges; }

// ---------------------------------------------------------------------------
// Obstacles

namespace {

using Piece = NavMesh::Impl::Piece;

// The bounds the cache gives a piece when it looks for the tiles it touches.
void pieceBounds(const Piece& p, float* lo, float* hi) {
    // The fields of a piece depend on turned. If it is false, a and b are the lowest and highest
    // corners; if true, a is the centre, b the half sizes and yaw the turn.
    if (!p.turned) {
        dtVcopy(lo, p.a);
        dtVcopy(hi, p.b);
        return;
    }
    // About the square root of 2 times the longer half side, enough for any turn. Half sides of 2
    // and 1 give 2.82, while the true half diagonal is 2.24.
    const float r = 1.41f * std::max(p.b[0], p.b[2]);
    lo[0] = p.a[0] - r, lo[1] = p.a[1] - p.b[1], lo[2] = p.a[2] - r;
    hi[0] = p.a[0] + r, hi[1] = p.a[1] + p.b[1], hi[2] = p.a[2] + r;
}

// The piece `i` of `n` along the longer horizontal side, each a cell longer at both ends than its
// share so that neighbours overlap.
Piece split(const Piece& whole, int i, int n, float overlap) {
    Piece p = whole;
    if (whole.turned) {
        const int axis = whole.b[0] >= whole.b[2] ? 0 : 2;
        const float full = whole.b[axis];
        const float share = full / float(n);
        // Along the box's own axis: local x runs along (cos, -sin), local z along (sin, cos).
        const float c = std::cos(whole.yaw), s = std::sin(whole.yaw);
        const float dir[2] = {axis == 0 ? c : s, axis == 0 ? -s : c};
        // The centre of piece i, measured from the box's centre. A half length of 6 in 2 pieces
        // gives a share of 3 and offsets of -6 + 3 = -3 and -6 + 9 = 3.
        const float offset = -full + share * (2.0f * float(i) + 1.0f);
        p.a[0] = whole.a[0] + dir[0] * offset;
        p.a[2] = whole.a[2] + dir[1] * offset;
        p.b[axis] = share + overlap;
        return p;
    }
    const int axis = whole.b[0] - whole.a[0] >= whole.b[2] - whole.a[2] ? 0 : 2;
    const float len = (whole.b[axis] - whole.a[axis]) / float(n);
    // Only inner ends are lengthened, so the outer ends stay where the box ends. From 0 to 12 in 2
    // pieces with an overlap of 0.25, the pieces run from 0 to 6.25 and from 5.75 to 12.
    p.a[axis] = whole.a[axis] + len * float(i) - (i > 0 ? overlap : 0);
    p.b[axis] = whole.a[axis] + len * float(i + 1) + (i + 1 < n ? overlap : 0);
    return p;
}

}  // namespace

// Turns a box into the pieces the cache can take: a turned box if it stands upright at an angle,
// otherwise an axis-aligned one, split until each piece touches few enough tiles.
void NavMesh::Impl::piecesOf(const NavBox& box, std::vector<Piece>& out) const {
    const NavBuildSettings& s = settings;
    const float grow = s.agentRadius + s.cellSize;
    // Half sizes may come in negative; taken as they are, growing them by the radius would shrink
    // the box.
    const Vec3 h = {std::fabs(box.halfExtents.x), std::fabs(box.halfExtents.y), std::fabs(box.halfExtents.z)};
    const Vec3 up = box.rotation * Vec3::up();
    const Vec3 ax = box.rotation * Vec3{1, 0, 0};
    // The inverse of the axis used in split: a turn by yaw takes local x to (cos, -sin) in x and
    // z.
    const float yaw = std::atan2(-ax.z, ax.x);
    // How far the turn is from a quarter turn: within half a degree the box is taken as
    // axis-aligned (the cache's turned boxes touch more tiles).
    const float quarter = 0.5f * kPi;
    // A yaw of 90.3 degrees rounds to one quarter turn and is 0.3 off, so it counts as aligned; 91
    // degrees is 1 off and counts as turned.
    const float offQuarter = std::fabs(yaw - quarter * std::round(yaw / quarter));
    Piece whole;
    // The cache's turned boxes turn about the vertical only, so a tilted box takes the other
    // branch and is cut by its world bounds. The absolute value lets a box standing on its head
    // through as upright.
    if (std::fabs(up.y) > 0.9999f && offQuarter > 0.5f * kDegToRad) {
        whole.turned = true;
        // Lowered by a climb so that the floor is still cut under a box that hangs a little above
        // it.
        const float bottom = box.centre.y - h.y - s.agentMaxClimb, top = box.centre.y + h.y;
        whole.a[0] = box.centre.x, whole.a[1] = 0.5f * (bottom + top), whole.a[2] = box.centre.z;
        whole.b[0] = h.x + grow, whole.b[1] = 0.5f * (top - bottom), whole.b[2] = h.z + grow;
        whole.yaw = yaw;
    } else {
        Vec3 lo = box.centre, hi = box.centre;
        for (int i = 0; i < 8; ++i) {
            // The three bits of i choose the sign on each axis: i = 5 is +x, -y, +z.
            const Vec3 p = box.centre + box.rotation * Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        whole.a[0] = lo.x - grow, whole.a[1] = lo.y - s.agentMaxClimb, whole.a[2] = lo.z - grow;
        whole.b[0] = hi.x + grow, whole.b[1] = hi.y, whole.b[2] = hi.z + grow;
    }
    // The cache records at most DT_MAX_TOUCHED_TILES tiles for an obstacle and leaves the others
    // uncut without a word: halve the pieces until each touches no more.
    dtCompressedTileRef touched[64];
    // Each round splits the whole box afresh rather than the last pieces, so the overlaps do not
    // add up. A long wall touching 20 tiles fails as one piece, may touch about 10 as two and fits
    // as four.
    for (int n = 1;; n *= 2) {
        out.clear();
        bool fits = true;
        for (int i = 0; i < n && fits; ++i) {
            Piece p = n == 1 ? whole : split(whole, i, n, s.cellSize);
            float lo[3], hi[3];
            pieceBounds(p, lo, hi);
            int count = 0;
            // Counts tile layers, not places in the grid: two floors at one place count twice.
            cache->queryTiles(lo, hi, touched, &count, 64);
            fits = count <= DT_MAX_TOUCHED_TILES;
            out.push_back(p);
        }
        // Past 256 pieces a piece is a few cells long: more layers stacked there than the cache
        // can cut at once, which no level has.
        if (fits || n >= 256) return;
    }
}

// Only records the box; the mesh changes at the next updateObstacles. Returns 0 if the pieces
// would go over the limit.
NavObstacleId NavMesh::addObstacle(const NavBox& box) const {
    Impl& m = *impl_;
    // A removed obstacle's record is reused with the room of its lists: a door that swings
    // re-cuts without allocating once it has swung before.
    using Obstacles = decltype(m.obstacles);
    Obstacles::node_type node;
    if (!m.spareObstacles.empty()) {
        node = std::move(m.spareObstacles.back());
        m.spareObstacles.pop_back();
    } else {
        Obstacles fresh;
        // A map node cannot be made by itself, so one is made in a temporary map and taken out.
        node = fresh.extract(fresh.emplace(0, Impl::Obstacle{}).first);
        // Room to lend every record back, and to take down every piece at once.
        if (m.spareObstacles.capacity() <= m.obstacles.size()) m.spareObstacles.reserve(2 * (m.obstacles.size() + 1));
        if (m.toRemove.capacity() < size_t(kMaxNavObstaclePieces)) m.toRemove.reserve(kMaxNavObstaclePieces);
    }
    Impl::Obstacle& ob = node.mapped();
    // Comes before the limit check because the number of pieces is known only after splitting.
    m.piecesOf(box, ob.pieces);
    // A reused record still holds the references of its former obstacle, which must not be removed
    // a second time.
    ob.refs.clear();
    if (m.pieces + int(ob.pieces.size()) > kMaxNavObstaclePieces) {
        // A refused box leaves no trace: the record goes back to the spares, and no id or piece is
        // used up.
        m.spareObstacles.push_back(std::move(node));
        return 0;
    }
    const NavObstacleId id = m.nextObstacle++;
    m.pieces += int(ob.pieces.size());
    node.key() = id;
    // Ids only grow, so the new one belongs at the end, and the hint spares the search.
    m.obstacles.insert(m.obstacles.end(), std::move(node));
    m.toAdd.push_back(id);
    return id;
}

// Ids that are unknown or already removed are ignored. The cut ground comes back only at the next
// updateObstacles.
void NavMesh::removeObstacle(NavObstacleId id) const {
    Impl& m = *impl_;
    auto it = m.obstacles.find(id);
    if (it == m.obstacles.end()) return;
    // Copied out because the record may be reused before the update. The list is empty if the
    // obstacle was never sent to the cache.
    m.toRemove.insert(m.toRemove.end(), it->second.refs.begin(), it->second.refs.end());
    m.pieces -= int(it->second.pieces.size());
    m.spareObstacles.push_back(m.obstacles.extract(it));  // one still to be sent is dropped from toAdd by the update
}

int NavMesh::obstacleCount() const { return int(impl_->obstacles.size()); }

const std::vector<NavTile>& NavMesh::rebuiltTiles() const { return impl_->rebuilt; }

int NavMesh::updateObstacles() const { return impl_->update(); }

// Sends the queued removals and additions to the cache, rebuilds the touched tiles and returns how
// many tile layers were touched. The rebuilt list is emptied even if there is nothing to do, so it
// describes the latest call only.
int NavMesh::Impl::update() {
    rebuilt.clear();
    if (toAdd.empty() && toRemove.empty()) return 0;
    beforeChange();
    std::vector<dtCompressedTileRef>& touched = touchedScratch;
    touched.clear();
    // Collects the tiles an obstacle touches. A reference the cache no longer knows gives null and
    // adds nothing.
    auto touch = [&](dtObstacleRef ref) {
        if (const dtTileCacheObstacle* ob = cache->getObstacleByRef(ref))
            touched.insert(touched.end(), ob->touched, ob->touched + ob->ntouched);
    };
    auto drain = [&] {
        bool upToDate = false;
        // One call to the cache rebuilds at most one tile, so it is called until nothing is left.
        // A failure ends the loop, which might otherwise never finish.
        while (!upToDate)
            if (dtStatusFailed(cache->update(0, mesh.get(), &upToDate))) break;
    };
    // At most 8 requests between drains: each touches at most 8 tiles, and the cache keeps a list
    // of 64 tiles to rebuild, past which it forgets tiles; it also holds at most 64 requests.
    int queued = 0;
    auto request = [&](auto send) {
        if (queued == 8) drain(), queued = 0;
        dtStatus st = send();
        // A full request list is emptied and the request sent once more; other failures go back to
        // the caller.
        if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) drain(), queued = 0, st = send();
        ++queued;
        return st;
    };
    for (dtObstacleRef ref : toRemove) {
        // Has to come before the removal: once that is processed, the reference is dead and its
        // tiles can no longer be looked up.
        touch(ref);
        request([&] { return cache->removeObstacle(ref); });
    }
    toRemove.clear();
    std::vector<dtObstacleRef>& added = addedScratch;
    added.clear();
    for (NavObstacleId id : toAdd) {
        auto it = obstacles.find(id);
        // The obstacle was removed again before this update, so there is nothing to send.
        if (it == obstacles.end()) continue;
        for (const Piece& p : it->second.pieces) {
            dtObstacleRef ref = 0;
            const dtStatus st = request([&] {
                return p.turned ? cache->addBoxObstacle(p.a, p.b, p.yaw, &ref) : cache->addBoxObstacle(p.a, p.b, &ref);
            });
            // Only pieces the cache accepted get a reference, so a later removal never sends a
            // null one.
            if (dtStatusSucceed(st)) it->second.refs.push_back(ref), added.push_back(ref);
        }
    }
    toAdd.clear();
    drain();
    for (dtObstacleRef ref : added) touch(ref);  // known once the cache has processed the request
    std::sort(touched.begin(), touched.end());
    // A tile counts once however many pieces touch it. A door that leaves tiles A and B for B and
    // C gives three.
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // Goes from layers to places in the grid: two layers at the same place make one entry in
    // rebuilt but count as two in the return value.
    for (dtCompressedTileRef ref : touched)
        if (const dtCompressedTile* t = cache->getTileByRef(ref); t && t->header) rebuilt.push_back({t->header->tx, t->header->ty});
    std::sort(rebuilt.begin(), rebuilt.end());
    rebuilt.erase(std::unique(rebuilt.begin(), rebuilt.end()), rebuilt.end());
    // The same counter as setCut uses. It goes up once per update, however many tiles changed.
    if (!touched.empty()) ++cutChanges;
    return int(touched.size());
}

}  // namespace gloam
