#include "Waypoint.h"

#include <gloam/engine.h>

#include <optional>
#include <vector>

namespace AI {
namespace {

// The registry lives in an engine system of its own rather than in a plain static: a static list
// of handles would outlive its engine (tests run many engines, and a handle of one engine can
// resolve to an unrelated object of the next), and only a system hears every scene load, also of
// a scene without waypoints, whose instances could not drop a list built in the scene before.
class WaypointRegistry : public gloam::EngineSystem {
public:
    std::optional<std::vector<gloam::Ref<Waypoint>>> waypoints;
    void sceneLoaded() override { waypoints.reset(); }
};

WaypointRegistry* registryOf(gloam::Engine& e) { return e.system<WaypointRegistry>(); }

// Ensures the registry; null while this engine has never made a waypoint (then there is none).
std::vector<gloam::Ref<Waypoint>>* ensure() {
    gloam::Engine* e = gloam::Engine::current();
    WaypointRegistry* r = e ? registryOf(*e) : nullptr;
    if (!r) return nullptr;
    if (!r->waypoints) {
        r->waypoints.emplace();
        e->forEachObject([&](gloam::SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            for (auto& c : o.components())
                if (auto* w = dynamic_cast<Waypoint*>(c.get())) r->waypoints->emplace_back(w);
        });
    }
    std::erase_if(*r->waypoints, [](const gloam::Ref<Waypoint>& w) { return !w; });
    return &*r->waypoints;
}

}  // namespace

int Waypoint::WaypointsCount() {
    auto* list = ensure();
    return list ? int(list->size()) : 0;
}

gloam::Ref<Waypoint> Waypoint::GetWaypoint(int index) {
    auto* list = ensure();
    if (!list || index < 0 || index >= int(list->size())) return {};
    return (*list)[size_t(index)];
}

void Waypoint::LevelLoaded(int) {
    if (auto* r = registryOf(engine())) r->waypoints.reset();
}

void Waypoint::Created() {
    if (!registryOf(engine())) engine().addSystem(std::make_unique<WaypointRegistry>());
}

}  // namespace AI
