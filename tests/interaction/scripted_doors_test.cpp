// Scripted doors and drawers: the motion cycle with its use collider, sounds and clips, the
// auto-close, the doors without it, the scare motions and the door that stays shut.
#include "interaction_fixture.h"

#include "DoorCloseL5.h"
#include "DoorOpen.h"
#include "DoorOpenDuble.h"
#include "DoorOpenHorror.h"
#include "OpenPredmet.h"

#include <gloam/clip_player.h>

#include <fmt/format.h>

using namespace gloam;
using gloam::testing::InteractionTest;

namespace {

// The door's moving part (clips and sound), a use control per use object wired to the door's
// use action, and the door script on an object of its own. {0}: the script and its fields.
std::string doorScene(const std::string& script, const std::vector<std::string>& useObjects) {
    std::string uses;
    for (auto& u : useObjects)
        uses += fmt::format(R"(,{{"name": "{}", "components": [{{"type": "Collider"}},
            {{"type": "TouchButton", "onPress": [{{"target": "Door", "operation": "opendoor"}}]}}]}})", u);
    return fmt::format(R"({{"objects": [
      {{"name": "Leaf", "components": [{{"type": "ClipPlayer"}}, {{"type": "SoundEmitter"}}]}},
      {{"name": "Door", "components": [{}]}}{}]}})", script, uses);
}

const char* kAutoCloseFields = R"("DoorAnimationRoot": "Leaf", "DoorOFFpicap": "Use",
    "DoorOpen": {"name": "LeafOpen", "length": 0.5}, "DoorClose": {"name": "LeafClose", "length": 0.8},
    "openSound": "creak", "closeSound": "thud", "openvolum": 0.7, "closevolum": 0.4)";

struct AutoCloseCase {
    const char* name;
    std::string script;
    std::vector<std::string> useObjects;
};

class AutoCloseDoors : public InteractionTest, public ::testing::WithParamInterface<AutoCloseCase> {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        open(doorScene(GetParam().script, GetParam().useObjects));
        frames(1);
    }
    bool usesOn(bool on) {
        for (auto& u : GetParam().useObjects)
            if (colliderOn(u) != on) return false;
        return true;
    }
    bool closed() {
        if (auto d = object("Door").getComponent<OpenPredmet>()) return d->dclosed;
        return object("Door").getComponent<DoorOpenDuble>()->dclosed;
    }
    bool autoclose() {
        if (auto d = object("Door").getComponent<OpenPredmet>()) return d->autoclose;
        return object("Door").getComponent<DoorOpenDuble>()->autoclose;
    }
    ClipPlayer& clips() { return *object("Leaf").getComponent<ClipPlayer>(); }
};

TEST_P(AutoCloseDoors, UseOpensAndTheDoorClosesItselfTenSecondsLater) {
    tap("Use");
    const double opening = runUntilDoor("Door", "opening", 1);
    ASSERT_GT(opening, 0);
    EXPECT_TRUE(usesOn(false)) << "no use while it moves";
    EXPECT_TRUE(closed()) << "dclosed changes only when the motion has finished";
    EXPECT_TRUE(soundPlayed("Leaf", "creak", 0.7));
    EXPECT_TRUE(clips().IsPlaying("LeafOpen"));

    const double opened = runUntilDoor("Door", "open", 2);
    EXPECT_NEAR(opened - opening, 0.5, kFrame + 1e-9);
    EXPECT_FALSE(closed());
    EXPECT_TRUE(autoclose());
    EXPECT_TRUE(usesOn(true));

    const double closing = runUntilDoor("Door", "closing", 11);
    EXPECT_NEAR(closing - opened, OpenPredmet::kAutoCloseDelay, kFrame + 1e-9);
    EXPECT_TRUE(usesOn(false));
    EXPECT_TRUE(soundPlayed("Leaf", "thud", 0.4));
    EXPECT_TRUE(clips().IsPlaying("LeafClose"));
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
    tap(GetParam().useObjects.back());
    ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
    seconds(15);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open", "closing", "shut"}));
}

TEST_P(AutoCloseDoors, TouchesWhileItMovesAreNotTaken) {
    tap("Use");
    frames(10);
    tap("Use");  // the collider is off: the control does not hear it
    ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
    tap("Use");
    ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open", "closing", "shut"}));
}

TEST_P(AutoCloseDoors, SwitchingTheDoorOffEndsTheMotionWhereItStands) {
    tap("Use");
    frames(10);
    object("Door").setActive(false);
    seconds(12);
    object("Door").setActive(true);
    seconds(12);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening"}));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(usesOn(false)) << "the flags and the use collider keep their last values";
}

INSTANTIATE_TEST_SUITE_P(
    Members, AutoCloseDoors,
    ::testing::Values(AutoCloseCase{"OpenPredmet", fmt::format(R"({{"type": "OpenPredmet", {}}})", kAutoCloseFields), {"Use"}},
                      AutoCloseCase{"DoorOpenDuble",
                                    fmt::format(R"({{"type": "DoorOpenDuble", "DoorOFFpicap1": "Use1", {}}})", kAutoCloseFields),
                                    {"Use", "Use1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- doors without auto-close

class PlainDoors : public InteractionTest {
protected:
    void openDoor(const char* type) {
        open(doorScene(fmt::format(R"({{"type": "{}", "Door": "Leaf", "DoorO": "Use",
            "DoorOpen": {{"name": "LeafOpen", "length": 0.5}}, "DoorClose": {{"name": "LeafClose", "length": 0.5}},
            "openSound": "creak", "closeSound": "thud",
            "DoorOpenHorror": {{"name": "LeafFling", "length": 0.3}}, "DoorCloseHorror": {{"name": "LeafSlam", "length": 0.2}},
            "openSoundH": "bang", "closeSoundH": "slam"}})", type),
                       {"Use"}));
        frames(1);
    }
    DoorOpen& door() { return script<DoorOpen>("Door"); }
};

TEST_F(PlainDoors, DoorOpenStaysOpenUntilUsedAgainAndPlaysAtFullVolume) {
    openDoor("DoorOpenHorror");
    tap("Use");
    ASSERT_GT(runUntilDoor("Door", "open", 2), 0);
    EXPECT_FALSE(door().dclosed);
    EXPECT_TRUE(soundPlayed("Leaf", "creak", 1));
    seconds(30);
    EXPECT_EQ(doorStates("Door"), (std::vector<std::string>{"opening", "open"}));
    tap("Use");
    ASSERT_GT(runUntilDoor("Door", "shut", 2), 0);
    EXPECT_TRUE(door().dclosed);
    EXPECT_TRUE(soundPlayed("Leaf", "thud", 1));
    EXPECT_TRUE(colliderOn("Use"));
}

TEST_F(PlainDoors, ScareMotionsPlayTheirOwnClipsAndSounds) {
    openDoor("DoorOpenHorror");
    send("Door", "OpenHorror");
    const double opening = runUntilDoor("Door", "opening", 1);
    EXPECT_FALSE(colliderOn("Use"));
    EXPECT_TRUE(object("Leaf").getComponent<ClipPlayer>()->IsPlaying("LeafFling"));
    EXPECT_TRUE(soundPlayed("Leaf", "bang", 1));
    EXPECT_NEAR(runUntilDoor("Door", "open", 1) - opening, 0.3, kFrame + 1e-9);
    EXPECT_FALSE(door().dclosed);
    EXPECT_TRUE(colliderOn("Use"));

    send("Door", "CloseHorror");
    const double closing = runUntilDoor("Door", "closing", 1);
    EXPECT_TRUE(object("Leaf").getComponent<ClipPlayer>()->IsPlaying("LeafSlam"));
    EXPECT_TRUE(soundPlayed("Leaf", "slam", 1));
    EXPECT_NEAR(runUntilDoor("Door", "shut", 1) - closing, 0.2, kFrame + 1e-9);
    EXPECT_TRUE(door().dclosed);
}

TEST_F(PlainDoors, ADoorWithoutItsMovingPartLogsAndTheGameGoesOn) {
    open(R"({"objects": [{"name": "Use", "components": [{"type": "Collider"}]},
      {"name": "Door", "components": [{"type": "DoorOpen", "DoorO": "Use"}]}]})");
    frames(1);
    send("Door", "opendoor");
    frames(2);
    EXPECT_TRUE(logged(LogLevel::Error, "Door:DoorOpen")) << logText();
    EXPECT_TRUE(script<DoorOpen>("Door").dclosed);
}

// ---------------------------------------------------------------- the door that stays shut

struct ShutDoorCase {
    const char* name;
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
    EXPECT_TRUE(script<DoorCloseL5>("Door").dclosed);

    const size_t switches = trace.ofType("active").size();
    object("Note").setActive(false);  // the player puts the note away
    send("Door", "Picap");
    frames(1);
    EXPECT_EQ(trace.ofType("active").size(), switches + (swaps ? 1 : 0)) << "later uses do nothing";
    EXPECT_TRUE(trace.ofType("door").empty()) << "nothing moves";
}

INSTANTIATE_TEST_SUITE_P(Placed, ShutDoor,
                         ::testing::Values(ShutDoorCase{"Closed", true, false}, ShutDoorCase{"NotClosed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
