/*
 * Rolls a die each tick and, when it shows 1, places a copy of the template at the location's
 * position, unrotated, until the count reaches the limit. A missing reference ends the tick before
 * anything is copied or counted.
 */
#include "SpiderSpawn.h"

#include "SpiderTrace.h"

#include <gloam/engine.h>

#include <fmt/format.h>

using namespace gloam;

void SpiderSpawn::Tick() {
    const int dice = random().range(1, SpawnSpeed);
    // The roll comes before the limit check, so a random number is drawn each tick even at the
    // limit.
    if (dice != 1 || SpiderAmount >= MaxSpiderAmount) return;
    SceneObject* spider = Spider.get();
    SceneObject* location = SpawnLocation.get();
    if (!spider || !location) {
        // Once, not at every roll: the scene left the spider or the location empty.
        if (!reported)
            engine().log().error("{}: {} is not set; no spiders are made", ScriptComponent::describe(),
                                 spider ? "SpawnLocation" : "Spider");
        reported = true;
        return;
    }
    SceneObject& copy = engine().instantiate(*spider, location->transform().position(), Quat::identity());
    ++SpiderAmount;
    // The count is already raised here, so the first copy reads "1 of 200" with the default limit.
    spider_trace::event(engine(), copy, "spawned",
                        fmt::format("{} of {} at {}", SpiderAmount, MaxSpiderAmount, location->name()));
}
