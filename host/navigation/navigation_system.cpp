// The navigation system: scene geometry -> NavMesh, NavAgents stepped once per frame.

#include <gloam/scene_check.h>
#include <gloam/collider.h>
#include <gloam/nav_walker.h>
#include <gloam/navigation_system.h>
#include <gloam/registry.h>
#include <gloam/state_hash.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

namespace gloam {

namespace {

NavigationSystem* g_current = nullptr;

void addCollider(NavGeometry& g, const Collider& c, NavSurface surface) {
    const TransformNode& t = c.transform();
    const Vec3 center = c.center;
    const float radius = c.radius, height = c.height;
    auto cuboid = [&](Vec3 half) {
        Vec3 corner[8];
        for (int i = 0; i < 8; ++i) {
            Vec3 local = center + Vec3{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                         (i & 4) ? half.z : -half.z};
            corner[i] = t.transformPoint(local);
        }
        g.addCuboid(corner, surface);
    };
    switch (c.shape) {
        case ColliderShape::Box: cuboid(c.size.get() * 0.5f); break;
        case ColliderShape::Sphere: cuboid({radius, radius, radius}); break;
        case ColliderShape::Capsule: cuboid({radius, std::max(height * 0.5f, radius), radius}); break;
        case ColliderShape::Mesh: {
            const int n = static_cast<int>(c.vertices.size());
            int base = static_cast<int>(g.vertices.size());
            for (Vec3 v : c.vertices) g.vertices.push_back(t.transformPoint(v + center));
            for (size_t i = 0; i + 2 < c.triangles.size(); i += 3) {
                int a = c.triangles[i], b = c.triangles[i + 1], d = c.triangles[i + 2];
                if (a < 0 || b < 0 || d < 0 || a >= n || b >= n || d >= n) continue;
                g.triangles.push_back({base + a, base + b, base + d, surface});
            }
            break;
        }
    }
}

void collect(NavGeometry& g, const SceneObject& o, NavSurface surface, bool children) {
    std::vector<Ref<Collider>> colliders;
    o.getComponents(colliders);
    for (auto& c : colliders)
        if (Collider* p = c.get(); p && p->enabled()) addCollider(g, *p, surface);
    if (!children) return;
    for (SceneObject* child : o.children())
        if (child->activeInHierarchy() && !child->isDestroyed()) collect(g, *child, surface, true);
}

// The world box of a collider's shape (spheres and capsules as their bounding boxes) as a centre,
// half extents and rotation; none for a mesh.
std::optional<NavBox> boxOf(const Collider& c) {
    const TransformNode& t = c.transform();
    const float radius = c.radius, height = c.height;
    Vec3 half;
    switch (c.shape) {
        case ColliderShape::Box: half = c.size.get() * 0.5f; break;
        case ColliderShape::Sphere: half = {radius, radius, radius}; break;
        case ColliderShape::Capsule: half = {radius, std::max(height * 0.5f, radius), radius}; break;
        case ColliderShape::Mesh: return std::nullopt;
    }
    const Vec3 sc = t.lossyScale();
    return NavBox{t.transformPoint(c.center), {std::fabs(half.x * sc.x), std::fabs(half.y * sc.y), std::fabs(half.z * sc.z)},
                            t.rotation()};
}

void boundsOf(const NavBox& b, Vec3& lo, Vec3& hi) {
    lo = hi = b.centre;
    for (int i = 0; i < 8; ++i) {
        Vec3 p = b.centre + b.rotation * Vec3{(i & 1) ? b.halfExtents.x : -b.halfExtents.x,
                                              (i & 2) ? b.halfExtents.y : -b.halfExtents.y,
                                              (i & 4) ? b.halfExtents.z : -b.halfExtents.z};
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
}

// Door scripts whose colliders cut the mesh without being marked.
bool isDoorScript(const std::string& name) {
    return name == "Door" || name == "KeyedDoor" || name == "DoorOpenOclusion" || name == "OpenPredmet" ||
           name == "DoorMonstrOpen";
}

bool hasComponentNamed(const SceneObject& o, bool (*test)(const std::string&)) {
    std::vector<Ref<ScriptComponent>> all;
    o.getComponents(all);
    for (auto& c : all)
        if (c && test(c->classInfo().name)) return true;
    return false;
}

// How far apart two boxes' farthest corners are.
float cornerDistance(const NavBox& a, const NavBox& b) {
    float d2 = 0;
    for (int i = 0; i < 8; ++i) {
        auto corner = [i](const NavBox& x) {
            return x.centre + x.rotation * Vec3{(i & 1) ? x.halfExtents.x : -x.halfExtents.x,
                                                (i & 2) ? x.halfExtents.y : -x.halfExtents.y,
                                                (i & 4) ? x.halfExtents.z : -x.halfExtents.z};
        };
        d2 = std::max(d2, (corner(a) - corner(b)).lengthSquared());
    }
    return std::sqrt(d2);
}

}  // namespace

void NavigationSystem::addCarver(Collider& c, bool late) {
    auto box = boxOf(c);
    if (!box) return;
    Carver k;
    k.collider = Ref<Collider>(&c);
    k.built = *box;
    boundsOf(*box, k.lo, k.hi);
    // A door script, or clips that move it (a scripted door's leaf), on its object or above: it
    // is a door, which swings or slides between its shut place and out of the way.
    for (const SceneObject* o = &c.object(); o; o = o->parent()) {
        if (hasComponentNamed(*o, [](const std::string& n) { return n == "DoorMonstrOpen"; }))
            k.kind = Carver::Kind::MonsterDoor;
        else if (k.kind == Carver::Kind::Prop &&
                 (hasComponentNamed(*o, isDoorScript) || hasComponentNamed(*o, [](const std::string& n) { return n == "ClipPlayer"; })))
            k.kind = Carver::Kind::Door;
    }
    if (k.kind == Carver::Kind::MonsterDoor && late) {
        engine_.log().warning("{}: a door opened for the monster that came after the navigation mesh was built cuts it "
                              "for every walker, the monster too",
                              c.ScriptComponent::describe());
        k.kind = Carver::Kind::Door;
    }
    if (k.kind == Carver::Kind::MonsterDoor) {
        if (geometry_.cuts.size() >= size_t(kMaxNavCuts)) {
            engine_.log().warning("{}: more than {} doors opened for the monster cut the navigation mesh; this one is left out",
                                  c.ScriptComponent::describe(), kMaxNavCuts);
            return;
        }
        k.cut = int(geometry_.cuts.size());
        geometry_.cuts.push_back(*box);
    }
    carvers_.push_back(k);
}

// A door stands in its doorway while its collider covers at least half of the ground and half of
// the height it covered at the build (a door swung open on its hinge covers a sliver, a raised
// shutter hangs above the way).
bool NavigationSystem::coversItsPlace(const Carver& k, const NavBox& now) {
    Vec3 lo, hi;
    boundsOf(now, lo, hi);
    const float ox = std::min(hi.x, k.hi.x) - std::max(lo.x, k.lo.x);
    const float oz = std::min(hi.z, k.hi.z) - std::max(lo.z, k.lo.z);
    const float oy = std::min(hi.y, k.hi.y) - std::max(lo.y, k.lo.y);
    const float area = std::max(1e-6f, (k.hi.x - k.lo.x) * (k.hi.z - k.lo.z));
    return ox > 0 && oz > 0 && ox * oz >= 0.5f * area && oy >= 0.5f * (k.hi.y - k.lo.y);
}

// Every frame, before the agents step: each carver's cut follows its collider. Only carvers are
// looked at, one box each; the mesh rebuilds the tiles of the cuts that changed, once for all.
namespace {
// Changes anywhere up the chain, or of whether it takes part, change this.
uint64_t carverStamp(const Collider* c) {
    if (!c) return 0;
    return c->transform().placementStamp() * 2 + (c->participates() ? 1 : 0);
}
}  // namespace

void NavigationSystem::colliderChanged(Collider& c) {
    for (Carver& k : carvers_)
        if (k.collider.get() == &c) k.settled = false;
}

void NavigationSystem::syncCuts() {
    if (!mesh_) return;
    const float moveTolerance = 0.5f * settings_.cellSize;
    for (Carver& k : carvers_) {
        // A carver whose collider neither moved nor changed keeps its cut (a refused one tries again).
        const uint64_t stamp = carverStamp(k.collider.get());
        if (k.settled && stamp == k.stamp) continue;
        k.stamp = stamp;
        std::optional<NavBox> now;
        if (Collider* c = k.collider.get(); c && c->participates()) now = boxOf(*c);
        auto uncut = [&] {
            if (k.obstacle) mesh_->removeObstacle(k.obstacle);
            k.obstacle = 0;
            k.refused = false;
        };
        auto cut = [&](const NavBox& box) {
            if (k.refused) return;
            k.obstacle = mesh_->addObstacle(box);
            k.cutBox = box;
            if (!k.obstacle) {
                k.refused = true;
                engine_.log().warning("{}: the navigation mesh holds no more obstacles; this one does not cut it",
                                      k.collider ? k.collider->ScriptComponent::describe() : std::string("a collider"));
            }
        };
        switch (k.kind) {
            case Carver::Kind::MonsterDoor:
                mesh_->setCut(k.cut, now && coversItsPlace(k, *now) ? NavCutState::ShutButMonstersPass : NavCutState::Open);
                break;
            case Carver::Kind::Door:
                if (now && coversItsPlace(k, *now)) {
                    if (!k.obstacle) cut(k.built);
                } else {
                    uncut();
                }
                break;
            case Carver::Kind::Prop:
                if (!now) {
                    uncut();
                } else if (!k.obstacle || cornerDistance(k.cutBox, *now) > moveTolerance) {
                    uncut();
                    cut(*now);
                }
                break;
        }
        k.settled = !k.refused;
    }
    mesh_->updateObstacles();
}

// ---------------------------------------------------------------------------
// Components

NavBuildSettings NavMeshSettings::buildSettings() const {
    NavBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    s.minRegionArea = minRegionArea;
    s.snapDistance = snapDistance;
    s.searchDistance = searchDistance;
    s.tileSize = tileSize;
    return s;
}

bool FieldCodec<NavSurface>::read(const nlohmann::json& j, NavSurface& out, FieldContext& ctx) {
    if (j.is_string()) {
        if (j == "walkable") return out = NavSurface::Walkable, true;
        if (j == "obstacle") return out = NavSurface::Obstacle, true;
    }
    ctx.fail("expected \"walkable\" or \"obstacle\", got " + jsonTypeName(j));
    return false;
}

void FieldCodec<NavSurface>::write(NavSurface s, nlohmann::json& out) {
    out = s == NavSurface::Walkable ? "walkable" : "obstacle";
}

// ---------------------------------------------------------------------------
// System

NavigationSystem::NavigationSystem(Engine& engine) : engine_(engine) { g_current = this; }

NavigationSystem::~NavigationSystem() {
    if (g_current == this) g_current = nullptr;
}

NavigationSystem* NavigationSystem::current() { return g_current; }

bool NavigationSystem::rebuild() {
    geometry_ = {};
    settings_ = {};
    carvers_.clear();
    bool haveSettings = false;
    std::string first;
    // Room for every agent the scene holds, switched on or not, so that one switched on for the
    // first time in a quiet frame (a chaser's, at its first ask) joins the list without growing it.
    size_t agentCount = 0;
    std::vector<Ref<NavAgent>> agentsHere;
    engine_.forEachObject([&](SceneObject& o) {
        agentsHere.clear();
        o.getComponents(agentsHere);
        agentCount += agentsHere.size();
        if (!o.activeInHierarchy()) return;
        if (auto s = o.getComponent<NavMeshSettings>(); s && s->enabled()) {
            if (!haveSettings) {
                settings_ = s->buildSettings();
                haveSettings = true;
                first = o.path();
            } else {
                engine_.log().warning("{}: a second NavMeshSettings is left out; the mesh is built with the first, on '{}'",
                                      s->ScriptComponent::describe(), first);
            }
        }
        {
            std::vector<Ref<Collider>> colliders;
            o.getComponents(colliders);
            const bool door = hasComponentNamed(o, isDoorScript);
            for (auto& c : colliders)
                if (Collider* p = c.get(); p && p->participates() && !p->isTrigger && (p->carve || door)) addCarver(*p);
        }
        std::vector<Ref<NavMeshSource>> sources;
        o.getComponents(sources);
        for (auto& src : sources) {
            NavMeshSource* s = src.get();
            if (!s || !s->enabled()) continue;
            size_t before = geometry_.triangles.size();
            collect(geometry_, o, s->surface, s->children);
            if (geometry_.triangles.size() == before)
                engine_.log().warning("{}: no collider to take navigation geometry from", s->ScriptComponent::describe());
        }
    });
    mesh_.reset();
    meshBaked_ = false;
    if (!geometry_.triangles.empty()) {
        std::string error;
        if (auto baked = loadBake()) mesh_ = std::move(baked), meshBaked_ = true;
        else mesh_ = NavMesh::build(geometry_, settings_, &error);
        if (mesh_) {
            syncCuts();
            engine_.log().info("navigation mesh: {} polygons in {} x {} tiles from {} triangles", mesh_->polygonCount(),
                               mesh_->tilesX(), mesh_->tilesZ(), geometry_.triangles.size());
        } else {
            engine_.log().error("navigation mesh not built: {}", error);
        }
    }
    agents_.reserve(agentCount);
    for (SlotId id : agents_)
        if (auto* a = Ref<NavAgent>::fromSlot(id).get()) a->bind(mesh_);
    return mesh_ != nullptr;
}

std::shared_ptr<NavMesh> NavigationSystem::loadBake() const {
    const std::filesystem::path file = engine_.sceneFileBeside(kBakeExtension);
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return nullptr;  // never baked: built
    const std::string scene = file.stem().string();
    std::string bytes, why;
    std::shared_ptr<NavMesh> mesh;
    if (engine_.readSceneFileBeside(kBakeExtension, bytes, why)) mesh = NavMesh::load(geometry_, settings_, bytes, &why);
    else why = "it " + why;
    if (!mesh)
        engine_.log().warning("{}: the navigation mesh's bake is not used: {}; the mesh is built at every load until "
                              "`gloam bake {}` bakes it again",
                              file.string(), why, scene);
    return mesh;
}

void NavigationSystem::update(float dt) {
    syncCuts();
    // Agents do not run script code while stepping, so the list cannot change under us.
    for (SlotId id : agents_)
        if (auto* a = Ref<NavAgent>::fromSlot(id).get()) a->frame(dt);
}

void NavigationSystem::sceneLoaded() { rebuild(); }

void NavigationSystem::colliderActivated(Collider& c) {
    if (!mesh_ || c.isTrigger || (!c.carve && !hasComponentNamed(c.object(), isDoorScript))) return;
    for (const Carver& k : carvers_)
        if (k.collider.get() == &c) return;  // known: it comes and goes as its cut does
    addCarver(c, true);
}

void NavigationSystem::sceneUnloading() {
    mesh_.reset();
    carvers_.clear();
    for (SlotId id : agents_)
        if (auto* a = Ref<NavAgent>::fromSlot(id).get()) a->unbind();
}

void NavigationSystem::add(NavAgent& agent) {
    SlotId id = agent.slot();
    if (std::find(agents_.begin(), agents_.end(), id) == agents_.end()) agents_.push_back(id);
}

void NavigationSystem::remove(NavAgent& agent) {
    agents_.erase(std::remove(agents_.begin(), agents_.end(), agent.slot()), agents_.end());
}

NavigationSystem& installNavigation(Engine& engine) {
    auto system = std::make_unique<NavigationSystem>(engine);
    NavigationSystem& s = *system;
    engine.addSystem(std::move(system));
    return s;
}

void registerNavigationComponents(ScriptRegistry& registry) {
    registry.add<NavAgent>("NavAgent");
    registry.add<NavMeshSource>("NavMeshSource");
    registry.add<NavMeshSettings>("NavMeshSettings");
}

namespace Navigation {

namespace {
const NavMesh* currentMesh() {
    NavigationSystem* s = NavigationSystem::current();
    return s && s->mesh() ? s->mesh().get() : nullptr;
}
}  // namespace

NavPath CalculatePath(Vec3 from, Vec3 to) {
    NavPath out;
    CalculatePath(from, to, out);
    return out;
}

void CalculatePath(Vec3 from, Vec3 to, NavPath& out) {
    if (const NavMesh* m = currentMesh()) {
        m->findPath(from, to, out);
        return;
    }
    out.status = NavPathStatus::Invalid;
    out.corners.clear();
}

NavTrace Trace(Vec3 from, Vec3 to) {
    const NavMesh* m = currentMesh();
    if (!m) {
        NavTrace t;
        t.position = from;
        return t;
    }
    return m->trace(from, to);
}

std::optional<Vec3> NearestPoint(Vec3 point, float maxDistance) {
    const NavMesh* m = currentMesh();
    return m ? m->nearestPoint(point, maxDistance) : std::nullopt;
}

}  // namespace Navigation

// ---------------------------------------------------------------------------
// NavAgent

NavAgent::NavAgent() = default;
NavAgent::~NavAgent() = default;

void NavAgent::Activated() {
    system_ = engine().system<NavigationSystem>();
    if (!system_) {
        engine().log().warning("{}: no navigation system; the agent stands", ScriptComponent::describe());
        return;
    }
    system_->add(*this);
    // Scripts switch agents off and on every frame (the chasers do): keep the walker for the
    // same mesh and place it again rather than making a new one.
    if (walker_ && walker_->mesh() == system_->mesh()) {
        walker_->setEnabled(true);
        walker_->setRotation(transform().rotation());
        if (walker_->warp(transform().position() - Vec3{0, baseOffset, 0})) writeObject();
        return;
    }
    bind(system_->mesh());
}

void NavAgent::Deactivated() {
    if (system_) system_->remove(*this);
    if (walker_) walker_->setEnabled(false);
}

void NavAgent::Destroyed() {
    if (system_) system_->remove(*this);
    walker_.reset();
}

void NavAgent::bind(const std::shared_ptr<const NavMesh>& mesh) {
    walker_.reset();
    if (!mesh) return;
    Vec3 at = transform().position() - Vec3{0, baseOffset, 0};
    walker_ = std::make_unique<NavWalker>(mesh, at);
    walker_->setRotation(transform().rotation());
    pushSettings();
    if (!walker_->onMesh()) {
        if (!warnedNoMesh_) engine().log().warning("{}: not on the navigation mesh; the agent stands", ScriptComponent::describe());
        warnedNoMesh_ = true;
        return;
    }
    writeObject();
}

void NavAgent::unbind() { walker_.reset(); }

void NavAgent::pushSettings() {
    walker_->speed = speed;
    walker_->stoppingDistance = stoppingDistance;
    walker_->angularSpeed = angularSpeed;
    walker_->updateRotation = updateRotation;
    walker_->setPassesMonsterDoors(passesMonsterDoors);
}

namespace {
bool sameBits(Vec3 a, Vec3 b) {
    return std::bit_cast<std::array<std::uint32_t, 3>>(a) == std::bit_cast<std::array<std::uint32_t, 3>>(b);
}
bool sameBits(Quat a, Quat b) {
    return std::bit_cast<std::array<std::uint32_t, 4>>(a) == std::bit_cast<std::array<std::uint32_t, 4>>(b);
}
// setPosition and setRotation, but leaving a node alone that they would give the local values it
// has: a parked agent, or a chaser switched on where it stands, does not mark its object moved (every
// consumer of the moved list and the placement stamps compares values, so nothing else changes).
void placeAt(TransformNode& t, Vec3 world) {
    const TransformNode* p = t.parent();
    const Vec3 local = p ? p->inverseTransformPoint(world) : world;
    if (!sameBits(local, t.localPosition())) t.setLocalPosition(local);
}
void turnTo(TransformNode& t, Quat world) {
    const TransformNode* p = t.parent();
    const Quat local = p ? p->rotation().inverse() * world : world;
    if (!sameBits(local.normalized(), t.localRotation())) t.setLocalRotation(local);
}
}  // namespace

void NavAgent::writeObject() {
    written_ = walker_->position();
    placeAt(transform(), written_ + Vec3{0, baseOffset, 0});
}

void NavAgent::frame(float dt) {
    if (!walker_ || !walker_->onMesh()) return;
    pushSettings();
    // Follow what scripts did to the object since the last frame.
    Vec3 at = transform().position() - Vec3{0, baseOffset, 0};
    // A parent's transform turns the written position back with rounding: ignore dust.
    if ((at - written_).lengthSquared() > 1e-10f) {
        Vec3 d = at - walker_->position();
        if (d.x * d.x + d.z * d.z <= 1.0f)
            walker_->move(d);
        else
            walker_->warp(at);
    }
    walker_->setRotation(transform().rotation());
    walker_->step(dt);
    writeObject();
    if (updateRotation && walker_->velocity() != Vec3{}) turnTo(transform(), walker_->rotation());
}

void NavAgent::askSwitchedOff(Vec3 destination) {
    // Switching the component on runs Activated (the agent joins the system's list and is placed),
    // switching it off runs Deactivated (it leaves the list, which is as it was, and the walker is
    // off): the same steps on the walker, without the engine's switching. Wherever Activated would
    // do more (the first time, a new mesh or system, an inactive object), the component is switched.
    if (enabled() || !system_ || !walker_ || !object().activeInHierarchy() || object().isDestroyed() ||
        system_ != engine().system<NavigationSystem>() || walker_->mesh() != system_->mesh()) {
        setEnabled(true);
        setDestination(destination);
        setEnabled(false);
        return;
    }
    walker_->setEnabled(true);
    walker_->setRotation(transform().rotation());
    if (walker_->warp(transform().position() - Vec3{0, baseOffset, 0})) writeObject();
    walker_->setDestination(destination);
    walker_->setEnabled(false);
}

bool NavAgent::setDestination(Vec3 destination) {
    if (!walker_ || !walker_->enabled() || !isActiveAndEnabled()) return false;
    return walker_->setDestination(destination);
}

void NavAgent::hashState(StateHasher& h) const {
    h.addFlag(hasPath());
    h.addFlag(isStopped());
    h.addVec3(nextPosition());
    h.addVec3(destination());
}
Vec3 NavAgent::destination() const { return walker_ ? walker_->destination() : Vec3{}; }
void NavAgent::halt() {
    if (walker_) walker_->halt();
}
void NavAgent::resume() {
    if (walker_) walker_->resume();
}
bool NavAgent::isStopped() const { return walker_ && walker_->halted(); }
void NavAgent::resetPath() {
    if (walker_) walker_->resetPath();
}
bool NavAgent::hasPath() const { return walker_ && walker_->hasPath(); }
NavPathStatus NavAgent::pathStatus() const { return walker_ ? walker_->pathStatus() : NavPathStatus::Invalid; }
float NavAgent::remainingDistance() const { return walker_ ? walker_->remainingDistance() : 0.0f; }
float NavAgent::remainingDistanceUpTo(float limit) const {
    return walker_ ? walker_->remainingDistanceUpTo(limit) : std::min(0.0f, limit);
}
Vec3 NavAgent::velocity() const { return walker_ ? walker_->velocity() : Vec3{}; }
Vec3 NavAgent::nextPosition() const {
    return walker_ && walker_->onMesh() ? walker_->position() : transform().position() - Vec3{0, baseOffset, 0};
}

void NavAgent::move(Vec3 offset) {
    if (!walker_ || !walker_->onMesh() || !isActiveAndEnabled()) return;
    walker_->move(offset);
    writeObject();
}

bool NavAgent::warp(Vec3 position) {
    if (!walker_ || !isActiveAndEnabled()) return false;
    if (!walker_->warp(position)) return false;
    writeObject();
    return true;
}

bool NavAgent::isOnNavMesh() const { return walker_ && walker_->onMesh(); }

}  // namespace gloam

namespace gloam {

void checkWalker(SceneCheck& check, const ScriptComponent& walker, std::string_view routeField,
                 const std::vector<RoutePoint>& route) {
    auto at = [](Vec3 p) { return fmt::format("({:.2f}, {:.2f}, {:.2f})", p.x, p.y, p.z); };
    if (!walker.getComponent<NavAgent>()) return;  // the script says so itself when it starts
    NavigationSystem* nav = NavigationSystem::current();
    if (!nav || !nav->mesh()) {
        check.error(walker, "", "it walks by its NavAgent, but the scene has no navigation mesh (no NavMeshSource)");
        return;
    }
    const Vec3 from = walker.transform().position();
    const std::optional<Vec3> start = Navigation::NearestPoint(from);
    if (!start)
        check.error(walker, "", fmt::format("its NavAgent stands off the navigation mesh at {}: it cannot walk", at(from)));
    for (const RoutePoint& p : route) {
        if (!Navigation::NearestPoint(p.position)) {
            check.error(walker, routeField, fmt::format("{} at {} is off the navigation mesh", p.name, at(p.position)));
            continue;
        }
        // Doors, grates and boards that stand in the way now may open later: a route counts as
        // reachable through them.
        if (start && !nav->mesh()->findPath(*start, p.position, true).complete())
            check.warning(walker, routeField,
                          fmt::format("{} at {} cannot be reached from where it stands, {}", p.name, at(p.position), at(from)));
    }
}

}  // namespace gloam
