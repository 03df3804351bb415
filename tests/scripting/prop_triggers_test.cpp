// The prop helpers the player sets off: switching volumes, delayed monsters and teleports, on real
// physics volumes.
#include "props_fixture.h"

#include "Teleport.h"

#include <gloam/sound.h>

using namespace gloam;
using namespace props_test;

namespace {

// A trigger box 2 units wide whose centre is raised by 1, so it stands on `at` and reaches from
// its height to 2 above it. That suits movePlayer(), which places the player's feet. `script` is a
// complete JSON component object.
std::string volume(const char* name, Vec3 at, const std::string& script) {
    return fmt::format(R"({{"name": "{}", "position": [{}, {}, {}], "components": [
        {{"type": "Collider", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": true}}, {}]}})",
                       name, at.x, at.y, at.z, script);
}

// --- setActiveOnTriggerEnterI -----------------------------------------------------------------

class SwitchVolumes : public PropsTest {};

TEST_F(SwitchVolumes, PlayerEntrySwitchesTheListedObjects) {
    struct Case {
        const char* fields;
        bool lampOn;      // after the first entry (the lamp starts off, the candle on)
        bool candleOn;
        bool volumeKept;
    };
    // Lamp starts off and Candle on, so between them they show that the volume sets one fixed
    // state and does not toggle: with the default both end up on, with "active": false both end up
    // off. The volume removes itself unless selfDestroy is false.
    const Case cases[] = {
        {"", true, true, false},
        {R"(, "active": false)", false, false, false},
        {R"(, "selfDestroy": false)", true, true, true},
    };
    for (const Case& c : cases) {
        scene(R"({"name": "Lamp", "active": false}, {"name": "Candle"}, )" +
              volume("Zone", {0, 0, 0}, fmt::format(R"({{"type": "setActiveOnTriggerEnterI", "objectsToSet": ["Lamp", "Candle"]{}}})", c.fields)));
        // The player is still at x = 20, so these frames show that the volume does nothing before
        // an entry.
        frames(2);
        EXPECT_FALSE(obj("Lamp").activeSelf());
        movePlayer({0, 0, 0});
        EXPECT_EQ(obj("Lamp").activeSelf(), c.lampOn) << c.fields;
        EXPECT_EQ(obj("Candle").activeSelf(), c.candleOn) << c.fields;
        EXPECT_EQ(exists("Zone"), c.volumeKept) << c.fields;
    }
}

TEST_F(SwitchVolumes, OnlyThePlayerSetsItOffAndARepeatingVolumeActsOnEveryEntry) {
    scene(R"({"name": "Lamp", "active": false},
             {"name": "Crate", "position": [10, 0, 0], "components": [{"type": "Collider", "size": [0.5, 0.5, 0.5]}]}, )" +
          volume("Zone", {0, 0, 0}, R"({"type": "setActiveOnTriggerEnterI", "objectsToSet": ["Lamp"], "selfDestroy": false})"));
    // Raised by 1 to the middle of the volume, so the crate is well inside it and is ignored for
    // its tag, not for its position.
    obj("Crate").transform().setPosition({0, 1, 0});
    frames(3);
    EXPECT_FALSE(obj("Lamp").activeSelf()) << "a crate is not the player";
    movePlayer({0, 0, 0});
    EXPECT_TRUE(obj("Lamp").activeSelf());
    // Switched off by hand so that a second action of the volume can be seen. The player then has
    // to leave before the next move counts as a new entry.
    obj("Lamp").setActive(false);
    movePlayer({20, 0, 0});
    movePlayer({0, 0, 0});
    EXPECT_TRUE(obj("Lamp").activeSelf());
}

TEST_F(SwitchVolumes, ObjectsGoneSinceTheLevelBeganArePassedOver) {
    // Lamp stands last in the list on purpose: it is reached only if the null entry and the
    // destroyed object before it are both skipped without ending the loop.
    scene(R"({"name": "Gone"}, {"name": "Lamp", "active": false}, )" +
          volume("Zone", {0, 0, 0}, R"({"type": "setActiveOnTriggerEnterI", "objectsToSet": [null, "Gone", "Lamp"]})"));
    e().destroy(obj("Gone"));
    // Gives the destruction a frame to complete before the player comes in.
    frames(1);
    movePlayer({0, 0, 0});
    EXPECT_TRUE(obj("Lamp").activeSelf());
    EXPECT_FALSE(exists("Zone"));
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();
}

// --- TriggerVen and TT ------------------------------------------------------------------------

TEST_F(SwitchVolumes, TriggerVenShowsAndHidesItsThreeObjectsInTurn) {
    struct Case {
        const char* dclosed;  // the field as the scene gives it ("" = the default)
        bool placedOn;
        bool firstEntry;      // the state the three get at the first entry, then in turn
    };
    // The objects are placed in the state opposite to the one the first entry should give them, so
    // that even the first switch is visible. By default the first entry shows them; with dclosed
    // false it hides them.
    const Case cases[] = {{"", false, true}, {R"(, "dclosed": false)", true, false}};
    for (const Case& c : cases) {
        // The index {0} puts the same flag into all three objects from a single argument.
        scene(fmt::format(R"({{"name": "On1", "active": {0}}}, {{"name": "Off1", "active": {0}}}, {{"name": "Tv", "active": {0}}}, )",
                          c.placedOn) +
              volume("Zone", {0, 0, 0}, fmt::format(R"({{"type": "TriggerVen", "onl": "On1", "offl": "Off1", "tv": "Tv"{}}})", c.dclosed)));
        // Three entries, for example on, off, on: the third shows that the state keeps alternating
        // and does not stick after one change. The step away to x = 20 makes every pass a new
        // entry.
        for (bool shown : {c.firstEntry, !c.firstEntry, c.firstEntry}) {
            movePlayer({0, 0, 0});
            for (const char* n : {"On1", "Off1", "Tv"}) EXPECT_EQ(obj(n).activeSelf(), shown) << n << c.dclosed;
            movePlayer({20, 0, 0});
        }
    }
}

TEST_F(SwitchVolumes, TTSwitchesItsObjectOffOnTheFirstEntryOnly) {
    scene(R"({"name": "Light"}, )" + volume("Zone", {0, 0, 0}, R"({"type": "TT", "offl": "Light"})"));
    movePlayer({0, 0, 0});
    EXPECT_FALSE(obj("Light").activeSelf());
    // Switched on again by hand. If the second entry still acted, the light would go off once
    // more; the volume itself remains in the scene, already used.
    obj("Light").setActive(true);
    movePlayer({20, 0, 0});
    movePlayer({0, 0, 0});
    EXPECT_TRUE(obj("Light").activeSelf());
    EXPECT_TRUE(exists("Zone"));
}

// --- SP, SP11, SP2 ----------------------------------------------------------------------------

class DelayedMonsters : public PropsTest {};

TEST_F(DelayedMonsters, TheMonsterShowsAfterLifeTimeAndTheTimerGoesAway) {
    struct Case {
        const char* script;
        bool placedOn;    // the monster's flag in the scene
        bool onAtStart;   // after the scene loaded
        bool onAtFiveS;   // 5 s later, just before LifeTime (5.1 s) has passed
    };
    // SP and SP11 hide a monster that was placed on, and do it while the scene loads. The two SP2
    // rows differ only in how the monster is placed, and the placed state is what remains until
    // the timer runs out.
    const Case cases[] = {
        {"SP", true, false, false},
        {"SP11", true, false, false},
        {"SP2", false, false, false},
        {"SP2", true, true, true},  // SP2 does not hide a monster placed on
    };
    for (const Case& c : cases) {
        scene(fmt::format(R"({{"name": "Ghoul", "active": {}}}, {{"name": "Spawner", "components": [{{"type": "{}", "monstr": "Ghoul"}}]}})",
                          c.placedOn, c.script));
        // No frame has run yet, so this sees what loading alone has done.
        EXPECT_EQ(obj("Ghoul").activeSelf(), c.onAtStart) << c.script;
        seconds(5.0);
        EXPECT_EQ(obj("Ghoul").activeSelf(), c.onAtFiveS) << c.script;
        // Brings the total to 5.2 s, just past the lifetime of 5.1 s. The spawner is given one
        // more frame to disappear after showing the monster.
        seconds(0.2);
        EXPECT_TRUE(obj("Ghoul").activeSelf()) << c.script;
        frames(1);
        EXPECT_FALSE(exists("Spawner")) << c.script;
    }
}

TEST_F(DelayedMonsters, ThePauseDelaysTheMonster) {
    scene(R"({"name": "Ghoul"}, {"name": "Spawner", "components": [{"type": "SP", "monstr": "Ghoul", "LifeTime": 1}]})");
    // Half of the 1 s lifetime. The 3 s at time scale 0 must not count; 0.4 s more makes 0.9 s,
    // still hidden, and the last 0.2 s makes 1.1 s, past the end.
    seconds(0.5);
    e().clock().setTimeScale(0);
    seconds(3);
    EXPECT_FALSE(obj("Ghoul").activeSelf());
    e().clock().setTimeScale(1);
    seconds(0.4);
    EXPECT_FALSE(obj("Ghoul").activeSelf());
    seconds(0.2);
    EXPECT_TRUE(obj("Ghoul").activeSelf());
}

TEST_F(DelayedMonsters, ATimerWithoutAMonsterReportsOnceAndGoesAway) {
    scene(R"({"name": "Spawner", "components": [{"type": "SP2", "LifeTime": 0.5}]})");
    // The timer runs out after 0.5 s, which leaves 1.5 s in which a repeated report would be
    // caught by the count below.
    seconds(2);
    EXPECT_FALSE(exists("Spawner"));
    EXPECT_TRUE(logged(LogLevel::Error, "Spawner:SP2: no monster to show (monstr is not set)")) << logText();
    int errors = 0;
    for (auto& l : e().log().lines()) errors += l.level == LogLevel::Error ? 1 : 0;
    EXPECT_EQ(errors, 1) << logText();
}

// --- Teleport ---------------------------------------------------------------------------------

class Teleports : public PropsTest {
protected:
    // Two pads that name each other as target. PadA gives its clip a length of 1.5 and PadB gives
    // just the name, so the clip found on the speaker tells which pad played it. Non-empty `more`
    // must start with a comma.
    void pair(const std::string& more = "") {
        scene(volume("PadA", {0, 0, 0}, R"({"type": "Teleport", "target": "PadB", "TeleportSaund": {"name": "whoosh", "length": 1.5}, "SaundTeleport": "Speaker"})") +
              ", " +
              volume("PadB", {8, 0.5f, 3}, R"({"type": "Teleport", "target": "PadA", "TeleportSaund": "whoosh", "SaundTeleport": "Speaker"})") +
              R"(, {"name": "Speaker", "components": [{"type": "SoundEmitter"}]})" + more);
    }
};

TEST_F(Teleports, ThePlayerIsMovedToTheOtherEndAndBothEndsGo) {
    pair();
    obj("Player").transform().setRotation(Quat::euler(0, 30, 0));
    // Enters half a unit off the pad's centre. The arrival is checked against PadB's exact
    // position, so the offset is not carried over, while the rotation set above must survive the
    // move.
    movePlayer({0.5f, 0, 0});
    EXPECT_FALSE(exists("PadA"));
    EXPECT_FALSE(exists("PadB"));
    Vec3 at = obj("Player").transform().position();
    EXPECT_NEAR(distance(at, {8, 0.5f, 3}), 0, 1e-4f);
    EXPECT_LT(angleBetween(obj("Player").transform().rotation(), Quat::euler(0, 30, 0)), 1e-3f);
    auto& speaker = comp<SoundEmitter>("Speaker");
    EXPECT_EQ(speaker.clip.name, "whoosh");
    EXPECT_FLOAT_EQ(speaker.clip.length, 1.5f);
    EXPECT_TRUE(speaker.isPlaying());
    auto moves = trace.ofType("teleport");
    // A single event, although the player lands inside PadB's volume and PadB points back to PadA.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].data["object"], "Player");
    EXPECT_EQ(moves[0].data["from"], "PadA");
    EXPECT_EQ(moves[0].data["to"], "PadB");
    // Arriving inside the other end's volume sends nobody back.
    frames(10);
    EXPECT_NEAR(distance(obj("Player").transform().position(), {8, 0.5f, 3}), 0, 1e-4f);
    EXPECT_EQ(trace.ofType("teleport").size(), 1u);
}

TEST_F(Teleports, OnlyThePlayerTravelsAndAUsedEndStaysShut) {
    pair(R"(, {"name": "Crate", "position": [10, 0, 10], "components": [{"type": "Collider", "size": [0.5, 0.5, 0.5]}]})");
    obj("Crate").transform().setPosition({0, 1, 0});
    frames(3);
    EXPECT_TRUE(exists("PadA"));
    EXPECT_NEAR(distance(obj("Crate").transform().position(), {0, 1, 0}), 0, 1e-4f);
    // An end marked used (its partner was taken) does nothing.
    comp<Teleport>("PadB").teleported = true;
    // PadB's target is PadA at the origin, so a pad that still worked would have carried the
    // player away and removed itself.
    movePlayer({8, 0.5f, 3});
    EXPECT_TRUE(exists("PadB"));
    EXPECT_NEAR(distance(obj("Player").transform().position(), {8, 0.5f, 3}), 0, 1e-4f);
}

TEST_F(Teleports, APairWithoutASoundStillWorks) {
    // Neither a clip nor a speaker is given. The move and the removal of both pads must not depend
    // on them, and their absence is not reported as an error.
    scene(volume("PadA", {0, 0, 0}, R"({"type": "Teleport", "target": "PadB"})") + ", " +
          volume("PadB", {8, 0, 3}, R"({"type": "Teleport", "target": "PadA"})"));
    movePlayer({0, 0, 0});
    EXPECT_NEAR(distance(obj("Player").transform().position(), {8, 0, 3}), 0, 1e-4f);
    EXPECT_FALSE(exists("PadA"));
    EXPECT_FALSE(exists("PadB"));
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();
}

}  // namespace
