#pragma once
// The navigation system: builds the scene's navigation mesh when a scene has loaded, steps the
// NavAgents once per frame (the engine systems' update phase), and answers the queries scripts
// make through namespace Navigation.
//
// The mesh is made from the colliders of objects that carry a NavMeshSource: "walkable" ones
// (floors, stairs, ramps) and "obstacle" ones (walls, furniture). Colliders that come and go
// (`carve`, and those of hinged and scripted doors) cut the mesh while they stand in the way: a
// door while it stands where it stood at the build, a prop wherever it stands now; switched off or
// moved away, the cut goes. Only the tiles a cut touches are rebuilt, and walkers whose paths a
// change may touch find their paths again (docs/navigation.md). The build settings come from the
// scene's first NavMeshSettings component, or are the defaults (docs/navigation.md).

#include <gloam/engine.h>
#include <gloam/nav_agent.h>
#include <gloam/navigation.h>

#include <memory>
#include <optional>
#include <vector>

namespace gloam {

class ScriptRegistry;
class SceneCheck;

/// "walkable" or "obstacle" in scene data.
template <>
struct FieldCodec<NavSurface> : PlainCodec<NavSurface> {
    static bool read(const nlohmann::json& j, NavSurface& out, FieldContext& ctx);
    static void write(NavSurface s, nlohmann::json& out);
};

/// Marks its object's colliders as navigation geometry (box, mesh; spheres and capsules count
/// as their bounding boxes). Read when a scene loads.
class NavMeshSource : public ScriptComponent {
public:
    NavSurface surface = NavSurface::Walkable;
    /// Also take the colliders of every descendant.
    bool children = false;

    static void describe(auto& c) {
        c.field("surface", &NavMeshSource::surface);
        c.field("children", &NavMeshSource::children);
    }
};

/// The scene's build settings. Lengths in metres, slope in degrees, areas in square metres.
class NavMeshSettings : public ScriptComponent {
public:
    float agentRadius = 0.4f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float minRegionArea = 0.64f;
    float snapDistance = 1.0f;
    float searchDistance = 8.0f;
    int tileSize = 64;  ///< tile width and depth in cells

    /// The settings to build with: these fields over NavBuildSettings' defaults.
    NavBuildSettings buildSettings() const;

    static void describe(auto& c) {
        c.field("agentRadius", &NavMeshSettings::agentRadius);
        c.field("agentHeight", &NavMeshSettings::agentHeight);
        c.field("agentMaxClimb", &NavMeshSettings::agentMaxClimb);
        c.field("agentMaxSlope", &NavMeshSettings::agentMaxSlope);
        c.field("cellSize", &NavMeshSettings::cellSize);
        c.field("cellHeight", &NavMeshSettings::cellHeight);
        c.field("minRegionArea", &NavMeshSettings::minRegionArea);
        c.field("snapDistance", &NavMeshSettings::snapDistance);
        c.field("searchDistance", &NavMeshSettings::searchDistance);
        c.field("tileSize", &NavMeshSettings::tileSize);
    }
};

class NavigationSystem : public EngineSystem {
public:
    explicit NavigationSystem(Engine& engine);
    ~NavigationSystem() override;

    /// The running engine's navigation system, or null.
    static NavigationSystem* current();

    /// The scene's mesh; null when the scene has no navigation geometry.
    const std::shared_ptr<const NavMesh>& mesh() const { return mesh_; }
    /// Builds the mesh from the current scene now (done by itself when a scene has loaded) and
    /// places every agent on it. Returns whether a mesh was built.
    bool rebuild();
    /// Whether the mesh came from the scene's bake (the file beside the scene with its name and
    /// kBakeExtension, written by `gloam bake`) rather than a build. A bake of other geometry or
    /// settings, or a damaged one, is not used: the mesh is built, with a warning naming the file.
    bool meshBaked() const { return meshBaked_; }
    static constexpr std::string_view kBakeExtension = ".navmesh";
    /// What the last build used.
    const NavGeometry& geometry() const { return geometry_; }
    const NavBuildSettings& buildSettings() const { return settings_; }

    // EngineSystem
    void update(float dt) override;
    void sceneLoaded() override;
    void colliderChanged(Collider& c) override;
    void sceneUnloading() override;
    /// A carving collider that takes part for the first time after the build (spawned, or on an
    /// object switched on later) cuts from then on like those there at the build.
    void colliderActivated(Collider& c) override;

private:
    friend class NavAgent;
    // The mesh from the scene's bake when there is one that fits; none (a warning when one was
    // there) otherwise.
    std::shared_ptr<NavMesh> loadBake() const;
    void add(NavAgent& agent);
    void remove(NavAgent& agent);

    // A collider that cuts the mesh while it stands in the way.
    struct Carver {
        enum class Kind : std::uint8_t {
            Prop,         // cut where it stands now, again wherever it is moved
            Door,         // a door script or clips move it: cut where it stood at the build, while it covers that place
            MonsterDoor,  // as a door, by a cut's flags, open to the walkers that pass monster doors
        };
        Ref<Collider> collider;
        Kind kind = Kind::Prop;
        NavBox built;                  // doors: the box it stood as at the build
        Vec3 lo, hi;                   // and its world bounds then
        int cut = -1;                  // a monster door's cut
        NavObstacleId obstacle = 0;    // the cut of a door or prop standing now
        NavBox cutBox;                 // where a prop's obstacle stands
        bool refused = false;          // the mesh had no room for its obstacle (warned once)
        // Where its collider stood when last synced (change counts up its transform chain, and
        // whether it took part); a settled carver whose collider did not move is skipped.
        uint64_t stamp = 0;
        bool settled = false;
    };
    // `late`: after the build, when a door for the monster can no longer get polygons of its own.
    void addCarver(Collider& c, bool late = false);
    void syncCuts();
    // Whether a door still covers half of the ground and height it covered at the build.
    static bool coversItsPlace(const Carver& k, const NavBox& now);

    Engine& engine_;
    std::shared_ptr<const NavMesh> mesh_;
    bool meshBaked_ = false;
    NavGeometry geometry_;
    std::vector<Carver> carvers_;  // in cut order
    NavBuildSettings settings_;
    std::vector<SlotId> agents_;  // in activation order
};

/// Adds a navigation system to `engine`.
NavigationSystem& installNavigation(Engine& engine);
/// Registers NavAgent, NavMeshSource and NavMeshSettings for scene data.
void registerNavigationComponents(ScriptRegistry& registry);

/// A point a walker heads for, named for messages ("waypoint 'Hall/WP1'").
struct RoutePoint {
    std::string name;
    Vec3 position;
};

/// For the scene checker (scene_check.h), of a creature that walks by a NavAgent on its object:
/// the scene has a mesh, the creature stands on it, and each point of its route (reported under
/// `routeField`) lies on the mesh and can be reached from where the creature stands.
void checkWalker(SceneCheck& check, const ScriptComponent& walker, std::string_view routeField,
                 const std::vector<RoutePoint>& route);

/// Queries on the running scene's navigation mesh. Without a mesh, paths are Invalid, traces
/// reach nothing and there is no nearest point.
namespace Navigation {
/// Full path query over all areas (see NavMesh::findPath for the statuses).
NavPath CalculatePath(Vec3 from, Vec3 to);
/// The same into `out`, reusing its corner list (a creature that plans often keeps one).
void CalculatePath(Vec3 from, Vec3 to, NavPath& out);
/// Straight trace along the surface: whether it reaches `to` without meeting an edge.
NavTrace Trace(Vec3 from, Vec3 to);
/// The nearest point of the mesh within `maxDistance` horizontally (default: the mesh's snap
/// distance) and the agent height vertically.
std::optional<Vec3> NearestPoint(Vec3 point, float maxDistance = -1);
}  // namespace Navigation

}  // namespace gloam
