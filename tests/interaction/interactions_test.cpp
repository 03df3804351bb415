// The screen-centre door ray of Interactions, its overlay, and the facing Look.
#include "doors_fixture.h"

#include "Door.h"
#include "GarageDoor.h"
#include "Interactions.h"
#include "Look.h"
#include "facing/Look.h"

#include <gloam/camera.h>
#include <gloam/pose_animator.h>

using namespace gloam;
using namespace doors_test;

namespace {

// begin() puts an eye at height 1.6 looking along +Z with panel() objects in front of it. Tests
// then read the aim from status() and the drawn overlay from painted(), or press E and look at the
// door.
class Aiming : public DoorsTest {
protected:
    /// The camera at eye height looking along +Z, Interactions on the player, `ahead` in front.
    void begin(const std::string& ahead, float rayDistance = 3) {
        // `ahead` follows a comma, so it must hold at least one object. The two textures differ in
        // size, which lets the overlay checks tell their placement apart.
        load(R"({"objects": [{"name": "Player", "components": [{"type": "Interactions", "rayDistance": )" +
             std::to_string(rayDistance) + R"(,
                   "crosshair": {"name": "cross", "width": 9, "height": 9}, "eButton": {"name": "ekey", "width": 64, "height": 33}}],
                 "children": [{"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]}, )" +
             ahead + "]}");
        frames(1);
    }
    static std::string panel(const std::string& name, float z, const std::string& components, const std::string& keys = "") {
        // The panel is centred on the eye's height and 2 tall, covering 0.6 to 2.6, so the level
        // ray meets it. `components` extends the component list and `keys` the object itself; both
        // start with a comma.
        return R"({"name": ")" + name + R"(", "position": [0, 1.6, )" + std::to_string(z) + "]" + keys +
               R"(, "components": [{"type": "Collider", "size": [1, 2, 0.1]})" + components + "]}";
    }
    int status() { return comp<Interactions>("Player").crossHairStatus; }
    // Copies the commands of the Paint pass into a vector that the test owns.
    std::vector<DrawCommand> painted() {
        auto cmds = e().overlay().commands(OverlayPass::Paint);
        return {cmds.begin(), cmds.end()};
    }
};

TEST_F(Aiming, TheHintShowsOnlyOnADoorWithinReach) {
    struct Case {
        const char* what;
        std::string scene;
        int status;
    };
    // With a reach of 3, the door at 2 m has its near face at 1.95 and the one at 4 m at 3.95. The
    // parent case shows that the door script has to sit on the object whose collider was hit, and
    // the static case that a static door gets no hint even within reach.
    const Case cases[] = {
        {"door at 2 m", panel("D", 2, R"(, {"type": "Door"})"), 1},
        {"door at 4 m", panel("D", 4, R"(, {"type": "Door"})"), 0},
        {"garage door", R"({"name": "G", "components": [{"type": "PoseAnimator"}], "children": [)" +
                            panel("D", 2, R"(, {"type": "GarageDoor"})") + "]}", 1},
        {"plain wall", panel("D", 2, ""), 0},
        {"door on the parent of the collider", R"({"name": "P", "components": [{"type": "Door"}], "children": [)" + panel("D", 2, "") + "]}", 0},
        {"static door", panel("D", 2, R"(, {"type": "Door"})", R"(, "static": true)"), 0},
        {"nothing", "{\"name\": \"Empty\"}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin(c.scene);
        frames(1);
        EXPECT_EQ(status(), c.status);
        auto cmds = painted();
        // Exactly one image is drawn either way: the key replaces the crosshair and is not added
        // to it.
        ASSERT_EQ(cmds.size(), 1u);
        if (c.status == 1) {
            EXPECT_EQ(cmds[0].texture, "ekey");
            // The key image is centred on the point (640, 360), so half its width of 64 is taken
            // off. The crosshair below is not shifted at all.
            EXPECT_EQ(cmds[0].rect.x, 640 - 32);
            EXPECT_EQ(cmds[0].rect.y, 360 - 16);  // 33 / 2 truncates to 16
            EXPECT_EQ(cmds[0].rect.width, 64);
        } else {
            EXPECT_EQ(cmds[0].texture, "cross");
            EXPECT_EQ(cmds[0].rect.x, 640);  // the corner on the centre
            EXPECT_EQ(cmds[0].rect.y, 360);
            EXPECT_EQ(cmds[0].rect.height, 9);
        }
    }
}

// Status 0 draws the crosshair and 1 the key; 2 stands for the values that have no image.
TEST_F(Aiming, AnyOtherStatusDrawsNothing) {
    begin(panel("D", 2, ""));
    auto& in = comp<Interactions>("Player");
    in.setEnabled(false);  // keep Tick from setting it back
    in.crossHairStatus = 2;
    frames(1);
    EXPECT_TRUE(painted().empty());
}

TEST_F(Aiming, TheEKeyUsesTheDoorAimedAt) {
    begin(panel("D", 2, R"(, {"type": "Door"})"));
    press("E");
    EXPECT_TRUE(comp<Door>("D").moving());
    // Two seconds are enough for the door to finish opening, after which doorStatus is true.
    seconds(2);
    EXPECT_TRUE(comp<Door>("D").doorStatus);
    // Turned away, E does nothing.
    obj("Eye").transform().setLocalRotation(Quat::euler(0, 180, 0));
    press("E");
    seconds(2);
    EXPECT_TRUE(comp<Door>("D").doorStatus);
    // Had the second E reached the door, a closing would have been traced after these two states.
    EXPECT_EQ(states(), (std::vector<std::string>{"D opening", "D open"}));
}

// The panel rises from 1.6 to 2.1 and then covers 1.1 to 3.1. The ray at 1.6 still meets it, which
// is why the second E can close it again.
TEST_F(Aiming, TheEKeyTogglesAGarageDoorAndItsPanelRisesByItsOpenRise) {
    begin(R"({"name": "G", "components": [{"type": "PoseAnimator", "controller": {"parameters": {"openDoor": false}, "states": ["Shut"]}}],
              "children": [)" + panel("D", 2, R"(, {"type": "GarageDoor", "openRise": 0.5})") + "]}");
    frames(3);  // aimed, no key: nothing
    EXPECT_FALSE(comp<PoseAnimator>("G").GetBool("openDoor"));
    press("E");
    EXPECT_TRUE(comp<PoseAnimator>("G").GetBool("openDoor"));
    EXPECT_NEAR(e().find("G/D")->transform().position().y, 2.1f, 1e-5);
    press("E");  // still met by the ray at eye height: down again
    EXPECT_FALSE(comp<PoseAnimator>("G").GetBool("openDoor"));
    EXPECT_NEAR(e().find("G/D")->transform().position().y, 1.6f, 1e-5);
}

// The scene gives the camera no HDR setting, so the value read here comes from Interactions.
TEST_F(Aiming, TheCameraIsSwitchedToHighDynamicRange) {
    begin(panel("D", 2, ""));
    EXPECT_TRUE(comp<Camera>("Eye").allowHDR);
}

TEST_F(Aiming, WithoutAMainCameraTheObjectGoes) {
    load(R"({"objects": [{"name": "Aim", "components": [{"type": "Interactions", "rayDistance": 3}]}]})");
    frames(2);
    EXPECT_TRUE(logged(LogLevel::Error, "Main camera tag not found in scene!"));
    EXPECT_FALSE(e().find("Aim"));
    // The error about the missing camera must be the only line: the component may not go on and
    // log more before its object is gone.
    EXPECT_EQ(e().log().lines().size(), 1u) << logText();
}

// The door is still in front of the player, so a status of 0 means that no ray is cast once the
// camera is gone, not that the ray missed. The empty log shows that the lost camera is handled
// quietly.
TEST_F(Aiming, TheCameraGoingWithThePlayerStopsTheRay) {
    begin(panel("D", 2, R"(, {"type": "Door"})"));
    destroy(e().find("Player/Eye"));
    frames(3);
    EXPECT_EQ(status(), 0);
    EXPECT_TRUE(e().log().lines().empty()) << logText();
}

class FacingLook : public DoorsTest {};

TEST_F(FacingLook, TurnsItsForwardAxisToTheTarget) {
    // The target is at (3, 0, 3), so the unit direction to it has 3 / sqrt(18) = 0.7071 in both x
    // and z. The up axis has to stay vertical during the turn.
    load(R"({"objects": [{"name": "Doll", "components": [{"type": "Facing.Look", "playerTarget": "Player"}]},
                         {"name": "Player", "position": [3, 0, 3]}]})");
    frames(3);
    Vec3 f = obj("Doll").transform().forward();
    EXPECT_NEAR(f.x, 0.7071f, 1e-4f);
    EXPECT_NEAR(f.z, 0.7071f, 1e-4f);
    EXPECT_NEAR(obj("Doll").transform().up().y, 1.0f, 1e-4f);
    // Moving the target shows that the direction is followed over time and not just set at the
    // start: from the origin, (-2, 0, 0) gives a forward x of -1.
    obj("Player").transform().setPosition({-2, 0, 0});
    frames(3);
    EXPECT_NEAR(obj("Doll").transform().forward().x, -1.0f, 1e-4f);
}

// Both classes are called Look in C++ and differ only by namespace. Scenes choose one by its type
// string, so each string has to lead to its own ClassInfo.
TEST_F(FacingLook, TheTwoLooksAreToldApartByName) {
    EXPECT_EQ(registry.find("Look"), &ClassInfo::of<Look>());
    EXPECT_EQ(registry.find("Facing.Look"), &ClassInfo::of<Facing::Look>());
}

}  // namespace
