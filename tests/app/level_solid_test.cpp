// The shipped "Level1d" is solid: the player walked at each shut door, grate, bars and boards
// from its near side is stopped by it, and once the level opens it walks through; walkers' paths
// are shut and opened with them (the monster's pass its own door). What is only there to be seen
// (a spider) stops nothing, and the shrine's way out hears the player alone. Real Bullet and
// Detour, the level as it ships.
#include "FadeInOut.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"
#include "engine_fixture.h"
#include "shipped_run.h"

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/keyed_door.h>
#include <gloam/nav_walker.h>
#include <gloam/navigation_system.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace gloam;

class LevelSolid : public ::testing::Test {
public:  // the cases' open steps use the helpers
    void SetUp() override {
        FadeInOut::resetClassValues();
        resetQuestCounters();
        registry = app::gameRegistry();
        EngineConfig config;
        config.scenesDir = gloam::testing::sourceDir() / "scenes";
        engine = std::make_unique<Engine>(config, &registry);
        engine->log().setEcho(false);
        app::installGameSystems(*engine);
        ASSERT_TRUE(engine->boot("Level1d"));
        trace.attach(*engine);
        engine->stepSeconds(0.5);
        kit = FirstPersonKit::find();
        ASSERT_TRUE(kit);
        // Nothing may hurt the player while it stands at the doors, nor the monster's round end
        // the test.
        ASSERT_TRUE(engine->sendMessage(kit->object(), "Spare"));
    }

    struct Walk {
        Vec3 at;
        std::optional<std::string> blockedBy;  // "" for the floor's edge
    };

    // Puts the player down at `from` and walks it to `to` until the walk ends.
    Walk walk(Vec3 from, Vec3 to) {
        kit->place(from);
        engine->stepSeconds(0.2);
        trace.events.clear();
        kit->walkTo(to.x, to.z);
        const double most = (to - from).length() / kit->walkSpeed + 2;
        for (double t = 0; t < most && kit->walking(); t += 1.0 / 60) engine->step();
        Walk w{kit->transform().position(), std::nullopt};
        for (auto& ev : trace.ofType("walk"))
            if (ev.data.value("state", "") == "blocked") w.blockedBy = ev.data.value("by", "");
        return w;
    }

    // Whether a walker (the monster, when `monster`) finds a whole path from `from` to `to` now.
    bool walkerPasses(Vec3 from, Vec3 to, bool monster = false) {
        NavigationSystem* nav = NavigationSystem::current();
        NavWalker w(nav->mesh(), from);
        w.setPassesMonsterDoors(monster);
        return w.setDestination(to) && w.pathStatus() == NavPathStatus::Complete;
    }

    void send(const char* object, const char* operation) {
        Ref<SceneObject> o = engine->findForTool(object);
        ASSERT_TRUE(o) << object;
        ASSERT_TRUE(engine->sendMessage(*o, operation)) << object << " " << operation;
    }
    void setActive(const char* object, bool on) {
        Ref<SceneObject> o = engine->findForTool(object);
        ASSERT_TRUE(o) << object;
        o->setActive(on);
    }

    ScriptRegistry registry;
    std::unique_ptr<Engine> engine;
    gloam::testing::TraceRecorder trace;
    Ref<FirstPersonKit> kit;
};

struct Shut {
    const char* what;
    const char* by;       // the blocker's name (a prefix: either half of a pair of bars)
    Vec3 near, far;       // on either side, on the floor
    bool walkers;         // the walkers' paths there go through it
    std::function<void(LevelSolid&)> open;  // what the level does to open it; none: it never opens
    const char* behind = nullptr;           // what stops the walk once it is open (the next case)
};

TEST_F(LevelSolid, EveryShutDoorGrateBarsAndBoardsStopsThePlayerAndWalkersUntilTheLevelOpensIt) {
    const std::vector<Shut> shut{
        {"the front door's boards", "FrontDoorBoards", {0, 0, -2}, {0, 0, -4.5f}, false,
         [](LevelSolid& t) { t.setActive("FrontDoorBoards", false); }},  // the 24th relic
        {"the quest passage's grate", "QuestPassageGrate", {8, 0, 47}, {8, 0, 54}, true,
         [](LevelSolid& t) { t.setActive("QuestPassageGrate", false); }},  // the 11th relic
        {"the garage shutter", "ShutterPanel", {57, 0, 5}, {63, 0, 5}, true,
         [](LevelSolid& t) { t.send("ShutterPanel", "ToggleDoor"); }},  // E aimed at it
        {"the study door", "StudyDoor", {65, 0, 7.5f}, {65, 0, 13}, true,
         [](LevelSolid& t) { t.send("StudyDoor", "InteractWithThisDoor"); }},
        {"the vault door", "VaultDoor", {75, 0, 7.5f}, {75, 0, 13}, true,
         [](LevelSolid& t) {
             Ref<SceneObject> door = t.engine->findForTool("VaultDoor");
             door->getComponent<KeyedDoor>()->keyLock.unlocked = true;  // the study's key
             t.kit->place({75, 0, 9});  // within its reach
             t.send("VaultDoor", "Use");
         }},
        {"the quest wing's gate", "WingGateLeaf", {8, 0, 56.5f}, {8, 0, 61}, true,
         [](LevelSolid& t) { t.send("WingGate", "opendoor"); }},
        {"the monster door", "LurkerDoorLeaf", {2.5f, 0, 70}, {-2.5f, 0, 70}, true,
         [](LevelSolid& t) { t.send("LurkerDoor", "opendoor"); }},
        {"the store room's bars", "StoreRoomBars", {12, 0, 66.5f}, {12, 0, 70}, true,
         [](LevelSolid& t) { t.send("StoreRoomKey", "Picap"); }, "StoreRoomDoorLeaf"},
        {"the store room's door, behind them", "StoreRoomDoorLeaf", {12, 0, 66.5f}, {12, 0, 70}, true,
         [](LevelSolid& t) { t.send("StoreRoomDoor", "opendoor"); }},
        {"the shrine's door", "ShrineDoorShut", {12, 0, 76.5f}, {12, 0, 79.5f}, false,
         [](LevelSolid& t) {  // the eighth totem (ShrineOpens)
             t.setActive("ShrineDoorShut", false);
             t.setActive("ShrineDoorOpen", true);
         }},
        {"a crypt door", "CryptDoor2Shut", {-8, 0, 61}, {-8, 0, 57}, false, nullptr},
        {"the sealed door", "SealedDoor", {13, 0, 74}, {16, 0, 74}, false, nullptr},
        {"round the grate, off the passage's floor", "", {7, 0, 48.5f}, {4, 0, 53}, false, nullptr},
    };
    for (const Shut& s : shut) {
        SCOPED_TRACE(s.what);
        Walk w = walk(s.near, s.far);
        ASSERT_TRUE(w.blockedBy) << "walked through to (" << w.at.x << ", " << w.at.z << ")";
        EXPECT_EQ(w.blockedBy->rfind(s.by, 0), 0u) << "stopped by " << *w.blockedBy;
        EXPECT_GT((w.at - s.far).length(), 0.25f);
        if (s.walkers) {
            EXPECT_FALSE(walkerPasses(s.near, s.far));
        }
        if (!s.open) continue;
        s.open(*this);
        engine->stepSeconds(3);  // the slowest door's motion
        w = walk(s.near, s.far);
        if (s.behind) {
            EXPECT_EQ(w.blockedBy.value_or("none"), s.behind);
            continue;
        }
        EXPECT_FALSE(w.blockedBy) << "stopped by " << w.blockedBy.value_or("") << " at (" << w.at.x << ", " << w.at.z << ")";
        EXPECT_NEAR((w.at - s.far).length(), 0, 0.05f);
        if (s.walkers) {
            EXPECT_TRUE(walkerPasses(s.near, s.far));
        }
    }
}

TEST_F(LevelSolid, TheMonsterDoorShutStopsThePlayerButNotTheMonstersPath) {
    const Vec3 east{2.5f, 0, 70}, west{-2.5f, 0, 70};
    EXPECT_EQ(walk(east, west).blockedBy.value_or("none"), "LurkerDoorLeaf");
    EXPECT_FALSE(walkerPasses(east, west));
    EXPECT_TRUE(walkerPasses(east, west, true)) << "the door opens for it as it comes";
    // From the west too, and the door that shuts itself again stops the player again.
    EXPECT_EQ(walk(west, east).blockedBy.value_or("none"), "LurkerDoorLeaf");
    send("LurkerDoor", "opendoor");
    engine->stepSeconds(1);
    EXPECT_FALSE(walk(east, west).blockedBy);
    engine->stepSeconds(11);  // it closes by itself 10 s after it opened
    EXPECT_EQ(walk(east, west).blockedBy.value_or("none"), "LurkerDoorLeaf");
}

TEST_F(LevelSolid, TheCryptHatchIsFloorWhileShutAndItsLidStandsInTheWayWhenFlungOpen) {
    const Vec3 south{5, 0, 78.5f}, north{5, 0, 81.5f};  // south of it lies its scare's volume
    Walk w = walk(south, north);
    EXPECT_FALSE(w.blockedBy) << "walked over the shut lid";
    EXPECT_NEAR((w.at - north).length(), 0, 0.05f);
    send("CryptHatch", "OpenHorror");
    engine->stepSeconds(1);
    EXPECT_EQ(walk(north, south).blockedBy.value_or("none"), "CryptHatchLeaf");
}

TEST_F(LevelSolid, ASpiderInTheWayDoesNotStopAWalk) {
    // One hanging on its silk at head height (the attic's ceiling spiders let themselves down so),
    // held there for the walk, and one on the floor.
    setActive("AtticLife", true);
    SceneObject* spider = engine->findTemplate("AtticSpider");
    ASSERT_TRUE(spider);
    SceneObject& hanging = engine->instantiate(*spider, Vec3{-42, 1.5f, 38});
    engine->instantiate(*spider, Vec3{-40, 0.05f, 38});
    const Vec3 from{-46, 0, 38}, to{-37, 0, 38};
    kit->place(from);
    engine->stepSeconds(0.2);
    trace.events.clear();
    kit->walkTo(to.x, to.z);
    for (double t = 0; t < 5 && kit->walking(); t += 1.0 / 60) {
        hanging.transform().setPosition({-42, 1.5f, 38});
        engine->step();
    }
    for (auto& ev : trace.ofType("walk")) ADD_FAILURE() << "stopped: " << ev.data.dump();
    EXPECT_NEAR((kit->transform().position() - to).length(), 0, 0.05f);
}

TEST_F(LevelSolid, TheShrinesWayOutEndsTheLevelForThePlayerAloneNotForACreatureThatComesFirst) {
    setActive("WayOut", true);  // the eighth totem arms it
    Ref<SceneObject> wayOut = engine->findForTool("WayOut");
    Ref<SceneObject> ending = engine->findForTool("Konec");  // the cut-scene ending's panel
    ASSERT_TRUE(wayOut && ending);
    const Vec3 at = wayOut->transform().position();
    // A spider dropped through it (a body of the level, as a creature or a prop is).
    engine->instantiate(*engine->findTemplate("AtticSpider"), at + Vec3{0, 0.5f, 0});
    engine->stepSeconds(1);
    EXPECT_FALSE(ending->activeSelf()) << "a spider ended the level";
    kit->place(at - Vec3{0, 1, 0});
    engine->stepSeconds(0.1);
    EXPECT_TRUE(ending->activeSelf()) << "the player in the way out ends the level";
}

}  // namespace
