#pragma once
// Private to the Detour backend: what a NavMesh holds.

#include <gloam/navigation.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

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

// Polygon flag set on every walkable polygon; queries include it. Polygons with
// flags 0 are invisible to queries, so it must never be left out.
inline constexpr unsigned short kWalkFlag = 0x01;
// Polygons of a cut that is shut (to every walker, or to all but monsters).
inline constexpr unsigned short kShutFlag = 0x02;
inline constexpr unsigned short kShutButMonstersFlag = 0x04;
// Area ids of the cuts: kCutArea0 + cut index (Recast's walkable area is 63).
inline constexpr unsigned char kCutArea0 = 1;

struct NavMesh::Impl {
    NavBuildSettings settings;
    std::unique_ptr<dtNavMesh, DtNavMeshDeleter> mesh;
    // Scratch state for every query of this mesh (main thread only).
    std::unique_ptr<dtNavMeshQuery, DtNavMeshQueryDeleter> query;
    dtQueryFilter filter;          // every walker: shut cuts of both kinds excluded
    dtQueryFilter monsterFilter;   // walkers that pass monster doors
    dtQueryFilter openFilter;      // as if every cut were open
    std::vector<std::vector<dtPolyRef>> cutPolys;
    std::vector<NavCutState> cutStates;
    std::uint32_t cutChanges = 0;
    int polygons = 0;
    int vertices = 0;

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
    Snap snap(Vec3 p, float horizontal) const;
    // A destination's stand-in: the nearest mesh point within the snap distance, or if there
    // is none, within the search distance (the wide search costs many times more).
    Snap snapDestination(Vec3 p) const {
        Snap s = snap(p, settings.snapDistance);
        return s.ref ? s : snap(p, settings.searchDistance);
    }
    // Whether a snapped stand-in counts as the asked point itself.
    bool closeEnough(Vec3 asked, Vec3 snapped) const;
    // Surface height at `p` on polygon `ref`, falling back to the closest point of
    // the polygon when `p` lies on its edge (getPolyHeight fails there).
    float heightOn(dtPolyRef ref, Vec3 p) const;
};

}  // namespace gloam
