// The first-person kit on its own player object: walking as a capsule in the physics world,
// looking, falling, damage, the "Damage" message and death.

#include <gloam/camera.h>
#include <gloam/character_controller.h>
#include <gloam/first_person_kit.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/player_damage_receiver.h>
#include <gloam/touch_look.h>

#include "engine_fixture.h"

#include <gtest/gtest.h>


namespace gloam {
namespace {

using testing::EngineTest;
using testing::TraceRecorder;

// The kit's own player, nothing of the game's on it (the game's is scenes/parts/player.json).
constexpr const char* kPlayer = R"({"name": "Player", "tag": "Player",
  "components": [
    {"type": "CharacterController", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0], "stepHeight": 0.3, "slopeLimit": 45},
    {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
    {"type": "FirstPersonKit", "walkSpeed": 3, "camera": "Player/MainCamera"},
    {"type": "TouchLook", "horizontalSensitivity": 0.5, "verticalSensitivity": 0.5},
    {"type": "PlayerDamageReceiver", "health": 100, "activateOnDeath": [], "createOnDeath": []}],
  "children": [{"name": "MainCamera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]})";

// A 20 m room on the navigation mesh with a wall across, the player at (10, 0, 5), a death
// object switched off and a template the death copies.
std::string room(const std::string& playerExtras = "") {
    nlohmann::json player = gloam::testing::parseJson(kPlayer);
    player["position"] = {10, 0, 5};
    if (!playerExtras.empty()) {
        nlohmann::json extra = gloam::testing::parseJson(playerExtras);
        for (auto& c : player["components"])
            if (c["type"] == "PlayerDamageReceiver") c.update(extra);
    }
    nlohmann::json scene = gloam::testing::parseJson(R"({"objects": [
      {"name": "Floor", "position": [10, -0.1, 10],
       "components": [{"type": "Collider", "size": [20, 0.2, 20]}, {"type": "NavMeshSource"}]},
      {"name": "Wall", "position": [10, 1.5, 10],
       "components": [{"type": "Collider", "size": [14, 3, 0.4]}, {"type": "NavMeshSource", "surface": "obstacle"}]},
      {"name": "Monster", "position": [12, 0, 5]},
      {"name": "DeadLevel", "active": false}
    ], "templates": [{"name": "DeathScreen"}]})");
    scene["objects"].push_back(player);
    return scene.dump();
}

class FirstPersonTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerNavigationComponents(registry);
        registerPhysicsComponents(registry);
        registerPlayerComponents(registry);
        start();
        installPhysics(e());
        installNavigation(e());
        trace.attach(e());
    }
    SceneObject& player() { return *e().findWithTag("Player"); }
    FirstPersonKit& kit() { return *player().getComponent<FirstPersonKit>(); }
    PlayerDamageReceiver& receiver() { return *player().getComponent<PlayerDamageReceiver>(); }
    Vec3 feet() { return player().transform().position(); }

    TraceRecorder trace;
};

TEST_F(FirstPersonTest, TheTemplateMakesAPlayerWithCameraLookAndHealth) {
    load(room());
    ASSERT_TRUE(e().findWithTag("Player")) << logText();
    EXPECT_FALSE(logged(LogLevel::Error, "")) << logText();
    Ref<Camera> cam = Camera::main();
    ASSERT_TRUE(cam);
    EXPECT_EQ(&cam->object(), player().findChild("MainCamera"));
    EXPECT_EQ(kit().camera.get(), player().findChild("MainCamera"));
    auto look = player().getComponent<TouchLook>();
    ASSERT_TRUE(look);
    EXPECT_EQ(look->horizontalSensitivity, 0.5f);
    EXPECT_EQ(look->verticalSensitivity, 0.5f);
    EXPECT_EQ(receiver().health, 100.0f);
    EXPECT_EQ(FirstPersonKit::find().get(), &kit());
    frames(1);
    EXPECT_TRUE(kit().isGrounded());
    EXPECT_NEAR(feet().y, 0, 1e-3);
}

TEST_F(FirstPersonTest, WalksStraightAtItsSpeedAndStopsAtWalls) {
    load(room());
    kit().walkTo(10, 2);
    frames(1);
    auto& cc = *player().getComponent<CharacterController>();
    EXPECT_NEAR(cc.velocity().length(), 3, 1e-3) << "walkSpeed 3 m/s";
    seconds(1.1);
    EXPECT_FALSE(kit().walking());
    EXPECT_NEAR(feet().x, 10, 1e-4);
    EXPECT_NEAR(feet().z, 2, 1e-4);

    // Straight at the wall (z = 10): stopped at the walkable edge in front of it.
    kit().walkTo(10, 14);
    seconds(5);
    EXPECT_FALSE(kit().walking()) << "the wall ends the walk";
    EXPECT_LT(feet().z, 9.8f);
    EXPECT_GT(feet().z, 9.0f);
    // Along the wall, sliding, to a point beside its end.
    kit().walkTo(19, 9.3f);
    seconds(4);
    EXPECT_NEAR(feet().x, 19, 0.3f);
}

// The stick moves the player every frame relative to where it faces, through the same move as a
// walk (the wall stops it), until it is let go; it takes over from a walk in progress.
TEST_F(FirstPersonTest, TheStickMovesThePlayerWhileHeldAlongItsFacingAndWallsStopIt) {
    load(room());
    frames(1);
    kit().look(90, 20);  // facing +x, looking down: the pitch does not tip the walk
    kit().walkTo(2, 5);
    kit().setStick(0, 1);
    EXPECT_FALSE(kit().walking()) << "the stick takes over";
    seconds(1);
    EXPECT_NEAR(feet().x, 13, 0.06) << "forward along +x at 3 m/s";
    EXPECT_NEAR(feet().z, 5, 1e-3);
    kit().setStick(-0.5f, 0);  // half left: facing +x, left is +z
    seconds(1);
    EXPECT_NEAR(feet().z, 6.5, 0.05);
    kit().setStick(3, 4);  // beyond the rim: cut to length 1
    EXPECT_FLOAT_EQ(kit().stickX(), 0.6f);
    EXPECT_FLOAT_EQ(kit().stickY(), 0.8f);
    kit().setStick(0, 0);
    const Vec3 at = feet();
    seconds(0.5);
    EXPECT_NEAR((feet() - at).length(), 0, 1e-4) << "let go: it stands";

    kit().look(0, 0);  // facing +z, toward the wall at z = 10
    kit().setStick(0, 1);
    seconds(3);
    EXPECT_LT(feet().z, 9.8f) << "the wall stops it as it stops a walk";
    EXPECT_GT(feet().z, 9.0f);
    receiver().Damage(500);
    const Vec3 dead = feet();
    seconds(0.5);
    EXPECT_NEAR((feet() - dead).length(), 0, 1e-4) << "the dead do not walk";
}

TEST_F(FirstPersonTest, AScriptCarryingThePlayerAwayEndsTheWalkAndSmallNudgesDoNot) {
    load(room());
    kit().walkTo(2, 5);
    seconds(0.5);
    // Nudged by half a metre (a push): the walk goes on to its point.
    player().transform().setPosition(feet() + Vec3{0, 0, 0.5f});
    seconds(0.2);
    EXPECT_TRUE(kit().walking());
    // Carried 8 m across the room (a teleport): the player stays where it was put.
    player().transform().setPosition({15, 0, 15});
    frames(2);
    EXPECT_FALSE(kit().walking());
    seconds(1);
    EXPECT_NEAR(feet().x, 15, 1e-3);
    EXPECT_NEAR(feet().z, 15, 1e-3);
}

TEST_F(FirstPersonTest, LooksWithYawAndPitchAndTheTouchSensitivities) {
    load(room());
    kit().look(90, 30);
    EXPECT_NEAR(player().transform().forward().x, 1, 1e-4) << "yaw 90 looks along +x";
    Vec3 view = player().findChild("MainCamera")->transform().forward();
    EXPECT_NEAR(view.y, -std::sin(30 * kDegToRad), 1e-4) << "positive pitch looks down";
    EXPECT_NEAR(view.x, std::cos(30 * kDegToRad), 1e-4);
    kit().look(0, 120);
    EXPECT_EQ(kit().pitch(), 85.0f) << "clamped";
    player().getComponent<TouchLook>()->horizontalSensitivity = 2;
    player().getComponent<TouchLook>()->verticalSensitivity = 0.25f;
    kit().look(0, 0);
    kit().lookDrag(10, 40);
    EXPECT_FLOAT_EQ(kit().yaw(), 20);
    EXPECT_FLOAT_EQ(kit().pitch(), -10);
}

TEST_F(FirstPersonTest, PlacedInTheAirItFallsAndLands) {
    load(room());
    frames(1);
    kit().place({5, 1.5f, 5});
    EXPECT_NEAR(feet().y, 1.5f, 1e-4);
    frames(10);
    auto& cc = *player().getComponent<CharacterController>();
    EXPECT_FALSE(kit().isGrounded());
    EXPECT_LT(cc.velocity().y, -1.0f);
    EXPECT_GT(feet().y, 0.5f);
    seconds(1);
    EXPECT_TRUE(kit().isGrounded());
    EXPECT_NEAR(feet().y, 0, 1e-3);
    EXPECT_NEAR(feet().x, 5, 1e-3);
    EXPECT_EQ(cc.velocity(), Vec3{});
}

// The player is a capsule in the physics world: a shut door (a collider a script moves) stops the
// walk where the player stands and says so on the timeline; the door moved away lets it through.
// A step within the controller's step height is climbed, one above it is not; off the navigation
// mesh the walls hold the player as well.
TEST_F(FirstPersonTest, AShutDoorStopsTheWalkOnTheTimelineAndOpenedLetsItThrough) {
    nlohmann::json scene = gloam::testing::parseJson(room());
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Door", "position": [1.5, 1.5, 10],
        "components": [{"type": "Collider", "size": [3, 3, 0.2]}]})"));
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Step", "position": [16, 0.1, 3],
        "components": [{"type": "Collider", "size": [2, 0.2, 2]}]})"));
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Ledge", "position": [16, 0.25, 7],
        "components": [{"type": "Collider", "size": [2, 0.5, 2]}]})"));
    load(scene.dump());
    kit().place({1.5f, 0, 5});  // before the doorway beside the wall's end
    kit().walkTo(1.5f, 14);
    seconds(3);
    EXPECT_FALSE(kit().walking());
    EXPECT_NEAR(feet().z, 9.9f - 0.4f, 0.05f) << "stopped by the door's face, not the mesh";
    auto walks = trace.ofType("walk");
    ASSERT_EQ(walks.size(), 1u) << logText();
    EXPECT_EQ(walks[0].data["object"], "Player");
    EXPECT_EQ(walks[0].data["state"], "blocked");
    EXPECT_EQ(walks[0].data["by"], "Door");
    EXPECT_NEAR(walks[0].data["position"][2].get<double>(), 9.5, 0.05);

    e().find("Door")->transform().setPosition({1.5f, 1.5f, 30});  // swung away
    frames(2);
    kit().walkTo(1.5f, 14);
    seconds(3);
    EXPECT_NEAR(feet().z, 14, 1e-3) << "through the doorway";

    // Off the mesh (the floor ends at x = 20) the world still holds it: no walking through walls.
    kit().place({10, 0, 25});
    kit().walkTo(10, 8);
    seconds(8);
    EXPECT_GT(feet().z, 10.2f) << "the wall at z = 10 stops the player from either side";

    // A 0.2 m step is climbed, a 0.5 m ledge stops it.
    kit().place({16, 0, 0});
    kit().walkTo(16, 3);
    seconds(2);
    EXPECT_NEAR(feet().y, 0.2f, 0.01f);
    kit().place({16, 0, 4.5f});
    kit().walkTo(16, 7);
    seconds(2);
    EXPECT_NEAR(feet().y, 0, 0.01f);
    EXPECT_LT(feet().z, 6.0f - 0.39f);
}

// Standing still its move is skipped while nothing around it changes, and not a frame longer: a
// slab that moves into it pushes it out, a platform switched off under it lets it fall, and the
// velocity the sensors hear is what it really does.
TEST_F(FirstPersonTest, StandingStillItStillFeelsWhatMovesAroundIt) {
    nlohmann::json scene = gloam::testing::parseJson(room());
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Slab", "position": [5, 1.5, 8],
        "components": [{"type": "Collider", "size": [3, 3, 0.4]}]})"));
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Platform", "position": [15, 0.45, 2],
        "components": [{"type": "Collider", "size": [2, 0.1, 2]}]})"));
    load(scene.dump());
    auto& cc = *player().getComponent<CharacterController>();
    kit().place({5, 0, 5});
    seconds(1);
    EXPECT_EQ(cc.velocity(), Vec3{});
    kit().walkTo(5, 3);
    frames(10);
    EXPECT_NEAR(cc.velocity().length(), kit().walkSpeed, 1e-3);
    seconds(2);
    EXPECT_EQ(cc.velocity(), Vec3{});
    const Vec3 at = feet();
    e().find("Slab")->transform().setPosition({5, 1.5f, at.z + 0.5f});  // 0.1 m into the capsule
    frames(3);
    EXPECT_NEAR(feet().z, at.z - 0.1f, 0.02f) << "pushed out";

    kit().place({15, 0.5f, 2});
    seconds(1);
    EXPECT_NEAR(feet().y, 0.5f, 1e-3);
    e().find("Platform")->getComponent<Collider>()->setEnabled(false);
    seconds(1);
    EXPECT_NEAR(feet().y, 0, 1e-3) << "fell to the floor";

    // A platform carried away from under it (set 10 m off in one frame) lets it fall the next
    // (nudged first: a static collider a script moves becomes a moving one, which changes it).
    e().find("Platform")->getComponent<Collider>()->setEnabled(true);
    e().find("Platform")->transform().setPosition({15, 0.45f, 2.05f});
    kit().place({15, 0.5f, 2});
    seconds(1);
    ASSERT_NEAR(feet().y, 0.5f, 1e-3);
    e().find("Platform")->transform().setPosition({15, 0.45f, 12});
    frames(1);
    frames(1);
    EXPECT_FALSE(kit().isGrounded()) << "nothing under it";
    EXPECT_LT(feet().y, 0.5f - 1e-4f) << "falling";
    seconds(1);
    EXPECT_NEAR(feet().y, 0, 1e-3) << "fell to the floor";
}

// Handles and items are on the touch layer: the walk passes through them, rays (taps, the gaze)
// still meet them, and they shield the player from no strike.
TEST_F(FirstPersonTest, TheTouchLayerIsTouchedAndLookedAtButNeverStopsAWalk) {
    nlohmann::json scene = gloam::testing::parseJson(room());
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Handle", "layer": "Touch", "position": [4, 1, 5],
        "components": [{"type": "Collider", "size": [0.4, 0.4, 0.4]}]})"));
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Relic", "layer": 3, "position": [6, 1.6, 5],
        "components": [{"type": "Collider", "size": [0.3, 0.3, 0.3]}]})"));
    scene["objects"].push_back(gloam::testing::parseJson(R"({"name": "Crate", "position": [4, 1, 3],
        "components": [{"type": "Collider", "size": [0.4, 0.4, 0.4]}]})"));
    load(scene.dump());
    kit().place({2, 0, 5});
    kit().walkTo(8, 5);
    seconds(3);
    EXPECT_NEAR(feet().x, 8, 1e-3) << "through the handle and under the relic";
    EXPECT_TRUE(trace.ofType("walk").empty());
    auto hit = Physics::Raycast(Vec3{2, 1, 5}, Vec3{1, 0, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->object().name(), "Handle") << "a tap's ray meets it";
    kit().place({2, 0, 5});
    frames(1);
    EXPECT_FALSE(Physics::Obstruction(*e().find("Monster"), player())) << "a strike passes the handle";

    kit().place({2, 0, 3});
    kit().walkTo(8, 3);
    seconds(3);
    EXPECT_NEAR(feet().x, 4 - 0.2f - 0.4f, 0.05f) << "the same box on the default layer stops it";
}

TEST_F(FirstPersonTest, WithoutANavigationMeshItStandsOnColliders) {
    load(R"({"objects": [
      {"name": "Floor", "position": [0, 0.9, 0], "components": [{"type": "Collider", "size": [20, 0.2, 20]}]}]})");
    nlohmann::json player = gloam::testing::parseJson(kPlayer);
    player["position"] = {0, 3, 0};
    load(nlohmann::json({{"objects", {gloam::testing::parseJson(R"({"name": "Floor", "position": [0, 0.9, 0],
        "components": [{"type": "Collider", "size": [20, 0.2, 20]}]})"), player}}}).dump());
    seconds(2);
    EXPECT_NEAR(feet().y, 1.0f, 1e-3) << "on the floor collider's top";
    kit().walkTo(30, 0);
    seconds(5);
    EXPECT_FALSE(kit().walking());
    EXPECT_NEAR(feet().x, 10, 0.45f) << "the floor's edge, with nothing at all beyond it, stops the walk";
    EXPECT_NEAR(feet().y, 1.0f, 1e-3);
    auto walks = trace.ofType("walk");
    ASSERT_EQ(walks.size(), 1u) << logText();
    EXPECT_EQ(walks[0].data["state"], "blocked");
    EXPECT_FALSE(walks[0].data.contains("by"));

    // Along the edge the walk slides on.
    kit().place({9.5f, 1, -5});
    kit().walkTo(12, 5);
    seconds(5);
    EXPECT_NEAR(feet().z, 5, 0.25f) << "slid along the edge";
    EXPECT_NEAR(feet().y, 1.0f, 1e-3);

    // Put down over nothing at all, the plane y = 0 catches it and it walks freely there.
    kit().place({15, 3, 0});
    seconds(2);
    EXPECT_NEAR(feet().y, 0, 1e-3) << "off the collider: the plane y = 0";
    kit().walkTo(30, 0);
    seconds(6);
    EXPECT_NEAR(feet().x, 30, 1e-3) << "walks freely without a mesh";
}

TEST_F(FirstPersonTest, DamageRecordsAndTheDamageMessage) {
    load(room());
    SceneObject& monster = *e().find("Monster");
    struct Case {
        const char* name;
        float amount;
        bool byMessage;
        float health;  // after
        bool traced;
    };
    Case cases[] = {
        {"a strike", 30, false, 70, true},
        {"a chaser's message", 0.5f, true, 69.5f, true},
        {"a harmless strike", 0, false, 69.5f, true},
        {"a negative amount", -10, false, 69.5f, false},
    };
    for (const Case& c : cases) {
        size_t before = trace.ofType("damage").size();
        if (c.byMessage) {
            ASSERT_TRUE(e().sendMessage(player(), "Damage", Value(c.amount))) << c.name;
        } else {
            receiver().hurt({c.amount, monster.transform(), monster.transform(), DamageKind::Unknown});
        }
        EXPECT_FLOAT_EQ(receiver().health, c.health) << c.name;
        auto events = trace.ofType("damage");
        ASSERT_EQ(events.size(), before + (c.traced ? 1 : 0)) << c.name;
        if (!c.traced) continue;
        EXPECT_EQ(events.back().data["object"], "Player") << c.name;
        EXPECT_FLOAT_EQ(events.back().data["amount"].get<float>(), c.amount) << c.name;
        EXPECT_FLOAT_EQ(events.back().data["health"].get<float>(), c.health) << c.name;
    }
    EXPECT_TRUE(logged(LogLevel::Warning, "a hurt of -10 ignored"));
    EXPECT_EQ(receiver().lastDamage().source.get(), &monster.transform());
    EXPECT_EQ(receiver().lastDamage().kind, DamageKind::Unknown);
}

TEST_F(FirstPersonTest, ASparedPlayerIsHurtByNothing) {
    load(room(R"({"health": 30, "activateOnDeath": ["DeadLevel"]})"));
    SceneObject& monster = *e().find("Monster");
    e().sendMessage(player(), "Damage", Value(5.0f));
    ASSERT_TRUE(e().sendMessage(player(), "Spare"));
    const size_t damages = trace.ofType("damage").size();
    e().sendMessage(player(), "Damage", Value(50.0f));
    receiver().hurt({80, monster.transform(), monster.transform(), DamageKind::Melee});
    EXPECT_TRUE(receiver().spared());
    EXPECT_FLOAT_EQ(receiver().health, 25) << "neither the message nor a strike hurts";
    EXPECT_FALSE(receiver().dead());
    EXPECT_FALSE(e().find("DeadLevel"));
    EXPECT_EQ(trace.ofType("damage").size(), damages);
    EXPECT_TRUE(logged(LogLevel::Info, "Player:PlayerDamageReceiver: spared; nothing hurts the player from now on"));
}

TEST_F(FirstPersonTest, DeathActivatesAndCreatesOnceAndStopsInput) {
    load(room(R"({"health": 10, "activateOnDeath": ["DeadLevel"], "createOnDeath": ["DeathScreen"]})"));
    ASSERT_FALSE(e().find("DeadLevel"));
    e().sendMessage(player(), "Damage", Value(4.0f));
    EXPECT_FALSE(receiver().dead());
    e().sendMessage(player(), "Damage", Value(15.0f));
    EXPECT_TRUE(receiver().dead());
    EXPECT_EQ(receiver().health, 0.0f) << "not below zero";
    EXPECT_TRUE(e().find("DeadLevel")) << "switched on";
    EXPECT_TRUE(e().find("DeathScreen")) << "copied from its template";
    auto deaths = trace.ofType("death");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(deaths[0].data["object"], "Player");
    EXPECT_FALSE(kit().inputEnabled());

    // Once: more damage changes nothing and copies nothing.
    size_t damages = trace.ofType("damage").size();
    e().sendMessage(player(), "Damage", Value(50.0f));
    EXPECT_EQ(trace.ofType("damage").size(), damages);
    EXPECT_EQ(trace.ofType("death").size(), 1u);
    int copies = 0;
    e().forEachObject([&](SceneObject& o) { copies += o.name() == "DeathScreen"; });
    EXPECT_EQ(copies, 1);

    // No more input: walking and looking are ignored.
    Vec3 here = feet();
    kit().walkTo(2, 2);
    kit().look(90, 0);
    seconds(1);
    EXPECT_EQ(feet(), here);
    EXPECT_EQ(kit().yaw(), 0);
}

}  // namespace
}  // namespace gloam
