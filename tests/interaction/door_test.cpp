// The hinged Door: its poses, its easing swing, its sounds, static doors and uses while it swings.
#include "doors_fixture.h"

#include "Door.h"

#include <gloam/light.h>

using namespace gloam;
using namespace doors_test;

namespace {

class DoorTest : public DoorsTest {
protected:
    // The fields are JSON pasted behind "type": "Door", so they must begin with a comma, and so
    // must objectKeys. Each call loads a new scene, so use the reference it returns and not one
    // from an earlier call.
    Door& door(const std::string& fields, Vec3 euler = {}, const std::string& objectKeys = "") {
        place(fields, euler, objectKeys);
        return comp<Door>("Door");
    }
    // Separate from door() for the static case, where no Door component is left to return.
    void place(const std::string& fields, Vec3 euler = {}, const std::string& objectKeys = "") {
        // The door has no position of its own, so it stands at the hinge's (2, 0, 3). The hinge is
        // not turned, so the door's local and world rotations agree.
        load(R"({"objects": [{"name": "Hinge", "position": [2, 0, 3], "children": [{"name": "Door", "rotation": [)" + vec(euler) +
             "]" + objectKeys + R"(, "components": [{"type": "Collider", "size": [1, 2, 0.1]}, {"type": "Door")" + fields +
             "}]}]}]}");
        frames(1);  // FirstTick
    }
    // The angle in degrees still to go, measured on the local rotation.
    float left(const Door& d, Quat target) const { return angleBetween(d.transform().localRotation(), target); }
    /// Runs frames until the door's status reads `status` (at most `limit` frames); returns how many.
    int until(Door& d, bool status, int limit = 200) {
        // Returns 0 if the status already matches. A result equal to limit can mean that it was
        // never reached, so callers check the status or the count afterwards.
        int n = 0;
        while (d.doorStatus != status && n < limit) frames(1), ++n;
        return n;
    }
};

// The open pose is the start pose turned about one axis: y by default, z for orientation 1, x for
// orientation 2.
TEST_F(DoorTest, PosesByAxis) {
    struct Case {
        const char* fields;
        Vec3 start, open;
    };
    // An angle of 45 about x takes 10 to 55. With the fix, x goes from 10 to 100 in both rows,
    // with or without the 45, and the start's 20 and 30 give way to 90 and 270, which
    // rotationAxisFix 1 swaps.
    const Case cases[] = {
        {"", {0, 30, 0}, {0, 120, 0}},
        {R"(, "rotationOrientation": 1)", {0, 30, 0}, {0, 30, 90}},
        {R"(, "rotationOrientation": 2, "doorOpenAngle": 45)", {10, 0, 0}, {55, 0, 0}},
        {R"(, "rotationOrientation": 2, "applyRotationFix": true, "doorOpenAngle": 45)", {10, 20, 30}, {100, 90, 270}},
        {R"(, "rotationOrientation": 2, "applyRotationFix": true, "rotationAxisFix": 1)", {10, 20, 30}, {100, 270, 90}},
        // The fix applies to the X axis only.
        {R"(, "applyRotationFix": true, "doorOpenAngle": -60)", {0, 30, 0}, {0, -30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Door& d = door(c.fields, c.start);
        // Compared as rotations, because different Euler angles can describe the same pose.
        EXPECT_LT(angleBetween(d.doorOpen, Quat::euler(c.open)), 0.01f);
        EXPECT_LT(angleBetween(d.doorClosed, Quat::euler(c.start)), 0.01f);
    }
}

TEST_F(DoorTest, OpensToItsOpenPoseAndClosesBack) {
    Door& d = door("", {0, 30, 0});
    d.InteractWithThisDoor();
    until(d, true);
    ASSERT_TRUE(d.doorStatus);
    // The door stops within half a degree of its pose and is not set onto it exactly.
    EXPECT_LE(left(d, Quat::euler(0, 120, 0)), 0.5f);
    d.InteractWithThisDoor();
    until(d, false);
    ASSERT_FALSE(d.doorStatus);
    EXPECT_LE(left(d, Quat::euler(0, 30, 0)), 0.5f);
    // One pair of states for each swing, in order: a repeated or missing report would fail.
    EXPECT_EQ(states(), (std::vector<std::string>{"Door opening", "Door open", "Door closing", "Door shut"}));
}

// The share covered in each frame is speed / frame rate = 10 / 60, so 5/6 of the angle remains
// each time and the swing slows as it nears its pose.
TEST_F(DoorTest, CoversASixthPerFrameAndArrivesWithinHalfADegree) {
    Door& d = door("");  // speed 10 at 60 frames per second
    d.InteractWithThisDoor();  // the first share is covered at once
    float before = 90;
    float now = left(d, d.doorOpen);
    // 90 * 5/6 leaves 75 degrees straight after the use, before any frame has run.
    EXPECT_NEAR(now, before * 5 / 6, 0.05f);
    int frame = 0;
    // The frame limit keeps a door that stalls from hanging the test.
    while (now > 0.5f && frame < 100) {
        ASSERT_FALSE(d.doorStatus) << "frame " << frame;
        before = now;
        frames(1), ++frame;
        now = left(d, d.doorOpen);
        EXPECT_NEAR(now / before, 5.0f / 6.0f, 0.01f) << "frame " << frame;
    }
    // Within half a degree the next frame flips the status without moving; it never snaps on.
    EXPECT_FALSE(d.doorStatus);
    frames(1);
    EXPECT_TRUE(d.doorStatus);
    EXPECT_FLOAT_EQ(left(d, d.doorOpen), now);
    EXPECT_GT(now, 0.0f);
    EXPECT_EQ(frame, 28);  // 75 degrees * (5/6)^28 is the first remainder under 0.5
}

TEST_F(DoorTest, SoundsAtTheDoor) {
    Door& d = door(R"(, "doorOpenSound": "creak", "doorCloseSound": "slam")");
    d.InteractWithThisDoor();
    auto sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].data["clip"], "creak");
    EXPECT_EQ(sounds[0].data["volume"], 1.0);
    EXPECT_EQ(sounds[0].data["position"], nlohmann::json({2.0, 0.0, 3.0}));
    until(d, true);
    double closing = e().clock().time();
    d.InteractWithThisDoor();
    // Cleared after the use, so a slam played at once would be lost and the count below would be
    // 0. The one found must have come later.
    trace.events.clear();
    seconds(0.5);
    sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].data["clip"], "slam");
    // At speed 10 the delay is 10 / 40 = 0.25 s. The tolerance is one frame, since a sound can
    // start only on a frame.
    EXPECT_NEAR(sounds[0].t - closing, 0.25, 1.0 / 60 + 1e-6);  // speed / 40 seconds after
}

TEST_F(DoorTest, WithoutSoundsItSwingsSilently) {
    Door& d = door("");
    d.InteractWithThisDoor();
    until(d, true);
    d.InteractWithThisDoor();
    until(d, false);
    EXPECT_TRUE(trace.ofType("sound").empty());
}

TEST_F(DoorTest, AUseWhileItSwingsIsIgnored) {
    Door& d = door(R"(, "doorOpenSound": "creak")");
    d.InteractWithThisDoor();
    frames(3);
    // Sent in mid-swing; it must neither turn the door round nor be kept for later.
    d.InteractWithThisDoor();
    int n = until(d, true);
    EXPECT_LT(n, 200);
    // A few more frames, to let a use that had been held back show itself.
    frames(5);
    EXPECT_TRUE(d.doorStatus);  // flipped once, not twice
    EXPECT_EQ(trace.ofType("sound").size(), 1u);
    EXPECT_EQ(states(), (std::vector<std::string>{"Door opening", "Door open"}));
    d.InteractWithThisDoor();  // at rest again, a use closes it
    until(d, false);
    EXPECT_LE(left(d, d.doorClosed), 0.5f);
}

TEST_F(DoorTest, ADoorSwitchedOffMidSwingCanBeUsedAgain) {
    Door& d = door("");
    d.InteractWithThisDoor();
    // With the share covered at the use itself that makes four, so about 90 * (5/6)^4 = 43 degrees
    // are still to go.
    frames(3);
    obj("Door").setActive(false);  // ends the motion where it stands
    obj("Door").setActive(true);
    EXPECT_FALSE(d.moving());
    d.InteractWithThisDoor();  // still shut by its status: it opens on from where it stopped
    until(d, true);
    EXPECT_TRUE(d.doorStatus);
    EXPECT_LE(left(d, d.doorOpen), 0.5f);
}

TEST_F(DoorTest, StaticDoorRemovesItsScript) {
    // Uses place() because door() would look for the component that is expected to be gone.
    place("", {}, R"(, "static": true)");
    EXPECT_TRUE(logged(LogLevel::Info, "This door has been set to static and won't be openable. Doorscript has been removed."));
    EXPECT_FALSE(obj("Door").getComponent<Door>());
    frames(2);
    EXPECT_FALSE(obj("Door").getComponent<Door>());
    // Just the script goes; the collider stays, so the object can still block.
    EXPECT_TRUE(obj("Door").getComponent<Collider>());
}

TEST_F(DoorTest, SpeedOutsideItsRangeIsClamped) {
    struct Case {
        float given, used;
    };
    // Both ends belong to the range: 15 is kept and gives no warning, while 0.2 becomes 1 and 40
    // becomes 15.
    for (Case c : {Case{0.2f, 1}, Case{40, 15}, Case{15, 15}}) {
        Door& d = door(R"(, "speed": )" + std::to_string(c.given));
        EXPECT_EQ(d.speed, c.used);
        // A warning is expected exactly when the value had to be changed.
        EXPECT_EQ(logged(LogLevel::Warning, "is outside 1 to 15"), c.given != c.used) << logText();
        // Without this, the warnings from the first two cases would still be in the log when the
        // third expects none.
        e().log().clear();
    }
}

// The search goes depth first under the door's parent. It passes over Dark, which is inactive, and
// stops at Bulb, so Spare further on is left alone.
TEST_F(DoorTest, TheTopDoorSwitchesTheLightUnderItsParentAtEachUse) {
    load(R"({"objects": [{"name": "Cupboard", "children": [
               {"name": "Dark", "active": false, "components": [{"type": "Light"}]},
               {"name": "Shelf", "children": [{"name": "Bulb", "components": [{"type": "Light", "enabled": false}]}]},
               {"name": "Door_Top", "components": [{"type": "Door"}]},
               {"name": "Other", "children": [{"name": "Spare", "components": [{"type": "Light", "enabled": false}]}]}]}]})");
    frames(1);
    Door& d = comp<Door>("Door_Top");
    auto& bulb = comp<Light>("Bulb");  // the first light of an active object, depth first
    d.InteractWithThisDoor();
    EXPECT_TRUE(bulb.enabled());  // at once, not on arrival
    EXPECT_FALSE(d.doorStatus);
    until(d, true);
    EXPECT_TRUE(bulb.enabled());
    d.InteractWithThisDoor();
    // Each use flips the light, again at the moment of use: on when the door starts to open, off
    // when it starts to close.
    EXPECT_FALSE(bulb.enabled());
    until(d, false);
    EXPECT_FALSE(comp<Light>("Spare").enabled());
    EXPECT_TRUE(comp<Light>("Dark").enabled());  // an inactive object's light is not looked at
}

// The name must match "Door_Top" exactly, capitals included. Door_top has a light beside it but
// the wrong name; Door_Top has the name but no parent to search under.
TEST_F(DoorTest, OtherDoorsLeaveTheLightsAlone) {
    load(R"({"objects": [{"name": "Cupboard", "children": [
               {"name": "Bulb", "components": [{"type": "Light", "enabled": false}]},
               {"name": "Door_top", "components": [{"type": "Door"}]}]},
             {"name": "Door_Top", "components": [{"type": "Door"}]}]})");
    frames(1);
    comp<Door>("Door_top").InteractWithThisDoor();
    comp<Door>("Door_Top").InteractWithThisDoor();  // a top door without a parent: nothing to switch
    EXPECT_FALSE(comp<Light>("Bulb").enabled());
    // Having no parent is an ordinary case and leaves nothing in the log.
    EXPECT_TRUE(e().log().lines().empty()) << logText();
}

}  // namespace
