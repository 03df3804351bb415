// The navigation system on real scenes: meshes from scene colliders, NavAgents moving their
// objects in the frame, queries through Navigation.

#include <gloam/nav_walker.h>
#include <gloam/navigation_system.h>

#include "engine_fixture.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cstdint>
#include <cmath>
#include <bit>
#include <array>

namespace gloam {
namespace {

using testing::EngineTest;

// Records where its object is in Tick and in LateTick.
struct Probe : ScriptComponent {
    Vec3 atTick, atLateTick;
    void Tick() { atTick = transform().position(); }
    void LateTick() { atLateTick = transform().position(); }
};

// The monster's chase as its script runs it: each frame, while the agent has a path and the
// target is farther than 1 m, set the destination to the target again.
struct Chase : ScriptComponent {
    Ref<SceneObject> target;
    bool ended = false, endedWithPath = false;
    float endDistance = 0;
    void Tick() {
        if (ended) return;
        NavAgent& agent = *getComponent<NavAgent>();
        float d = distance(transform().position(), target->transform().position());
        if (agent.hasPath() && d > 1.0f) {
            agent.setDestination(target->transform().position());
            return;
        }
        ended = true;
        endedWithPath = agent.hasPath();
        endDistance = d;
    }
    static void describe(auto& c) { c.field("target", &Chase::target); }
};

// Runs along +x at `speed` m/s.
struct Runner : ScriptComponent {
    float speed = 0;
    void Tick() { transform().translate({speed * engine().clock().deltaTime(), 0, 0}, Space::World); }
    static void describe(auto& c) { c.field("speed", &Runner::speed); }
};

constexpr const char* kRoom = R"({"objects": [
  {"name": "Floor", "position": [10, -0.1, 10],
   "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
  {"name": "Wall", "position": [10, 1.5, 10],
   "components": [{"type": "Collider", "size": [14, 3, 0.4]}, {"type": "NavMeshSource", "surface": "obstacle"}]},
  {"name": "Walker", "position": [10, 0, 5],
   "components": [{"type": "NavAgent", "speed": 4}, {"type": "Probe"}]}
]})";

// An idle chaser's ask: its agent switched on, given the target, and switched off again, each Tick
// (or the same by NavAgent::askSwitchedOff).
struct Asker : ScriptComponent {
    Vec3 target;
    bool asking = false, shortcut = false;
    void Tick() {
        if (!asking) return;
        NavAgent& agent = *getComponent<NavAgent>();
        if (shortcut) {
            agent.askSwitchedOff(target);
            return;
        }
        agent.setEnabled(true);
        agent.setDestination(target);
        agent.setEnabled(false);
    }
    static void describe(auto& c) { c.field("shortcut", &Asker::shortcut); }
};

class NavigationSystemTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerNavigationComponents(registry);
        registry.add<Probe>("Probe");
        registry.add<Chase>("Chase");
        registry.add<Runner>("Runner");
        registry.add<Asker>("Asker");
        start();
        installNavigation(e());
    }
    NavAgent& agent(const char* name = "Walker") { return *e().find(name)->getComponent<NavAgent>(); }
    Vec3 at(const char* name = "Walker") { return e().find(name)->transform().position(); }
    // The room with a carving door in its west doorway (x 0 to 3) and the walker south of the wall.
    void loadRoomWithDoor() {
        nlohmann::json scene = gloam::testing::parseJson(kRoom);
        scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Door", "position": [1.5, 1.5, 10],
            "components": [{"type": "Collider", "size": [3, 3, 0.2], "carve": true}]})"));
        scene["objects"][2]["position"] = {5, 0, 5};
        load(scene.dump());
    }
};

// A door in the west doorway (x 0 to 3) of the wall across the room cuts the mesh: while it stands
// there the walker's path to the far side goes round by the east doorway; swung away or switched
// off it lets the path through, and the walker finds its path again each time the door changes.
TEST_F(NavigationSystemTest, ACarvingDoorShutsItsDoorwayAndWalkersReplanAsItComesAndGoes) {
    loadRoomWithDoor();
    const NavMesh& mesh = *e().system<NavigationSystem>()->mesh();
    EXPECT_EQ(mesh.cutCount(), 0) << "a door for everyone is an obstacle, not a cut";
    EXPECT_EQ(mesh.obstacleCount(), 1);

    agent().setDestination({5, 0, 15});
    frames(1);
    EXPECT_GT(agent().remainingDistance(), 24.0f) << "round by the east doorway";
    EXPECT_EQ(agent().pathStatus(), NavPathStatus::Complete);

    e().find("Door")->transform().setPosition({1.5f, 1.5f, -30});  // swung away
    frames(1);
    EXPECT_EQ(mesh.obstacleCount(), 1) << "a prop cuts wherever it stands";
    EXPECT_LT(agent().remainingDistance(), 12.0f) << "through the west doorway";

    e().find("Door")->transform().setPosition({1.5f, 1.5f, 10});  // shut again
    frames(1);
    EXPECT_GT(agent().remainingDistance(), 20.0f);

    e().find("Door")->getComponent<Collider>()->setEnabled(false);  // or taken away
    frames(1);
    EXPECT_EQ(mesh.obstacleCount(), 0);
    EXPECT_LT(agent().remainingDistance(), 12.0f);
    seconds(5);
    EXPECT_LT(distance(at(), Vec3{5, 0, 15}), 0.05f);
}

// A crate pushed into the west doorway cuts it where it now stands, and only the tiles about it are
// rebuilt; pushed on through and out of the way, the doorway is free again. Standing still, it
// costs no rebuild.
TEST_F(NavigationSystemTest, APropPushedIntoAPassageCutsItAndMovedAwayUncutsIt) {
    nlohmann::json scene = gloam::testing::parseJson(kRoom);
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Crate", "position": [1.5, 0.6, 4],
        "components": [{"type": "Collider", "size": [2.4, 1.2, 1.2], "carve": true}]})"));
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Nav", "components": [{"type": "NavMeshSettings", "tileSize": 32}]})"));
    scene["objects"][2]["position"] = {5, 0, 5};
    load(scene.dump());
    const NavMesh& mesh = *e().system<NavigationSystem>()->mesh();
    ASSERT_GT(mesh.tilesX() * mesh.tilesZ(), 4);
    agent().setDestination({5, 0, 15});
    frames(1);
    EXPECT_LT(agent().remainingDistance(), 12.0f) << "the crate stands aside";
    const std::uint32_t still = mesh.cutChanges();
    frames(3);
    EXPECT_EQ(mesh.cutChanges(), still) << "nothing moved, nothing rebuilt";

    e().find("Crate")->transform().setPosition({1.5f, 0.6f, 10});  // pushed into the doorway
    frames(1);
    EXPECT_GT(agent().remainingDistance(), 20.0f) << "round by the east doorway";
    const NavTile a = mesh.tileAt({1.5f - 2.0f, 0, 10 - 1.2f}), b = mesh.tileAt({1.5f + 2.0f, 0, 10 + 1.2f});
    for (NavTile t : mesh.rebuiltTiles()) {
        EXPECT_TRUE(t.x >= a.x && t.x <= b.x && t.z >= a.z - 1 && t.z <= b.z) << t.x << ", " << t.z;
    }

    e().find("Crate")->transform().setPosition({1.5f, 0.6f, 10.04f});  // nudged less than half a cell
    frames(1);
    EXPECT_TRUE(mesh.rebuiltTiles().empty());

    e().find("Crate")->transform().setPosition({1.5f, 0.6f, 16});  // pushed on through
    frames(1);
    EXPECT_LT(agent().remainingDistance(), 12.0f);
    seconds(5);
    EXPECT_LT(distance(at(), Vec3{5, 0, 15}), 0.05f);
}

// Boards that are put up later (their object switched on after the load) cut as they appear.
TEST_F(NavigationSystemTest, ACarvingColliderSwitchedOnAfterTheBuildCutsToo) {
    nlohmann::json scene = nlohmann::json::parse(kRoom);
    scene["objects"].push_back(nlohmann::json::parse(R"({"name": "Boards", "active": false, "position": [1.5, 1.2, 10],
        "components": [{"type": "Collider", "size": [3, 2.4, 0.2], "carve": true}]})"));
    scene["objects"][2]["position"] = {5, 0, 5};
    load(scene.dump());
    const NavMesh& mesh = *e().system<NavigationSystem>()->mesh();
    EXPECT_EQ(mesh.obstacleCount(), 0);
    agent().setDestination({5, 0, 15});
    frames(1);
    EXPECT_LT(agent().remainingDistance(), 12.0f);
    e().findForTool("Boards")->setActive(true);
    frames(1);
    EXPECT_EQ(mesh.obstacleCount(), 1);
    EXPECT_GT(agent().remainingDistance(), 20.0f) << "round by the east doorway";
    e().find("Boards")->setActive(false);
    frames(1);
    EXPECT_EQ(mesh.obstacleCount(), 0);
    EXPECT_LT(agent().remainingDistance(), 12.0f);
}

// Stands for the door script the level opens for its monster (the real one is a game script).
struct DoorMonstrOpen : ScriptComponent {};

// The doors a level opens for its monster are shut to every walker but those that pass monster
// doors, which walk to them and through; opened, they are open to all.
TEST_F(NavigationSystemTest, ADoorOpenedForTheMonsterLetsOnlyTheMonsterThrough) {
    registry.add<DoorMonstrOpen>("DoorMonstrOpen");
    nlohmann::json scene = gloam::testing::parseJson(kRoom);
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Door", "position": [1.5, 1.5, 10],
        "components": [{"type": "DoorMonstrOpen"}, {"type": "Collider", "size": [3, 3, 0.2]}]})"));
    scene["objects"][2]["position"] = {5, 0, 5};
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Monster", "position": [5, 0, 5],
        "components": [{"type": "NavAgent", "speed": 4, "passesMonsterDoors": true}]})"));
    load(scene.dump());
    const NavMesh& mesh = *e().system<NavigationSystem>()->mesh();
    ASSERT_EQ(mesh.cutCount(), 1);
    EXPECT_EQ(mesh.cutState(0), NavCutState::ShutButMonstersPass);
    EXPECT_EQ(mesh.obstacleCount(), 0);
    agent().setDestination({5, 0, 15});
    agent("Monster").setDestination({5, 0, 15});
    frames(1);
    EXPECT_GT(agent().remainingDistance(), 24.0f);
    EXPECT_LT(agent("Monster").remainingDistance(), 12.0f);
    e().find("Door")->getComponent<Collider>()->setEnabled(false);  // opened
    frames(1);
    EXPECT_EQ(mesh.cutState(0), NavCutState::Open);
    EXPECT_LT(agent().remainingDistance(), 12.0f);
}

TEST_F(NavigationSystemTest, BuildsTheMeshFromMarkedCollidersWhenTheSceneLoads) {
    load(kRoom);
    ASSERT_NE(NavigationSystem::current()->mesh(), nullptr) << logText();
    EXPECT_TRUE(logged(LogLevel::Info, "navigation mesh:"));
    NavPath round = Navigation::CalculatePath({10, 0, 5}, {10, 0, 15});
    EXPECT_EQ(round.status, NavPathStatus::Complete);
    EXPECT_GT(round.length(), 17.0f) << "the wall is an obstacle";
    EXPECT_FALSE(Navigation::Trace({10, 0, 5}, {10, 0, 15}).reachedEnd);
    EXPECT_TRUE(Navigation::Trace({2, 0, 5}, {18, 0, 5}).reachedEnd);
    auto p = Navigation::NearestPoint({5, 1, 5});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->y, 0, 1e-3);
}

TEST_F(NavigationSystemTest, SettingsAndTurnedScaledCollidersShapeTheMesh) {
    load(R"({"objects": [
      {"name": "Nav", "components": [{"type": "NavMeshSettings", "agentRadius": 1.0}]},
      {"name": "Floor", "position": [0, 2, 0], "rotation": [0, 90, 0], "scale": [2, 1, 1],
       "components": [{"type": "Collider", "size": [10, 0.2, 4]}, {"type": "NavMeshSource"}]},
      {"name": "Spare", "components": [{"type": "NavMeshSettings", "agentRadius": 1.6}]}
    ]})");
    ASSERT_NE(NavigationSystem::current()->mesh(), nullptr) << logText();
    EXPECT_TRUE(logged(LogLevel::Warning, "Spare:NavMeshSettings: a second NavMeshSettings is left out; the mesh is built "
                                          "with the first, on 'Nav'"))
        << logText();
    // Scaled to 20 m along its own x, turned so that runs along world z: 4 m wide in x.
    auto along = Navigation::NearestPoint({0, 2, 20}, 12);
    ASSERT_TRUE(along);
    EXPECT_NEAR(along->z, 9.0f, 0.25f) << "ends 1 m (the radius) inside the 10 m half length";
    EXPECT_NEAR(along->y, 2.1f, 1e-3) << "on the top face";
    auto across = Navigation::NearestPoint({5, 2, 0}, 12);
    ASSERT_TRUE(across);
    EXPECT_NEAR(across->x, 1.0f, 0.25f);
}

TEST_F(NavigationSystemTest, AgentsMoveTheirObjectsAfterTickAndBeforeLateTick) {
    load(kRoom);
    NavAgent& a = agent();
    ASSERT_TRUE(a.isOnNavMesh());
    ASSERT_TRUE(a.setDestination({2, 0, 5}));
    frames(1);
    Probe& probe = *e().find("Walker")->getComponent<Probe>();
    EXPECT_NEAR(probe.atTick.x, 10, 1e-4) << "Tick sees the object where it was";
    EXPECT_NEAR(probe.atLateTick.x, 10 - 4.0f / 60, 1e-4) << "LateTick sees this frame's step";
    EXPECT_NEAR(a.velocity().length(), 4, 1e-3);
    seconds(3);
    EXPECT_NEAR(at().x, 2, 1e-4);
    EXPECT_FALSE(a.hasPath());
    Vec3 f = e().find("Walker")->transform().forward();
    EXPECT_NEAR(f.x, -1, 1e-3) << "turned along its path (-x)";
}

TEST_F(NavigationSystemTest, AChaseWithStoppingDistanceEndsWithinReachWithThePathStillThere) {
    for (float runnerSpeed : {0.0f, 2.0f, 4.5f}) {
        load(fmt::format(R"({{"objects": [
          {{"name": "Floor", "position": [60, -0.1, 3],
           "components": [{{"type": "Collider", "size": [120, 0.2, 6]}}, {{"type": "NavMeshSource"}}]}},
          {{"name": "Player", "position": [15, 0, 3], "components": [{{"type": "Runner", "speed": {}}}]}},
          {{"name": "Monster", "position": [5, 0, 3], "components": [
            {{"type": "NavAgent", "speed": 5.5, "stoppingDistance": 2.5}}, {{"type": "Chase", "target": "Player"}}]}}
        ]}})",
                         runnerSpeed));
        ASSERT_TRUE(agent("Monster").setDestination(at("Player")));
        Chase& chase = *e().find("Monster")->getComponent<Chase>();
        for (int i = 0; i < 60 * 20 && !chase.ended; ++i) frames(1);
        EXPECT_TRUE(chase.ended) << "runner at " << runnerSpeed;
        EXPECT_TRUE(chase.endedWithPath) << "runner at " << runnerSpeed;
        EXPECT_LE(chase.endDistance, 1.0f) << "runner at " << runnerSpeed;
    }
}

TEST_F(NavigationSystemTest, AnAgentUnderATurnedScaledParentWalksInWorldSpace) {
    load(R"({"objects": [
      {"name": "Floor", "position": [10, -0.1, 10],
       "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
      {"name": "Pack", "position": [4, 0, 4], "rotation": [0, 37, 0], "scale": [1.5, 1.5, 1.5],
       "children": [{"name": "Rat", "position": [1, 0, 1], "components": [{"type": "NavAgent", "speed": 3}]}]}
    ]})");
    NavAgent& a = *e().find("Pack/Rat")->getComponent<NavAgent>();
    ASSERT_TRUE(a.setDestination({15, 0, 6}));
    seconds(5);
    Vec3 p = e().find("Pack/Rat")->transform().position();
    EXPECT_NEAR(p.x, 15, 1e-3);
    EXPECT_NEAR(p.z, 6, 1e-3);
    EXPECT_FALSE(a.hasPath());
}

// An agent that stands (arrived, or switched off and on where it stands every frame as an idle chaser
// does) leaves its object's placement alone: the object is not marked moved, so nothing that follows
// moved objects works it out again; at the top of the scene or under a turned, scaled parent.
TEST_F(NavigationSystemTest, AnAgentThatStandsLeavesItsObjectAlone) {
    for (const char* path : {"Walker", "Pack/Rat"}) {
        SCOPED_TRACE(path);
        load(R"({"objects": [
          {"name": "Floor", "position": [10, -0.1, 10],
           "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
          {"name": "Walker", "position": [5, 0, 5],
           "components": [{"type": "NavAgent", "speed": 3, "baseOffset": 0.5}, {"type": "Asker"}]},
          {"name": "Pack", "position": [4, 0, 4], "rotation": [0, 37, 0], "scale": [1.5, 1.5, 1.5],
           "children": [{"name": "Rat", "position": [1, 0, 1], "components": [{"type": "NavAgent", "speed": 3}, {"type": "Asker"}]}]}
        ]})");
        SceneObject& o = *e().find(path);
        NavAgent& a = *o.getComponent<NavAgent>();
        ASSERT_TRUE(a.setDestination({12, 0, 9}));
        seconds(5);
        ASSERT_FALSE(a.hasPath());
        const Vec3 here = o.transform().position();
        const std::uint64_t stamp = o.transform().placementStamp();
        frames(30);
        EXPECT_EQ(o.transform().placementStamp(), stamp) << "arrived and standing";
        o.getComponent<Asker>()->target = {2, 0, 18};
        o.getComponent<Asker>()->asking = true;
        frames(30);
        EXPECT_EQ(o.transform().placementStamp(), stamp) << "switched off and on where it stands";
        const Vec3 now = o.transform().position();
        EXPECT_EQ(std::memcmp(&here, &now, sizeof(Vec3)), 0);
        EXPECT_EQ(a.pathStatus(), NavPathStatus::Complete) << "each ask is still planned";
        o.getComponent<Asker>()->asking = false;
        a.setEnabled(true);
        ASSERT_TRUE(a.setDestination({2, 0, 18}));
        frames(1);
        EXPECT_NE(o.transform().placementStamp(), stamp) << "walking";
    }
}

// An agent asked while off (askSwitchedOff) ends each frame as the one switched on, asked and
// switched off again: where it stands, what it planned (read once the mesh changed under the plans,
// and at the end), and how it walks once switched on for good; also when its object was moved while
// it was off, and when it was on at the first ask.
TEST_F(NavigationSystemTest, AnAskWhileSwitchedOffIsTheSwitchedAsk) {
    nlohmann::json scene = gloam::testing::parseJson(kRoom);
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Door", "position": [1.5, 1.5, 10],
        "components": [{"type": "Collider", "size": [3, 3, 0.2], "carve": true}]})"));
    for (const char* name : {"Switched", "Asked"})
        scene["objects"].push_back({{"name", name}, {"position", {12, 0, 4}},
                                    {"components", {{{"type", "NavAgent"}, {"speed", 3}, {"stoppingDistance", 0.5}},
                                                    {{"type", "Asker"}, {"shortcut", std::string(name) == "Asked"}}}}});
    load(scene.dump());
    auto bits = [](Vec3 v) { return std::bit_cast<std::array<std::uint32_t, 3>>(v); };
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        NavAgent& a = agent("Switched");
        NavAgent& b = agent("Asked");
        EXPECT_EQ(a.enabled(), b.enabled());
        EXPECT_EQ(a.hasPath(), b.hasPath());
        EXPECT_EQ(a.pathStatus(), b.pathStatus());
        EXPECT_EQ(bits(a.destination()), bits(b.destination()));
        EXPECT_EQ(bits(a.nextPosition()), bits(b.nextPosition()));
        EXPECT_EQ(bits(at("Switched")), bits(at("Asked")));
    };
    for (const char* name : {"Switched", "Asked"}) e().find(name)->getComponent<Asker>()->asking = true;
    for (int frame = 0; frame < 40; ++frame) {
        for (const char* name : {"Switched", "Asked"}) {
            SceneObject& o = *e().find(name);
            o.getComponent<Asker>()->target = {2 + 0.4f * float(frame), 0, 16 + std::sin(float(frame))};
            if (frame == 10) o.transform().setPosition(o.transform().position() + Vec3{0.3f, 0, 0.2f});
        }
        if (frame == 20) e().find("Door")->transform().setPosition({1.5f, 1.5f, -30});  // swung away: the cut goes
        frames(1);
        if (frame == 0 || frame == 10 || frame == 20) same(fmt::format("frame {}", frame).c_str());
    }
    same("asked for 40 frames");
    for (const char* name : {"Switched", "Asked"}) {
        e().find(name)->getComponent<Asker>()->asking = false;
        agent(name).setEnabled(true);
        ASSERT_TRUE(agent(name).setDestination({2, 0, 16}));
    }
    seconds(2);
    same("walking");
}

TEST_F(NavigationSystemTest, AgentsFollowScriptMovesOfTheirObject) {
    load(kRoom);
    NavAgent& a = agent();
    ASSERT_TRUE(a.setDestination({2, 0, 5}));
    frames(1);
    SceneObject& o = *e().find("Walker");
    // A small push sideways: the agent slides there and keeps its path.
    o.transform().setPosition(o.transform().position() + Vec3{0, 0, 0.5f});
    frames(1);
    EXPECT_NEAR(at().z, 5.5f, 0.01f) << "pushed, then a step toward the destination";
    EXPECT_TRUE(a.hasPath());
    // A push off the mesh is clamped at its edge.
    ASSERT_TRUE(a.warp({15, 0, 1.0f}));
    ASSERT_TRUE(a.setDestination({18, 0, 1.0f}));
    o.transform().setPosition({15, 0, 0.1f});
    frames(1);
    EXPECT_NEAR(at().z, 0.4f, 0.25f);
    EXPECT_GT(at().z, 0.35f);
    EXPECT_TRUE(a.hasPath());
    // A long jump is a warp: the path is dropped.
    o.transform().setPosition({15, 0, 15});
    frames(1);
    EXPECT_NEAR(at().x, 15, 1e-3);
    EXPECT_FALSE(a.hasPath());
    // The relative move of the agent moves the object at once.
    a.move({1, 0, 0});
    EXPECT_NEAR(at().x, 16, 1e-3);
}

TEST_F(NavigationSystemTest, DisablingTheComponentSwitchesTheAgentOff) {
    load(kRoom);
    NavAgent& a = agent();
    ASSERT_TRUE(a.setDestination({2, 0, 5}));
    frames(10);
    a.setEnabled(false);
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.setDestination({2, 0, 5}));
    Vec3 here = at();
    frames(10);
    EXPECT_EQ(at(), here);
    // Moved while off, then enabled: it starts from where its object is.
    e().find("Walker")->transform().setPosition({15, 0, 15});
    a.setEnabled(true);
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_FALSE(a.hasPath()) << "switched on again without a path";
    EXPECT_NEAR(a.nextPosition().x, 15, 1e-3);
    EXPECT_TRUE(a.setDestination({15, 0, 18}));
    seconds(1);
    EXPECT_NEAR(at().z, 18, 1e-4);
}

TEST_F(NavigationSystemTest, HaltAndResumeByName) {
    load(kRoom);
    NavAgent& a = agent();
    ASSERT_TRUE(a.setDestination({2, 0, 5}));
    frames(10);
    ASSERT_TRUE(e().sendMessage(*e().find("Walker"), "Stop"));
    Vec3 here = at();
    frames(10);
    EXPECT_EQ(at(), here);
    EXPECT_TRUE(a.hasPath());
    EXPECT_TRUE(a.isStopped());
    ASSERT_TRUE(e().sendMessage(*e().find("Walker"), "Resume"));
    frames(1);
    EXPECT_NEAR(at().x, here.x - 4.0f / 60, 1e-4);
}

TEST_F(NavigationSystemTest, ScenesWithoutNavigationGeometry) {
    load(R"({"objects": [{"name": "Walker", "components": [{"type": "NavAgent"}]},
                         {"name": "Lamp", "components": [{"type": "NavMeshSource"}]}]})");
    EXPECT_EQ(NavigationSystem::current()->mesh(), nullptr);
    EXPECT_TRUE(logged(LogLevel::Warning, "no collider to take navigation geometry from")) << logText();
    NavAgent& a = agent();
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination({1, 0, 1}));
    EXPECT_EQ(a.pathStatus(), NavPathStatus::Invalid);
    EXPECT_EQ(Navigation::CalculatePath({0, 0, 0}, {1, 0, 1}).status, NavPathStatus::Invalid);
    EXPECT_FALSE(Navigation::Trace({0, 0, 0}, {1, 0, 1}).reachedEnd);
    frames(2);
}

TEST_F(NavigationSystemTest, BadSurfaceNameIsReported) {
    load(R"({"objects": [{"name": "Floor", "components": [{"type": "Collider", "size": [10, 0.2, 10]},
                                                          {"type": "NavMeshSource", "surface": "floor"}]}]})");
    EXPECT_TRUE(logged(LogLevel::Error, "expected \"walkable\" or \"obstacle\"")) << logText();
    EXPECT_NE(NavigationSystem::current()->mesh(), nullptr) << "the default, walkable, is kept";
}

TEST_F(NavigationSystemTest, AgentsCreatedFromTemplatesStandOnTheMesh) {
    load(R"({"objects": [
      {"name": "Floor", "position": [10, -0.1, 10],
       "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]}],
      "templates": [{"name": "Hound", "components": [{"type": "NavAgent", "speed": 5, "baseOffset": 0.5}]}]})");
    // Placed in the air, within the agent height of the floor.
    SceneObject& copy = e().instantiate(*e().findTemplate("Hound"), Vec3{4, 1.5f, 4});
    NavAgent& a = *copy.getComponent<NavAgent>();
    EXPECT_TRUE(a.isOnNavMesh()) << logText();
    EXPECT_NEAR(copy.transform().position().y, 0.5f, 1e-3) << "on the floor, raised by its base offset";
    ASSERT_TRUE(a.setDestination({4, 0, 9}));
    seconds(1.1);
    EXPECT_NEAR(copy.transform().position().z, 9, 1e-4);
}

}  // namespace
}  // namespace gloam
