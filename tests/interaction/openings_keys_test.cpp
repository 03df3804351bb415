// The openings worked by E inside a volume, the garage door, the door's sound events and keys.
#include "doors_fixture.h"

#include "DoorOpening.h"
#include "DoorOpeningInterior.h"
#include "Door_sound.h"
#include "GarageDoor.h"
#include "KeyScript.h"
#include "WindowOpening.h"

#include <gloam/clip_player.h>
#include <gloam/keyed_door.h>
#include <gloam/pose_animator.h>

using namespace gloam;
using namespace doors_test;

namespace {

// Drives openings, a garage door, a sound component and keys through small JSON scenes, then reads
// the outcome from component fields, the event trace and the log. A test loads its scene, acts on
// it by key press, message, direct call or moving the player, and checks what changed. Entering or
// leaving a volume shows only after a few frames, so a move is followed by frames before anything
// is checked. The scene strings join objects by name, so a renamed object must change in the
// lookups as well.
class Openings : public DoorsTest {
protected:
    void begin(const std::string& type, const std::string& open, const std::string& close) {
        // The opening component is given only its type, so the clip names placed in the ClipPlayer
        // must be the ones that type plays by itself. The volume is 3 wide around the origin: a
        // player at x 10 starts outside, one at x 0.5 is inside.
        load(R"({"objects": [{"name": "Opening", "components": [
                 {"type": "Collider", "size": [3, 3, 3], "isTrigger": true},
                 {"type": "ClipPlayer", "clips": [{"name": ")" + open + R"(", "length": 1}, {"name": ")" + close + R"(", "length": 1}]},
                 {"type": ")" + type + R"("}]}, )" +
             player({10, 0, 0}) + "]}");
        frames(1);
    }
    void walk(Vec3 to) {
        obj("Player").transform().setPosition(to);
        frames(3);  // a physics step or two
    }
    ClipOpening& opening() { return comp<ClipOpening>("Opening"); }
    ClipPlayer& clips() { return comp<ClipPlayer>("Opening"); }
};

TEST_F(Openings, EInsideTheVolumeOpensThenCloses) {
    struct Case {
        const char *type, *open, *close;
    };
    const Case cases[] = {
        {"DoorOpening", "Open", "Close"},
        {"DoorOpeningInterior", "OpenInteriorDoor", "CloseInteriorDoor"},
        {"WindowOpening", "WindowOpen", "WindowClose"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        begin(c.type, c.open, c.close);
        press("E");  // outside: nothing
        EXPECT_FALSE(opening().InOpened);
        EXPECT_FALSE(clips().isPlaying());
        walk({0.5f, 0, 0});
        EXPECT_TRUE(opening().InZone);
        press("E");
        EXPECT_TRUE(opening().InOpened);
        EXPECT_TRUE(clips().IsPlaying(c.open));
        // Longer than the 1 second clip, so this press meets a finished motion; a press during the
        // motion has its own test below.
        seconds(1.5);
        press("E");
        EXPECT_FALSE(opening().InOpened);
        EXPECT_TRUE(clips().IsPlaying(c.close));
        EXPECT_FALSE(clips().IsPlaying(c.open));
        walk({10, 0, 0});
        EXPECT_FALSE(opening().InZone);
        // The opening is closed by now, so a press wrongly taken from outside would turn InOpened
        // true and be caught.
        press("E");
        EXPECT_FALSE(opening().InOpened);
    }
}

TEST_F(Openings, ASecondPressCutsTheMotionOff) {
    begin("DoorOpeningInterior", "OpenInteriorDoor", "CloseInteriorDoor");
    walk({0, 0, 0.5f});
    press("E");
    frames(2);
    press("E");
    EXPECT_FALSE(clips().IsPlaying("OpenInteriorDoor"));
    EXPECT_TRUE(clips().IsPlaying("CloseInteriorDoor"));
    EXPECT_FALSE(opening().InOpened);
    // No state for a finished opening stands between the two: the second press came before the 1
    // second clip could end.
    EXPECT_EQ(states(), (std::vector<std::string>{"Opening opening", "Opening closing"}));
}

TEST_F(Openings, OnlyThePlayerCountsAsInTheZone) {
    begin("WindowOpening", "WindowOpen", "WindowClose");
    // The tag goes before the walk, so the object that enters the volume is already untagged.
    obj("Player").setTag("Untagged");
    walk({0, 0, 0});
    EXPECT_FALSE(opening().InZone);
    press("E");
    EXPECT_FALSE(opening().InOpened);
}

class Garage : public DoorsTest {};

TEST_F(Garage, TogglesTheParentsOpenDoorFlag) {
    load(R"({"objects": [{"name": "Garage", "components": [
               {"type": "PoseAnimator", "controller": {"parameters": {"openDoor": false}, "states": ["Shut", "Up"]}}],
             "children": [{"name": "Panel", "position": [0, 1, 4], "components": [{"type": "GarageDoor", "garageDoorSound": "rumble"}]}]}]})");
    auto& animator = comp<PoseAnimator>("Garage");
    auto& door = comp<GarageDoor>("Panel");
    // No frame runs between the call and the check: the flag on the parent's animator must change
    // within ToggleDoor itself.
    door.ToggleDoor();
    EXPECT_TRUE(animator.GetBool("openDoor"));
    door.ToggleDoor();
    EXPECT_FALSE(animator.GetBool("openDoor"));
    auto sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].data["clip"], "rumble");
    // The sound comes from the panel's place, not the parent's: the child sits at 0, 1, 4 under a
    // parent with no position given.
    EXPECT_EQ(sounds[0].data["position"], nlohmann::json({0.0, 1.0, 4.0}));
}

TEST_F(Garage, WithoutAParentAnimatorItIsReportedAndNothingBreaks) {
    load(R"({"objects": [{"name": "Panel", "components": [{"type": "GarageDoor"}]}]})");
    e().sendMessage(obj("Panel"), "ToggleDoor");
    frames(1);
    EXPECT_TRUE(logged(LogLevel::Error, "Panel")) << logText();
}

class DoorSound : public DoorsTest {};

TEST_F(DoorSound, EventNumberPicksTheSound) {
    load(R"({"objects": [{"name": "Door", "components": [{"type": "SoundEmitter", "volume": 0.5},
               {"type": "Door_sound", "AudioEvent": "unlatch", "VolumeClip1": 0.8, "AudioEvent_2": "latch", "VolumeClip2": 0.4}]}]})");
    struct Case {
        int i;
        const char* clip;
        double volume;
    };
    // The expected volume is the emitter's times the clip's: 0.5 * 0.8 = 0.4 for event 0 and 0.5 *
    // 0.4 = 0.2 for event 1. Numbers on either side of that range play nothing.
    for (Case c : {Case{0, "unlatch", 0.4}, Case{1, "latch", 0.2}, Case{2, nullptr, 0}, Case{-1, nullptr, 0}}) {
        trace.events.clear();
        // The message counts as delivered even for a number with no sound, so the silence has to
        // be checked in the trace.
        EXPECT_TRUE(e().sendMessage(obj("Door"), "AudioEvantPlay", Value(c.i)));
        auto sounds = trace.ofType("sound");
        if (!c.clip) {
            EXPECT_TRUE(sounds.empty()) << c.i;
            continue;
        }
        ASSERT_EQ(sounds.size(), 1u) << c.i;
        EXPECT_EQ(sounds[0].data["clip"], c.clip);
        EXPECT_NEAR(sounds[0].data["volume"].get<double>(), c.volume, 1e-6);
    }
}

class Keys : public DoorsTest {
protected:
    void begin(const std::string& walker) {
        // The key's sphere reaches 0.5 from the origin, so the player's start at x -3 is clear of
        // it. The vault stands apart at x 5: the key finds its door by name, not by nearness.
        load(R"({"objects": [{"name": "Vault", "position": [5, 0, 0], "components": [{"type": "KeyedDoor"}]},
                 {"name": "Key", "components": [{"type": "Collider", "shape": "sphere", "radius": 0.5, "isTrigger": true},
                                                {"type": "KeyScript", "Door": "Vault"}]}, )" +
             walker + "]}");
        frames(1);
    }
};

TEST_F(Keys, ThePlayerTakesTheKeyAndTheLockOpens) {
    begin(player({-3, 0, 0}));
    auto& vault = comp<KeyedDoor>("Vault");
    EXPECT_TRUE(vault.keyLock.holds());
    obj("Player").transform().setPosition({0, 0, 0});
    frames(3);
    EXPECT_TRUE(vault.keyLock.unlocked);
    EXPECT_FALSE(e().find("Key"));
    auto taken = trace.ofType("key");
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].data, nlohmann::json({{"object", "Key"}, {"door", "Vault"}}));
    ASSERT_EQ(trace.ofType("destroyed").size(), 1u);
}

// Only a walker bearing the key's PlayerTag takes it.
TEST_F(Keys, OnlyTheTagTheKeyAsksForTakesIt) {
    struct Case {
        const char *keyFields, *walkerTag;
        bool taken;
    };
    // The first case leaves PlayerTag at its default, which a walker tagged Monstri does not
    // match. The last shows that naming a tag replaces the default: once the key asks for Hero,
    // Player no longer takes it.
    for (Case c : {Case{"", "Monstri", false}, Case{R"(, "PlayerTag": "Hero")", "Hero", true},
                   Case{R"(, "PlayerTag": "Hero")", "Player", false}}) {
        SCOPED_TRACE(std::string(c.walkerTag) + c.keyFields);
        load(R"({"objects": [{"name": "Vault", "components": [{"type": "KeyedDoor"}]},
                 {"name": "Key", "components": [{"type": "Collider", "shape": "sphere", "radius": 0.5, "isTrigger": true},
                                                {"type": "KeyScript", "Door": "Vault")" + std::string(c.keyFields) + "}]}, " +
             player({-3, 0, 0}) + "]}");
        // Retagged before any frame runs and before the move, so the key meets the walker only
        // under the case's tag.
        obj("Player").setTag(c.walkerTag);
        obj("Player").transform().setPosition({0, 0, 0});
        frames(5);
        EXPECT_EQ(comp<KeyedDoor>("Vault").keyLock.unlocked, c.taken);
        EXPECT_EQ(bool(e().find("Key")), !c.taken);
    }
}

TEST_F(Keys, AKeyForAnObjectWithoutALockIsReportedAndStays) {
    load(R"({"objects": [{"name": "Plank"},
             {"name": "Key", "components": [{"type": "Collider", "shape": "sphere", "radius": 0.5, "isTrigger": true},
                                            {"type": "KeyScript", "Door": "Plank"}]}, )" +
         player({-3, 0, 0}) + "]}");
    obj("Player").transform().setPosition({0, 0, 0});
    frames(3);
    EXPECT_TRUE(logged(LogLevel::Error, "KeyScript")) << logText();
    // The key is used up only when a lock was opened; an object without a KeyedDoor leaves it in
    // the world.
    EXPECT_TRUE(e().find("Key"));
}

}  // namespace
