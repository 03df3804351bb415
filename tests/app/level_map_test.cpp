// The shipped "Level1d" is one house: from the player's start in the hall a walk on the
// navigation mesh reaches every area and the way out; the props wing's strongroom is reached only
// by its teleport.
#include "FadeInOut.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"
#include "shipped_run.h"

#include <gloam/engine.h>
#include <gloam/navigation_system.h>

#include <gtest/gtest.h>

namespace {

using namespace gloam;

struct Place {
    const char* name;
    Vec3 point;
    bool reachable;
};

TEST(LevelMap, EveryAreaIsReachedOnFootFromTheHall) {
    FadeInOut::resetClassValues();
    resetQuestCounters();
    ScriptRegistry registry = app::gameRegistry();
    EngineConfig config;
    config.scenesDir = gloam::testing::sourceDir() / "scenes";
    Engine engine(config, &registry);
    engine.log().setEcho(false);
    app::installGameSystems(engine);
    ASSERT_TRUE(engine.boot("Level1d"));
    NavigationSystem* nav = NavigationSystem::current();
    ASSERT_TRUE(nav && nav->mesh());

    const Vec3 start{0, 0, 0};
    const std::vector<Place> places{
        {"the catacomb's far end", {0, 0, -42}, true},
        {"the great room", {-14, 0, 20}, true},
        {"the props wing's workshop", {30, 0, 12}, true},
        {"the props wing's strongroom (its teleport only)", {38, 0, 10}, false},
        {"the east wing's hall", {75, 0, 5}, true},
        {"the study", {65, 0, 16}, true},
        {"the vault", {76, 0, 16}, true},
        {"the cellar", {0, 0, 45}, true},
        {"the kennel", {45, 0, 45}, true},
        {"the spider attic", {-46, 0, 42}, true},
        {"the quest wing, east half", {12, 0, 78}, true},
        {"the quest wing, west half (through the monster door)", {-10, 0, 75}, true},
        {"the shrine's way out", {12, 0, 80}, true},
        {"the front door's way out", {0, 0, -4.2f}, true},
    };
    // On foot once every door, grate and boards has opened.
    for (const Place& p : places) {
        NavPath path = nav->mesh()->findPath(start, p.point, true);
        EXPECT_EQ(path.complete(), p.reachable) << p.name;
    }
    // As the level starts, what stands shut cuts the mesh: no walker passes the garage shutter,
    // the vault door or the quest passage's grate.
    const std::vector<Place> shutAway{
        {"the east wing's hall (its garage shutter is down)", {75, 0, 5}, false},
        {"the vault", {76, 0, 16}, false},
        {"the quest wing, east half (the grate)", {12, 0, 78}, false},
        {"the great room", {-14, 0, 20}, true},
    };
    for (const Place& p : shutAway) EXPECT_EQ(nav->mesh()->findPath(start, p.point).complete(), p.reachable) << p.name;
}

}  // namespace
