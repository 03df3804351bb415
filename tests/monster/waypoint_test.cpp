/*
 * Checks the static waypoint list through small scenes written as JSON text. Each test loads a
 * scene and then reads the list by count and index, mostly through a helper that turns it into
 * object names in list order. The list belongs to no single object or engine, so the tests also
 * query it after a waypoint is destroyed, after a second load and after a new engine starts, where
 * entries from before must be gone.
 */
#include "MonsterScripts.h"
#include "Waypoint.h"

#include "engine_fixture.h"

using namespace gloam;
using AI::Waypoint;

namespace {

class WaypointTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override { registerMonsterScripts(registry); }

    // Every name adds an object with a trailing comma, so `extra` must start without one. The last
    // comma is then dropped; with no names and no `extra` the text ends in '[' and stays as it is.
    static std::string waypoints(std::initializer_list<const char*> names, const char* extra = "") {
        std::string s = R"({"objects": [)";
        for (const char* n : names) s += std::string(R"({"name": ")") + n + R"(", "components": [{"type": "AI.Waypoint"}]},)";
        s += extra;
        if (s.back() == ',') s.pop_back();
        return s + "]}";
    }
    // Dereferences each entry unchecked, so every index below the count must give a live waypoint.
    static std::vector<std::string> names() {
        std::vector<std::string> out;
        for (int i = 0; i < Waypoint::WaypointsCount(); ++i) out.push_back(Waypoint::GetWaypoint(i)->object().name());
        return out;
    }
};

TEST_F(WaypointTest, ListsActiveWaypointsInSceneOrderAndAnswersNoneOutsideTheRange) {
    load(waypoints({"A", "B", "C"}, R"({"name": "Off", "active": false, "components": [{"type": "AI.Waypoint"}]},
        {"name": "Room", "children": [{"name": "D", "components": [{"type": "AI.Waypoint"}]}]})"));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C", "D"}));
    // Four waypoints take indices 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(Waypoint::GetWaypoint(4));
    EXPECT_FALSE(Waypoint::GetWaypoint(-1));
}

TEST_F(WaypointTest, DestroyedWaypointDropsOutAndLaterOnesMoveDown) {
    load(waypoints({"A", "B", "C"}));
    ASSERT_EQ(Waypoint::WaypointsCount(), 3);
    e().destroy(*e().find("B"));
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    frames(1);  // freed at the end of the frame: still gone
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(WaypointTest, WaypointsAddedAfterTheFirstQueryWaitForTheNextLoad) {
    load(waypoints({"A"}));
    ASSERT_EQ(Waypoint::WaypointsCount(), 1);
    // The count above has already made the first query, so this waypoint arrives after the list
    // exists.
    e().createObject("Late").addComponent<Waypoint>();
    EXPECT_EQ(Waypoint::WaypointsCount(), 1);
}

TEST_F(WaypointTest, SceneLoadRebuildsFromTheNewSceneOnly) {
    load(waypoints({"A", "B"}));
    ASSERT_EQ(Waypoint::WaypointsCount(), 2);
    load(waypoints({"X", "Y", "Z"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"X", "Y", "Z"}));
    // A scene without any waypoint has none, though none of its objects could drop the old list.
    load(R"({"objects": [{"name": "Empty"}]})");
    EXPECT_EQ(Waypoint::WaypointsCount(), 0);
    EXPECT_FALSE(Waypoint::GetWaypoint(0));
}

TEST_F(WaypointTest, RegistryDoesNotOutliveItsEngine) {
    load(waypoints({"A", "B", "C"}));
    ASSERT_EQ(Waypoint::WaypointsCount(), 3);
    start();  // a new engine: handles of the old one must not resolve to its objects
    // None of these objects is a waypoint, so any count but 0 would come from the old engine's
    // list.
    load(R"({"objects": [{"name": "P"}, {"name": "Q"}, {"name": "R"}]})");
    EXPECT_EQ(Waypoint::WaypointsCount(), 0);
}

}  // namespace
