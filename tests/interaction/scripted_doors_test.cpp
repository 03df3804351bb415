// Scripted doors and drawers: the motion cycle with its use collider, sounds and clips, the
// auto-close, the doors without it, the scare motions and the door that stays shut.
#include "interaction_fixture.h"

#include "DoorCloseL5.h"
#include "DoorMonstrOpen.h"
#include "DoorOpen.h"
#include "DoorOpenDuble.h"
#include "DoorOpenHorror.h"
#include "OpenPredmet.h"

#include <gloam/clip_player.h>
#include <gloam/occlusion_portal.h>

#include <fmt/format.h>

using namespace gloam;
using gloam::testing::InteractionTest;

namespace {

// The door's moving part (clips and sound), a use control per use object wired to the door's
// use action, a shut occlusion portal, and the door script on an object of its own.
std::string doorScene(const std::string& script, const std::vector<std::string>& useObjects) {
    std::string uses;
    // Each control starts with a comma because it follows the Door object in the list. A press
    // reaches the door by the object name Door and the operation opendoor, so the script under
    // test must offer that operation.
    for (auto& u : useObjects)
        uses += fmt::format(R"(,{{"name": "{}", "components": [{{"type": "Collider"}},
            {{"type": "TouchButton", "onPress": [{{"target": "Door", "operation": "opendoor"}}]}}]}})", u);
    // The leaf's ClipPlayer is given no clips; those played come from the door script's own
    // fields. The portal is in the scene even for scripts that have no field for it.
    return fmt::format(R"({{"objects": [
      {{"name": "Leaf", "components": [{{"type": "ClipPlayer"}}, {{"type": "SoundEmitter"}}]}},
      {{"name": "Portal", "components": [{{"type": "OcclusionPortal", "open": false}}]}},
      {{"name": "Door", "components": [{}]}}{}]}})", script, uses);
}

// The two motions differ in length, sound and volume, so a test can tell which one ran. The text
// is inserted as a format argument, so its braces are single.
const char* kAutoCloseFields = R"("DoorAnimationRoot": "Leaf", "DoorOFFpicap": "Use",
    "DoorOpen": {"name": "LeafOpen", "length": 0.5}, "DoorClose": {"name": "LeafClose", "length": 0.8},
    "openSound": "creak", "closeSound": "thud", "openvolum": 0.7, "closevolum": 0.4)";

struct AutoCloseCase {
    const char* name;
    std::string script;
    // Every object whose collider the script switches; the first must be Use, since the tests tap
    // it by that name.
    std::vector<std::string> useObjects;
};

class AutoCloseDoors : public InteractionTest, public ::testing::WithParamInterface<AutoCloseCase> {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        open(doorScene(GetParam().script, GetParam().useObjects));
        frames(1);
    }
    // Asks whether all the use objects are in the given state. With two of them, one on and one
    // off, it is false for both values of `on`, so a door that switches only one is caught.
    bool usesOn(bool on) {
        for (auto& u : GetParam().useObjects)
            if (colliderOn(u) != on) return false;
        return true;
    }
    // The door script's flag by its scene name, whichever member the case is.
    bool flag(const char* name) {
        // The door scripts are reached through their field descriptions by scene name, so one
        // fixture serves scripts of different classes.
        for (auto& c : object("Door").components())
            if (const FieldInfo* f = c->classInfo().findField(name)) {
                nlohmann::json j;
                f->write(*c, j);
                return j.get<bool>();
            }
        // Marks the test as failed but lets it go on, so the false returned here is only a filler.
        ADD_FAILURE() << "no field " << name;
        return false;
    }
    bool closed() { return flag("dclosed"); }
    bool autoclose() { return flag("autoclose"); }
    ClipPlayer& clips() { return *object("Leaf").getComponent<ClipPlayer>(); }
};

TEST_P(AutoCloseDoors, UseOpensAndTheDoorClosesItselfTenSecondsLater) {
    tap("Use");
    const double opening = runUntilDoor("Door", "opening", 1);
    // The times that follow are measured from this one, so the test stops here if the opening was
    // never seen.
    ASSERT_GT(opening, 0);
    EXPECT_TRUE(usesOn(false)) << "no use while it moves";
    EXPECT_TRUE(closed()) << "dclosed changes only when the motion has finished";
    EXPECT_TRUE(soundPlayed("Leaf", "creak", 0.7));
    EXPECT_TRUE(clips().IsPlaying("LeafOpen"));

    const double opened = runUntilDoor("Door", "open", 2);
    EXPECT_NEAR(opened - opening, 0.5, kFrame + 1e-9);
    EXPECT_FALSE(closed());
    // Stays true while the door waits to close by itself, and is false again once it is shut.
    EXPECT_TRUE(autoclose());
    EXPECT_TRUE(usesOn(true));

    const double closing = runUntilDoor("Door", "closing", 11);
    // The delay runs from the end of the opening, not from the tap: the door is open at 0.5
    // seconds and starts to close ten seconds after that.
    EXPECT_NEAR(closing - opened, OpenPredmet::kAutoCloseDelay, kFrame + 1e-9);
    EXPECT_TRUE(usesOn(false));
    EXPECT_TRUE(soundPlayed("Leaf", "thud", 0.4));
    EXPECT_TRUE(clips().IsPlaying("LeafClose"));
    // The flag lags behind the motion here too: dclosed stays false until the closing has
    // finished.
    EXPECT_FALSE(closed());

    const double shut = runUntilDoor("Door", "shut", 2);
    EXPECT_NEAR(shut - closing, 0.8, kFrame + 1e-9);
    EXPECT_TRUE(closed());
    EXPECT_FALSE(autoclose());
    EXPECT_TRUE(usesOn(true));
}

TEST_P(AutoCloseDoors, ClosingByHandCancelsTheAutoClose) {
    tap("Use");
    ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
    seconds(3);
    // The last use object is Use1 for the door with two and Use for the others, so the two-control
    // door is opened from one and closed from the other.
    tap(GetParam().useObjects.back());
    ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
    // About seven seconds of the ten were left when the door was closed by hand. Waiting 15 goes
    // past them, so an auto-close still pending would add states to the list.
    seconds(15);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open", "closing", "shut"}));
}

TEST_P(AutoCloseDoors, TouchesWhileItMovesAreNotTaken) {
    tap("Use");
    frames(10);
    tap("Use");  // the collider is off: the control does not hear it
    ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
    // Once the door is open its collider is on again, and the same control now closes it. Had the
    // tap during the motion been taken, the list of states would differ.
    tap("Use");
    ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open", "closing", "shut"}));
}

TEST_P(AutoCloseDoors, SwitchingTheDoorOffEndsTheMotionWhereItStands) {
    tap("Use");
    frames(10);
    // Switched off during the opening, before the 0.5 second clip has run out.
    object("Door").setActive(false);
    seconds(12);
    object("Door").setActive(true);
    // Each wait is longer than the rest of the opening plus the ten second delay, so neither the
    // time spent off nor the time after switching on again resumes the motion.
    seconds(12);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening"}));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(usesOn(false)) << "the flags and the use collider keep their last values";
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// DoorMonstrOpen runs here without any monster, as a door worked by hand.
INSTANTIATE_TEST_SUITE_P(
    Members, AutoCloseDoors,
    ::testing::Values(AutoCloseCase{"OpenPredmet", fmt::format(R"({{"type": "OpenPredmet", {}}})", kAutoCloseFields), {"Use"}},
                      AutoCloseCase{"DoorOpenDuble",
                                    fmt::format(R"({{"type": "DoorOpenDuble", "DoorOFFpicap1": "Use1", {}}})", kAutoCloseFields),
                                    {"Use", "Use1"}},
                      AutoCloseCase{"DoorOpenOclusion",
                                    fmt::format(R"({{"type": "DoorOpenOclusion", "OccluBox": "Portal", {}}})", kAutoCloseFields), {"Use"}},
                      AutoCloseCase{"DoorMonstrOpen",
                                    fmt::format(R"({{"type": "DoorMonstrOpen", "OccluBox": "Portal", {}}})", kAutoCloseFields), {"Use"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The portal opens before the door starts to move and shuts only once it is fully shut.
class PortalDoors : public AutoCloseDoors {};

TEST_P(PortalDoors, ThePortalIsOpenFromTheFirstFrameOfTheOpeningToTheEndOfTheClosing) {
    auto& portal = script<OcclusionPortal>("Portal");
    tap("Use");
    frames(1);
    EXPECT_TRUE(portal.open());
    // The limit of 12 seconds has to cover the opening, 0.5 seconds, and the ten second wait
    // before the door closes by itself.
    ASSERT_GT(runUntilDoor("Door", "closing", 12), 0);
    EXPECT_TRUE(portal.open()) << "open for the whole time the door is open and closing";
    const double shut = runUntilDoor("Door", "shut", 2);
    EXPECT_FALSE(portal.open());
    auto portals = trace.ofType("portal");
    // One record for opening and one for shutting, so the portal is not set again in between.
    ASSERT_EQ(portals.size(), 2u);
    // The portal shuts at the same moment the door reports shut, not when the closing begins.
    EXPECT_NEAR(portals[1].t, shut, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Members, PortalDoors,
    ::testing::Values(AutoCloseCase{"DoorOpenOclusion",
                                    fmt::format(R"({{"type": "DoorOpenOclusion", "OccluBox": "Portal", {}}})", kAutoCloseFields), {"Use"}},
                      AutoCloseCase{"DoorMonstrOpen",
                                    fmt::format(R"({{"type": "DoorMonstrOpen", "OccluBox": "Portal", {}}})", kAutoCloseFields), {"Use"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the monster door

// A monster door with its volume (2 m across at the origin), a monster and the player, both
// 10 m away, on the real physics world.
class MonsterDoor : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        // Use has a collider but no TouchButton here, so nothing except a body entering the volume
        // can start the door. The volume reaches 1 from the origin and the bodies 0.3 from their
        // centres, so both start well clear at 10.
        open(fmt::format(R"({{"objects": [
          {{"name": "Leaf", "components": [{{"type": "ClipPlayer"}}, {{"type": "SoundEmitter"}}]}},
          {{"name": "Use", "components": [{{"type": "Collider"}}]}},
          {{"name": "Portal", "components": [{{"type": "OcclusionPortal", "open": false}}]}},
          {{"name": "Door", "components": [{{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}},
            {{"type": "DoorMonstrOpen", "OccluBox": "Portal", {}}}]}},
          {{"name": "Monster", "tag": "Monstri", "position": [10, 0, 0], "components": [{{"type": "Collider", "size": [0.6, 1.8, 0.6]}}]}},
          {{"name": "Player", "tag": "Player", "position": [-10, 0, 0], "components": [{{"type": "Collider", "size": [0.6, 1.8, 0.6]}}]}}
        ]}})", kAutoCloseFields), true);
        frames(1);
    }
    void moveTo(const std::string& who, float x) {
        object(who).transform().setPosition({x, 0, 0});
        frames(3);  // at least one physics step
    }
    DoorMonstrOpen& door() { return script<DoorMonstrOpen>("Door"); }
};

TEST_F(MonsterDoor, OpensForAMonsterNotForThePlayer) {
    // The player is left standing in the volume while the monster comes, so its presence neither
    // opens the door nor keeps it from opening.
    moveTo("Player", 0);
    seconds(1);
    EXPECT_TRUE(doorStates("Door").empty());
    moveTo("Monster", 0);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening"}));
}

TEST_F(MonsterDoor, AMonsterLeavingTheOpenDoorClosesItOneSecondLater) {
    moveTo("Monster", 0);
    ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
    // Moved directly rather than with moveTo, whose three frames would pass before the time of
    // leaving could be read.
    object("Monster").transform().setPosition({10, 0, 0});
    const double left = now();
    const double closing = runUntilDoor("Door", "closing", 3);
    // The tolerance is wider than one frame because the leaving is noticed at a physics step, not
    // at the moment the position is set.
    EXPECT_NEAR(closing - left, DoorMonstrOpen::kCloseAfterMonsterLeft, 0.02 + kFrame + 1e-9);
    ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
    EXPECT_TRUE(door().dclosed);
}

TEST_F(MonsterDoor, AMonsterLeavingWhileItOpensLeavesTheCloseToTheAutoClose) {
    moveTo("Monster", 0);
    moveTo("Monster", 10);  // still opening: dclosed is true
    const double opened = runUntilDoor("Door", "open", 2);
    const double closing = runUntilDoor("Door", "closing", 12);
    // Leaving counts only when the door is already open. The one second close is never started
    // here, and the full delay runs from the end of the opening.
    EXPECT_NEAR(closing - opened, DoorMonstrOpen::kAutoCloseDelay, kFrame + 1e-9);
}

TEST_F(MonsterDoor, AMonsterComingInWhileItClosesDoesNotReopenIt) {
    moveTo("Monster", 0);
    ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
    moveTo("Monster", 10);
    ASSERT_GT(runUntilDoor("Door", "closing", 2), 0);
    moveTo("Monster", 0);
    // The closing takes 0.8 seconds, so this also covers the time after the door is shut: a
    // monster already standing in the volume does not open it then either.
    seconds(3);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open", "closing", "shut"}));
}

// ---------------------------------------------------------------- doors without auto-close

class PlainDoors : public InteractionTest {
protected:
    void openDoor(const std::string& type) {
        // These fields are added only for DoorOpenHorror. Their lengths, 0.3 and 0.2, differ from
        // the 0.5 of the normal motions, so the timing shows which clip set the length.
        const char* horror = R"(, "DoorOpenHorror": {"name": "LeafFling", "length": 0.3},
            "DoorCloseHorror": {"name": "LeafSlam", "length": 0.2}, "openSoundH": "bang", "closeSoundH": "slam")";
        open(doorScene(fmt::format(R"({{"type": "{}", "Door": "Leaf", "DoorO": "Use",
            "DoorOpen": {{"name": "LeafOpen", "length": 0.5}}, "DoorClose": {{"name": "LeafClose", "length": 0.5}},
            "openSound": "creak", "closeSound": "thud"{}}})", type, type == "DoorOpenHorror" ? horror : ""),
                       {"Use"}));
        frames(1);
    }
    // Also finds a DoorOpenHorror, so the tests read dclosed the same way for both types.
    DoorOpen& door() { return script<DoorOpen>("Door"); }
};

TEST_F(PlainDoors, DoorOpenStaysOpenUntilUsedAgainAndPlaysAtFullVolume) {
    for (const char* type : {"DoorOpen", "DoorOpenHorror"}) {
        SCOPED_TRACE(type);
        // Cleared for each type, so that the states and sounds of the first door are not counted
        // for the second.
        trace.events.clear();
        openDoor(type);
        tap("Use");
        ASSERT_GT(runUntilDoor("Door", "opening", 1), 0);
        EXPECT_TRUE(object("Leaf").getComponent<ClipPlayer>()->IsPlaying("LeafOpen"));
        ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
        EXPECT_FALSE(door().dclosed);
        EXPECT_TRUE(soundPlayed("Leaf", "creak", 1));
        // Three times the delay after which the auto-closing doors would have shut.
        seconds(30);
        EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open"}));
        tap("Use");
        ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
        EXPECT_TRUE(door().dclosed);
        EXPECT_TRUE(soundPlayed("Leaf", "thud", 1));
        EXPECT_TRUE(colliderOn("Use"));
    }
}

TEST_F(PlainDoors, ScareMotionsPlayTheirOwnClipsAndSounds) {
    openDoor("DoorOpenHorror");
    // Sent as a message because the use control is wired to opendoor alone.
    send("Door", "OpenHorror");
    const double opening = runUntilDoor("Door", "opening", 1);
    EXPECT_FALSE(colliderOn("Use"));
    EXPECT_TRUE(object("Leaf").getComponent<ClipPlayer>()->IsPlaying("LeafFling"));
    EXPECT_TRUE(soundPlayed("Leaf", "bang", 1));
    EXPECT_NEAR(runUntilDoor("Door", "open", 1) - opening, 0.3, kFrame + 1e-9);
    EXPECT_FALSE(door().dclosed);
    // A scare opening ends like a normal one, with the door open and its control usable again.
    EXPECT_TRUE(colliderOn("Use"));

    send("Door", "CloseHorror");
    const double closing = runUntilDoor("Door", "closing", 1);
    EXPECT_TRUE(object("Leaf").getComponent<ClipPlayer>()->IsPlaying("LeafSlam"));
    EXPECT_TRUE(soundPlayed("Leaf", "slam", 1));
    EXPECT_NEAR(runUntilDoor("Door", "shut", 1) - closing, 0.2, kFrame + 1e-9);
    EXPECT_TRUE(door().dclosed);
}

TEST_F(PlainDoors, ADoorWithoutItsMovingPartLogsAndTheGameGoesOn) {
    // DoorOpen gets no Door field, so it has no moving part to play on. The use object is given,
    // which leaves the missing part as the fault to be logged.
    open(R"({"objects": [{"name": "Use", "components": [{"type": "Collider"}]},
      {"name": "Door", "components": [{"type": "DoorOpen", "DoorO": "Use"}]}]})");
    frames(1);
    send("Door", "opendoor");
    frames(2);
    EXPECT_TRUE(logged(LogLevel::Error, "Door:DoorOpen")) << logText();
    // The motion never finished, so the flag keeps the value for a closed door.
    EXPECT_TRUE(script<DoorOpen>("Door").dclosed);
}

// ---------------------------------------------------------------- the door that stays shut

struct ShutDoorCase {
    const char* name;
    // How the door is placed in the scene; `swapsTask` is what its first use should then do.
    bool dclosed;
    bool swapsTask;
};

class ShutDoor : public InteractionTest, public ::testing::WithParamInterface<ShutDoorCase> {};

TEST_P(ShutDoor, FirstUseShowsTheNoteOnlyWhenPlacedNotClosed) {
    open(fmt::format(R"({{"objects": [
      {{"name": "Door", "components": [{{"type": "DoorCloseL5", "dclosed": {}, "Zametka": "Note",
        "ZadanieRU": "NewRU", "ZadanieENG": "NewENG", "ZadaniePOR": "NewPOR",
        "ZadanieRUOFF": "OldRU", "ZadanieENGOFF": "OldENG", "ZadaniePOROFF": "OldPOR"}}]}},
      {{"name": "Note", "active": false}},
      {{"name": "NewRU", "active": false}}, {{"name": "NewENG", "active": false}}, {{"name": "NewPOR", "active": false}},
      {{"name": "OldRU"}}, {{"name": "OldENG"}}, {{"name": "OldPOR"}}]}})",
                     GetParam().dclosed ? "true" : "false"));
    frames(1);
    const bool swaps = GetParam().swapsTask;
    send("Door", "Picap");
    frames(1);
    EXPECT_EQ(active("Note"), swaps);
    for (const char* lang : {"RU", "ENG", "POR"}) {
        EXPECT_EQ(active(std::string("New") + lang), swaps) << lang;
        EXPECT_EQ(active(std::string("Old") + lang), !swaps) << lang;
    }
    // True in both cases: where the door was placed not closed, the first use sets the flag, and
    // that is what makes later uses do nothing.
    EXPECT_TRUE(script<DoorCloseL5>("Door").dclosed);

    const size_t switches = trace.ofType("active").size();
    object("Note").setActive(false);  // the player puts the note away
    send("Door", "Picap");
    frames(1);
    // Putting the note away adds one record only if the first use had shown it. In the other case
    // the note was already off, so nothing changes and nothing is recorded.
    EXPECT_EQ(trace.ofType("active").size(), switches + (swaps ? 1 : 0)) << "later uses do nothing";
    EXPECT_TRUE(trace.ofType("door").empty()) << "nothing moves";
}

INSTANTIATE_TEST_SUITE_P(Placed, ShutDoor,
                         ::testing::Values(ShutDoorCase{"Closed", true, false}, ShutDoorCase{"NotClosed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
