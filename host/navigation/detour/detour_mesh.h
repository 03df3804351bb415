#pragma once
// Private to the Detour backend: what a NavMesh holds.

#include <gloam/navigation.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <map>

namespace gloam {

inline const float* dt(const Vec3& v) { return &v.x; }
inline float* dt(Vec3& v) { return &v.x; }
inline Vec3 fromDt(const float* p) { return {p[0], p[1], p[2]}; }

struct DtNavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct DtNavMeshQueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct DtTileCacheDeleter {
    void operator()(dtTileCache* c) const { dtFreeTileCache(c); }
};

// Tile layers are kept as they are: compressing them (LZ4) would save memory, but costs a package
// and time on every rebuild.
struct PlainTileCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, int bufferSize, unsigned char* compressed, int maxCompressedSize,
                      int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, int compressedSize, unsigned char* buffer, int maxBufferSize,
                        int* bufferSize) override;
};

// Sets the flags of every polygon of a tile the cache (re)builds: walkable, and a cut's state on
// the cut's polygons; lowers the tile by the half cell the voxels add (see the build).
// While `copies` is set (the build), it also makes a copy of each tile's Detour data from the
// finished parameters, as the cache does next, for the open mesh: the same tile without making its
// polygons a second time.
struct LayerData;
struct TileMeshProcess final : dtTileCacheMeshProcess {
    NavMesh::Impl* mesh = nullptr;
    std::vector<LayerData>* copies = nullptr;
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

// Polygon flag set on every walkable polygon; queries include it. Polygons with
// flags 0 are invisible to queries, so it must never be left out.
inline constexpr unsigned short kWalkFlag = 0x01;
// Polygons of a cut that is shut (to every walker, or to all but monsters).
inline constexpr unsigned short kShutFlag = 0x02;
inline constexpr unsigned short kShutButMonstersFlag = 0x04;
// Area ids of the cuts: kCutArea0 + cut index (Recast's walkable area is 63).
inline constexpr unsigned char kCutArea0 = 1;

// A walker that holds a path search it has not run yet (NavWalker's deferred plan). The mesh settles
// every such search before its polygons or flags change, so that each runs on the mesh it was asked
// on.
struct NavPlanHolder {
    virtual void settle() = 0;

protected:
    ~NavPlanHolder() = default;
};

// A tile's layer as the cache stores it, or a tile's Detour data (dtAlloc'ed; the cache or the mesh
// frees it once added).
struct LayerData {
    unsigned char* data = nullptr;
    int size = 0;
};

// How many corners a walker's step asks for first (nav_walker.cpp), for tests: at the step's full
// count (8) every step asks for all of them, as it did before it asked for fewer first.
extern int g_walkerFirstCorners;
// Whether a walker takes the height its corridor's move found (inside the polygon), for tests: off,
// it asks Detour for the height after every move, as it did before.
extern bool g_walkerKeepsMoveHeight;

inline constexpr int kMaxLayersPerTile = 32;
// Tile and polygon ids share 22 bits of a polygon reference: at most 4096 tile layers leave 1024
// polygons to each.
inline constexpr int kMaxTileLayers = 4096;

struct NavMesh::Impl {
    NavBuildSettings settings;
    std::uint64_t bakeKey = 0;  // of the geometry and settings it was made from (NavMesh::bakeKey)
    // Declared before the mesh and the cache: freed after them.
    PlainTileCompressor compressor;
    dtTileCacheAlloc alloc;
    TileMeshProcess process;
    std::unique_ptr<dtNavMesh, DtNavMeshDeleter> mesh;
    std::unique_ptr<dtTileCache, DtTileCacheDeleter> cache;
    // Scratch state for every query of this mesh (main thread only).
    std::unique_ptr<dtNavMeshQuery, DtNavMeshQueryDeleter> query;
    // The mesh as built, before any obstacle: what can be reached once every door, grate and
    // prop is out of the way (findPath through cuts). Its tiles are never rebuilt.
    std::unique_ptr<dtNavMesh, DtNavMeshDeleter> openMesh;
    std::unique_ptr<dtNavMeshQuery, DtNavMeshQueryDeleter> openQuery;
    dtQueryFilter filter;          // every walker: shut cuts of both kinds excluded
    dtQueryFilter monsterFilter;   // walkers that pass monster doors
    dtQueryFilter openFilter;      // as if every cut were open
    std::vector<NavCutState> cutStates;
    std::vector<std::pair<NavTile, NavTile>> cutTiles;  // the tile range each cut's polygons lie in
    std::uint32_t cutChanges = 0;

    // The tile grid.
    float origin[3] = {};
    float tileWidth = 0;
    int tilesX = 0, tilesZ = 0;

    // Obstacles: each of ours is one or more of the cache's (pieces of a long box).
    struct Piece {
        bool turned = false;         // an upright box turned about the vertical, else axis-aligned
        float a[3] = {}, b[3] = {};  // bounds; centre and half extents when turned
        float yaw = 0;               // radians, the cache's sense
    };
    struct Obstacle {
        std::vector<Piece> pieces;
        std::vector<dtObstacleRef> refs;  // the cache's, once its add requests went out
    };
    std::map<NavObstacleId, Obstacle> obstacles;
    std::vector<std::map<NavObstacleId, Obstacle>::node_type> spareObstacles;  // removed, their lists kept for reuse
    NavObstacleId nextObstacle = 1;
    int pieces = 0;                           // pieces standing or asked for
    std::vector<NavObstacleId> toAdd;         // in the order asked
    std::vector<dtObstacleRef> toRemove;
    std::vector<NavTile> rebuilt;             // by the last update, in grid order
    std::vector<dtCompressedTileRef> touchedScratch;  // update()'s, kept with their room
    std::vector<dtObstacleRef> addedScratch;

    // Sends the queued requests to the cache and rebuilds tiles until it is up to date.
    int update();
    // The pieces for `box`, grown and cut so that none touches more tiles than the cache can
    // record for one obstacle.
    /// The box's pieces, into `out` (emptied first).
    void piecesOf(const NavBox& box, std::vector<Piece>& out) const;
    // Cuts of this mesh: flag of the polygons of area `area` by the cut's state.
    unsigned short flagsOf(unsigned char area) const;

    static constexpr int kMaxPathPolys = 1024;
    static constexpr int kMaxNodes = 4096;

    struct Snap {
        dtPolyRef ref = 0;
        Vec3 point;
        bool overPoly = false;
    };
    // Nearest polygon and point within `horizontal` metres sideways and the agent's
    // height up and down. The box search can return points in its corners, so the
    // horizontal distance is checked again here.
    Snap snap(Vec3 p, float horizontal, bool open = false) const;
    // A destination's stand-in: the nearest mesh point within the snap distance, or if there
    // is none, within the search distance (the wide search costs many times more).
    Snap snapDestination(Vec3 p, bool open = false) const {
        Snap s = snap(p, settings.snapDistance, open);
        return s.ref ? s : snap(p, settings.searchDistance, open);
    }
    // The end of a path that cannot reach `end`: the polygon of the path (its first `n`) that
    // comes nearest to it, and that point. Detour ends such a path where its search got
    // nearest by its estimate, which on a tile's edge can be a polygon beside the nearest one.
    // Returns how many polygons the path keeps.
    int partialEnd(const dtPolyRef* polys, int n, Vec3 end, Vec3& point, bool open = false) const;
    // The walkers of this mesh, registered for their lifetime.
    mutable std::vector<NavPlanHolder*> walkers;
    // Counts the changes of the polygons and their flags (walkers keep answers until it moves).
    mutable std::uint32_t changes = 0;
    // Called before the polygons or their flags change: every deferred search runs now.
    void beforeChange() const;

    // Whether a snapped stand-in counts as the asked point itself.
    bool closeEnough(Vec3 asked, Vec3 snapped) const;
    // Surface height at `p` on polygon `ref`, falling back to the closest point of
    // the polygon when `p` lies on its edge (getPolyHeight fails there).
    float heightOn(dtPolyRef ref, Vec3 p) const;
};

// The layers of `bake` (NavMesh::bake's bytes) for the mesh `m`, whose key and tile grid are set,
// in the order they were built. False, with the reason in `error`, when the bake's key is not
// m's or anything in it is out of place; `layers` then holds what was read (the caller frees it).
bool readBake(std::string_view bake, const NavMesh::Impl& m, int tileSize, std::vector<LayerData>& layers,
              std::string* error);

}  // namespace gloam
