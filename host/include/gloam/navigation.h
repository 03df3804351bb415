#pragma once
// Navigation meshes: building one from triangle soup and asking it for paths,
// surface traces and nearest points. The backend stays behind this header; no
// backend type appears here.
//
// Frame and units as everywhere in gloam: metres, left-handed, Y up. A triangle
// faces up when its corners run clockwise seen from above (the front-face rule of
// a left-handed frame); `NavGeometry::addBox` and `addQuad` wind their faces so.
//
// Everything here runs on the main thread. A NavMesh owns one query object whose
// scratch state is reused by every query, so queries are not re-entrant across
// threads (there are none in gloam).

#include <gloam/math.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

/// What a triangle of the input soup is for.
enum class NavSurface : std::uint8_t {
    /// Agents may stand on it where it is flat enough (see `NavBuildSettings::agentMaxSlope`).
    Walkable,
    /// Solid, never stood on: it only blocks (walls, crates, furniture). A top lower
    /// than `agentMaxClimb` above walkable ground next to it is still stepped onto.
    Obstacle,
};

/// A box that blocks walkers while it stands (a door, a grate, boards, a prop): world centre, half
/// extents along its own axes, and its turn. Turns about the vertical cut as turned boxes; any
/// other tilt cuts the box's upright bounds.
struct NavBox {
    Vec3 centre;
    Vec3 halfExtents;
    Quat rotation;
};

/// Triangle soup fed to the mesh builder.
struct NavGeometry {
    struct Triangle {
        int a = 0, b = 0, c = 0;
        NavSurface surface = NavSurface::Walkable;
    };
    /// A place where a door opened for the monster stands: the mesh gets polygons of its own under
    /// the box (grown by the agent radius), which NavMesh::setCut closes and opens by their flags,
    /// without a rebuild, to every walker or to all but the monster. Blockers that close the way to
    /// everyone are obstacles instead (NavMesh::addObstacle).
    using Cut = NavBox;
    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;
    std::vector<Cut> cuts;  ///< at most kMaxNavCuts; later ones are left out

    /// One triangle; faces up when a, b, c run clockwise seen from above.
    void addTriangle(Vec3 a, Vec3 b, Vec3 c, NavSurface surface);
    /// A quad a-b-c-d (clockwise seen from its front) as two triangles.
    void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, NavSurface surface);
    /// Axis-aligned horizontal floor rectangle at height y, from (minX, minZ) to (maxX, maxZ).
    void addFloor(float minX, float minZ, float maxX, float maxZ, float y,
                  NavSurface surface = NavSurface::Walkable);
    /// A closed box (12 triangles, faces outward) of half extents `halfExtents`,
    /// centred on `centre` and turned by `rotation`.
    void addBox(Vec3 centre, Vec3 halfExtents, Quat rotation, NavSurface surface);
    /// A closed box given by its eight corners (any affine image of a box: turned, scaled,
    /// sheared): corner i lies on the +x side when bit 0 of i is set, +y for bit 1, +z for bit 2.
    void addCuboid(const Vec3 (&corners)[8], NavSurface surface);
    /// Appends `other` (indices are rebased).
    void append(const NavGeometry& other);
};

/// How many cuts one mesh holds (each takes one of Recast's area ids).
inline constexpr int kMaxNavCuts = 60;

/// How many pieces the obstacles of one mesh are cut into at most (a box spanning many tiles is
/// cut in several).
inline constexpr int kMaxNavObstaclePieces = 1024;

/// An obstacle of a mesh (NavMesh::addObstacle); 0 is none.
using NavObstacleId = std::uint32_t;

/// A tile of a mesh by its column (x) and row (z) on the tile grid.
struct NavTile {
    int x = 0, z = 0;
    friend bool operator==(NavTile a, NavTile b) { return a.x == b.x && a.z == b.z; }
    friend bool operator<(NavTile a, NavTile b) { return a.z != b.z ? a.z < b.z : a.x < b.x; }
};

/// How a cut stands: open, shut to every walker, or shut to all but the walkers that pass
/// monster doors (the level opens those doors for its monster).
enum class NavCutState : std::uint8_t { Open, Shut, ShutButMonstersPass };

/// How the walkable area is cut into regions before polygons are made.
enum class NavPartition : std::uint8_t {
    Watershed,  ///< best polygons, slowest
    Monotone,   ///< faster, long thin polygons
};

/// Build settings. Lengths in metres, slope in degrees, areas in square metres.
/// Recast works on a voxel grid: horizontal lengths are rounded to `cellSize`,
/// vertical ones to `cellHeight`.
struct NavBuildSettings {
    float cellSize = 0.2f;            ///< voxel width and depth
    float cellHeight = 0.1f;          ///< voxel height
    float agentHeight = 2.0f;         ///< clearance an agent needs above the floor
    float agentRadius = 0.4f;         ///< the walkable area keeps this far from walls and edges
    float agentMaxClimb = 0.4f;       ///< highest step an agent walks up
    float agentMaxSlope = 45.0f;      ///< steepest walkable slope
    float maxEdgeLength = 12.0f;      ///< unused: tiles do not split long border edges
    float maxSimplificationError = 1.3f;  ///< border deviation allowed, in cells
    float minRegionArea = 0.64f;      ///< islands smaller than this are dropped
    float mergeRegionArea = 8.0f;     ///< used only by the filter that drops small islands
    int maxVertsPerPoly = 6;          ///< 3..6
    float detailSampleDistance = 1.2f;    ///< height sampling step of the detail mesh (0: none)
    float detailSampleMaxError = 0.1f;    ///< unused: tiles rebuilt at run time have no detail mesh
    NavPartition partition = NavPartition::Watershed;  ///< the region filter's partition (minRegionArea)
    /// Tile width and depth in cells (8..200): the mesh is built tile by tile, and an obstacle
    /// rebuilds only the tiles it touches. Bigger tiles build a level faster and re-cut slower.
    int tileSize = 64;

    /// Query reach. A point counts as on the mesh when the mesh passes within
    /// `snapDistance` of it horizontally and within `agentHeight` vertically.
    float snapDistance = 1.0f;
    /// Destinations off the mesh are looked for this far (horizontally) to find the
    /// nearest reachable stand-in; see `NavMesh::findPath`.
    float searchDistance = 8.0f;
};

/// Outcome of a path query.
enum class NavPathStatus : std::uint8_t {
    /// The path ends at the asked point (or at its stand-in within `snapDistance`).
    Complete,
    /// The path ends as close to the asked point as the mesh allows, but not on it:
    /// the point is unreachable from the start or lies farther off the mesh than
    /// `snapDistance`.
    Partial,
    /// No path: the start is not on the mesh, or no mesh lies within
    /// `searchDistance` of the asked point.
    Invalid,
};

const char* toString(NavPathStatus status);

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    /// Corner points from the start (first) to the end (last), on the mesh surface.
    /// Empty when the path is invalid.
    std::vector<Vec3> corners;
    /// The most corners a search gives; a path with room for them (reserveCorners()) is planned
    /// into again and again without allocating.
    static constexpr std::size_t kMaxCorners = 257;
    void reserveCorners() { corners.reserve(kMaxCorners); }

    bool complete() const { return status == NavPathStatus::Complete; }
    /// Length along the corners, in metres.
    float length() const;
};

/// Result of a straight trace along the mesh surface.
struct NavTrace {
    /// True when the straight line from start to end stays on the mesh without
    /// meeting one of its edges (heights are not compared: the line follows the surface).
    bool reachedEnd = false;
    /// Where the trace stopped: the end (on the surface) or the edge it met.
    Vec3 position;
    /// Horizontal normal of the edge met; zero when the end was reached.
    Vec3 edgeNormal;
    /// Horizontal distance covered from the start.
    float distance = 0;
};

/// A navigation mesh built from triangle soup, in tiles. Its walkable area is fixed at the build;
/// what changes are its cuts (flags, no rebuild) and its obstacles (the touched tiles rebuilt).
class NavMesh {
public:
    /// Builds a mesh. Returns none, with a reason in `error` (when given), if the
    /// geometry holds no walkable area or the settings are out of range.
    static std::shared_ptr<NavMesh> build(const NavGeometry& geometry,
                                          const NavBuildSettings& settings = {},
                                          std::string* error = nullptr);
    /// Makes the mesh from a bake (the bytes `bake()` gave for the same geometry and settings)
    /// without voxelising the geometry again: the same mesh, byte for byte, as `build` makes.
    /// Returns none, with the reason in `error`, when the bake was made from other geometry or
    /// settings (its key is not `bakeKey(geometry, settings)`), when it is damaged, or when
    /// `build` would refuse the geometry; the caller then builds.
    static std::shared_ptr<NavMesh> load(const NavGeometry& geometry, const NavBuildSettings& settings,
                                         std::string_view bake, std::string* error = nullptr);
    /// The key a bake of this geometry and these settings carries: a 64-bit hash of every vertex,
    /// triangle, cut and setting, bit for bit, and of the builder's own version.
    static std::uint64_t bakeKey(const NavGeometry& geometry, const NavBuildSettings& settings);
    /// The mesh's tile layers as they were built (obstacles leave them alone), with its key and a
    /// checksum: the bytes of a bake file (docs/navigation.md, "Baked meshes").
    std::string bake() const;

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavBuildSettings& settings() const;
    /// Polygons and vertices of every tile as they stand now (obstacles change them).
    int polygonCount() const;
    int vertexCount() const;

    /// The tile grid: tiles of `tileWidth()` metres from the geometry's lowest x and z corner,
    /// `tilesX()` by `tilesZ()` of them; `tileAt` of a point off the grid is clamped onto it.
    float tileWidth() const;
    int tilesX() const;
    int tilesZ() const;
    NavTile tileAt(Vec3 point) const;

    /// Full path query from `from` to `to` over all areas. The start must be on the
    /// mesh (see `NavBuildSettings::snapDistance`); the end is replaced by the nearest
    /// point of the mesh within `snapDistance`, or when there is none within
    /// `searchDistance`, and the status tells whether that stand-in is the asked point
    /// (Complete) or only the closest one can get (Partial). Shut cuts are kept out of the
    /// path unless `throughCuts` (a check of what can be reached once the doors open);
    /// obstacles always are.
    NavPath findPath(Vec3 from, Vec3 to, bool throughCuts = false) const;
    /// The same into `out`, whose corner list keeps its capacity (no allocation once it has
    /// held a path as long).
    void findPath(Vec3 from, Vec3 to, NavPath& out, bool throughCuts = false) const;

    /// The cuts the mesh was built with (NavGeometry::cuts) and how many polygons each has.
    int cutCount() const;
    int cutPolygons(int cut) const;
    /// Opens or shuts a cut for every query and walker of this mesh (a shared mesh changes for all
    /// its holders, hence const). Paths through a cut that shut are found again by the walkers on
    /// their next step. Unknown cuts are ignored.
    void setCut(int cut, NavCutState state) const;
    NavCutState cutState(int cut) const;
    /// Counts every change of a cut's state and every rebuild of tiles, so that walkers can tell
    /// that their path may be stale.
    std::uint32_t cutChanges() const;

    /// Adds an obstacle: the mesh is cut under `box` grown by the agent radius (and a cell), for
    /// the floors from `agentMaxClimb` below its bottom up to its top. Long boxes are cut in
    /// pieces. Takes effect at the next updateObstacles(). Returns 0 (nothing cut) when the mesh
    /// holds as many obstacle pieces as it can (kMaxNavObstaclePieces).
    NavObstacleId addObstacle(const NavBox& box) const;
    /// Takes an obstacle away at the next updateObstacles(); unknown ids are ignored.
    void removeObstacle(NavObstacleId id) const;
    /// Rebuilds every tile the obstacles added and removed since the last call touch, and returns
    /// how many tile layers were rebuilt (0: nothing changed).
    int updateObstacles() const;
    /// Obstacles standing (added and not removed).
    int obstacleCount() const;
    /// The tiles the last updateObstacles() rebuilt, each once, in grid order.
    const std::vector<NavTile>& rebuiltTiles() const;

    /// Straight trace along the surface from `from` toward `to`. A start that is not
    /// over the mesh (within `snapDistance`'s vertical reach) meets an edge at once:
    /// `reachedEnd` false, `position` the nearest mesh point, distance 0.
    NavTrace trace(Vec3 from, Vec3 to) const;

    /// Nearest point of the mesh surface within `maxDistance` horizontally (default
    /// `snapDistance`) and `agentHeight` vertically; none if there is none.
    std::optional<Vec3> nearestPoint(Vec3 point, float maxDistance = -1) const;

    /// Height of the surface under `point`, if `point` is over the mesh.
    std::optional<float> heightAt(Vec3 point) const;

    /// Backend state; opaque outside the backend.
    struct Impl;
    Impl& impl() const;

private:
    explicit NavMesh(std::unique_ptr<Impl> impl);
    // build (no bake) and load (from a bake) share everything but how the tile layers are made.
    static std::shared_ptr<NavMesh> make(const NavGeometry& geometry, const NavBuildSettings& settings,
                                         const std::string_view* bake, std::string* error);
    std::unique_ptr<Impl> impl_;
};

}  // namespace gloam
