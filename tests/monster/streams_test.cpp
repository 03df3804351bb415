// Random streams per script: a monster on a random patrol in one room walks the same route, at
// the same times, whatever is removed, added or moved in another room.
#include "monster_fixture.h"

namespace {

using monster_test::MonsterTest;

// A room of 30 m x 30 m at `x0` along x: a monster walking at random between four waypoints of
// its own, pausing 0.2 s to 1.5 s at each. `extra` adds objects (", {...}" form) to the room.
std::string room(const char* name, float x0, gloam::Vec3 monsterAt, const std::string& extra = "") {
    std::string wps, refs;
    const float corners[4][2] = {{3, 3}, {27, 3}, {27, 27}, {3, 27}};
    for (int i = 0; i < 4; ++i) {
        wps += fmt::format(R"(, {{"name": "{}{}", "position": [{}, 0, {}], "components": [{{"type": "AI.Waypoint"}}]}})", name, i,
                           x0 + corners[i][0], corners[i][1]);
        refs += fmt::format(R"({}"{}{}")", i ? ", " : "", name, i);
    }
    return fmt::format(R"({{"name": "Room{0}", "children": [
  {{"name": "Monster{0}", "position": [{1}, 0, {2}], "components": [
    {{"type": "NavAgent", "speed": 3}},
    {{"type": "AI.MonsterAI", "minPatroolDelay": 0.2, "maxPatroolDelay": 1.5, "localWaypoints": [{3}]}}]}}{4}{5}]}})",
                       name, x0 + monsterAt.x, monsterAt.z, refs, wps, extra);
}

std::string level(const std::string& roomB) {
    return R"({"objects": [
  {"name": "Floor", "position": [40, -0.1, 15], "components": [{"type": "Collider", "size": [80, 0.2, 30]}, {"type": "NavMeshSource"}]},
  )" + room("A", 0, {15, 0, 15}) + ",\n" + roomB + "]}";
}

struct Edit {
    const char* name;
    std::string roomB;
};

TEST_F(MonsterTest, EditsInAnotherRoomLeaveAMonstersRandomPatrolAsItWas) {
    // What monster A does: its ai events with their frames, and where it is every half second.
    auto storyOfA = [&](const std::string& roomB, uint64_t seed = 1) {
        start(gloam::EngineConfig{.seed = seed});
        gloam::installPhysics(e());
        gloam::installNavigation(e());
        trace = {};
        trace.attach(e());
        load(level(roomB));
        std::vector<std::string> out;
        for (int i = 0; i < 40; ++i) {
            seconds(0.5);
            const gloam::Vec3 p = obj("MonsterA").transform().position();
            out.push_back(fmt::format("{:.3f} {:.3f}", p.x, p.z));
        }
        for (auto& ev : trace.ofType("ai"))
            if (ev.data["object"] == "MonsterA")
                out.push_back(fmt::format("{} {} {}", ev.frame, ev.data["action"].get<std::string>(), ev.data["detail"].get<std::string>()));
        return out;
    };
    const std::string crate = R"(, {"name": "Crate", "position": [60, 0.5, 10], "components": [{"type": "Collider"}]})";
    const auto before = storyOfA(room("B", 50, {15, 0, 15}, crate));
    ASSERT_GT(before.size(), 40u) << "monster A's patrol is traced";
    EXPECT_NE(before, storyOfA(room("B", 50, {15, 0, 15}, crate), 2)) << "another seed walks another route";

    const Edit edits[] = {
        {"B's crate removed", room("B", 50, {15, 0, 15})},
        {"B's monster moved", room("B", 50, {5, 0, 20}, crate)},
        {"a second monster in B", room("B", 50, {15, 0, 15}, crate) + ",\n" + room("C", 50, {20, 0, 8})},
        {"room B removed", R"({"name": "Empty"})"},
    };
    for (auto& edit : edits) EXPECT_EQ(storyOfA(edit.roomB), before) << edit.name;
}

}  // namespace
