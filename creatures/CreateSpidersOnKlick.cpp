/*
 * Turns a held pointer into copies of a template, at most one per tick. Tick checks camera,
 * template, limit and ray in that order and leaves at the first that fails, so a reached limit
 * costs no raycast.
 */
#include "CreateSpidersOnKlick.h"

#include "SpiderTrace.h"

#include <gloam/camera.h>
#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <fmt/format.h>

using namespace gloam;

void CreateSpidersOnKlick::Tick() {
    // Every tick the pointer is held, not only the one it went down in.
    if (!engine().input().pointerHeld()) return;
    Ref<Camera> camera = Camera::main();
    if (!camera) return reportOnce("there is no main camera to aim through");
    SceneObject* original = ObjectToCreate.get();
    if (!original) return reportOnce("ObjectToCreate is not set");
    if (atLimit()) return;
    auto hit = Physics::Raycast(camera->screenPointToRay(engine().input().pointerPosition()));
    if (!hit) return;
    SceneObject& copy = engine().instantiate(*original, hit->point, Quat::identity());
    // Without a limit atLimit never prunes the list, so adding here would only make it grow.
    if (MaxLiveCopies > 0) copies.push_back(copy);
    SceneObject* on = hit->object().get();
    spider_trace::event(engine(), copy, "created",
                        fmt::format("on {} at {}", on ? on->name() : "?", spider_trace::point(hit->point)));
}

bool CreateSpidersOnKlick::atLimit() {
    if (MaxLiveCopies <= 0) return false;
    // Refs to destroyed copies give null and must go before the count. With a limit of 3 and three
    // alive it refuses; once one is gone the size is 2 and the notice can be logged again.
    std::erase_if(copies, [](const Ref<SceneObject>& c) { return !c.get(); });
    if (static_cast<int>(copies.size()) < MaxLiveCopies) {
        limitTold = false;
        return false;
    }
    if (!limitTold)
        engine().log().info("{}: {} copies alive, the limit; no more until some are gone", ScriptComponent::describe(),
                            copies.size());
    limitTold = true;
    return true;
}

void CreateSpidersOnKlick::reportOnce(const char* what) {
    // One flag serves both causes, so only the first problem met is logged.
    if (!reported) engine().log().warning("{}: {}; nothing is created", ScriptComponent::describe(), what);
    reported = true;
}
