// Stand-ins for the device and rendering controls: screen settings, vibration, cameras and their
// post-effects, UI labels and the touch-look control. Each change a script makes is traced.
#include "engine_fixture.h"

#include <gloam/camera.h>
#include <gloam/camera_effects.h>
#include <gloam/engine.h>
#include <gloam/text_label.h>
#include <gloam/touch_button.h>
#include <gloam/touch_look.h>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// SetUp starts the engine and only then attaches the recorder, so trace holds what happens from
// that point on. Tests that bring their own script types register them and call start() again;
// they read engine state and not the trace, which is not attached anew.
class Devices : public EngineTest {
protected:
    void SetUp() override {
        start();
        trace.attach(e());
    }
    TraceRecorder trace;
};

// The ladder has levels 0 to 5: asking for -1 keeps 0 and asking for 9 keeps 5. The event carries
// the kept level, not the one asked for.
TEST_F(Devices, QualityLevelIsClampedToTheLadderAndTraced) {
    struct Case {
        int asked, kept;
    } cases[] = {{0, 0}, {3, 3}, {5, 5}, {-1, 0}, {9, 5}};
    for (auto c : cases) {
        e().screen().setQualityLevel(c.asked);
        EXPECT_EQ(e().screen().qualityLevel, c.kept) << "asked " << c.asked;
        // An ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(trace.events.empty());
        EXPECT_EQ(trace.events.back().type, "quality");
        EXPECT_EQ(trace.events.back().data["level"], c.kept);
    }
}

TEST_F(Devices, ResolutionSetsRenderAndScreenSizeButNotTheDisplay) {
    Screen& s = e().screen();
    // The display size is made unlike the resolution set below, so that a call that overwrote it
    // would show in the text.
    s.displayWidth = 2560;
    s.displayHeight = 1440;
    EXPECT_EQ(s.displayResolutionText(), "2560x1440");
    s.setResolution(1600, 900, true, 60);
    EXPECT_EQ(s.renderWidth, 1600);
    EXPECT_EQ(s.renderHeight, 900);
    EXPECT_EQ(s.width, 1600);
    EXPECT_EQ(s.height, 900);
    EXPECT_EQ(s.displayResolutionText(), "2560x1440");
    auto ev = trace.ofType("resolution");
    ASSERT_EQ(ev.size(), 1u);
    // Comparing the entire object also proves that the last two arguments add no fields to the
    // event.
    EXPECT_EQ(ev[0].data, (nlohmann::json{{"width", 1600}, {"height", 900}}));
}

TEST_F(Devices, ResolutionBelowOnePixelIsRefused) {
    // One side below 1 is enough to refuse the call as a whole: the width stays at the 1280 it
    // started with and no event is written.
    e().screen().setResolution(0, 720);
    EXPECT_EQ(e().screen().renderWidth, 1280);
    EXPECT_TRUE(logged(LogLevel::Warning, "resolution 0x720 refused")) << logText();
    EXPECT_TRUE(trace.ofType("resolution").empty());
}

TEST_F(Devices, TargetFrameRateBelowOneMeansThePlatformDefault) {
    e().screen().setTargetFrameRate(50);
    EXPECT_EQ(e().screen().targetFrameRate, 50);
    // 0 is stored and traced as -1, so the event shows the value in effect and not the one passed
    // in.
    e().screen().setTargetFrameRate(0);
    EXPECT_EQ(e().screen().targetFrameRate, -1);
    auto ev = trace.ofType("frame-rate");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].data["target"], 50);
    EXPECT_EQ(ev[1].data["target"], -1);
}

TEST_F(Devices, VibrationIsCountedAndTraced) {
    e().device().vibrate();
    e().device().vibrate();
    EXPECT_EQ(e().device().vibrationCount(), 2);
    EXPECT_EQ(trace.ofType("vibrate").size(), 2u);
}

// The camera is a child so that a test can switch it off through its parent. Its effects start
// disabled, and the second object tagged MainCamera is inactive.
constexpr const char* kCameraScene = R"({"objects": [
    {"name": "Player", "children": [
        {"name": "PlayerCamera", "tag": "MainCamera", "components": [
            {"type": "Camera", "fieldOfView": 70},
            {"type": "VhsTrackingEffect", "enabled": false},
            {"type": "TvArtefactEffect", "enabled": false},
            {"type": "FilmNoiseEffect", "enabled": false}]}]},
    {"name": "Spare", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]}]})";

TEST_F(Devices, CameraSwitchesAreTracedButSceneDataPlacingIsNot) {
    load(kCameraScene);
    EXPECT_TRUE(trace.ofType("camera").empty());
    Ref<Camera> cam = e().find("PlayerCamera")->getComponent<Camera>();
    cam->setEnabled(false);
    cam->setEnabled(false);  // no change, no event
    cam->setEnabled(true);
    auto ev = trace.ofType("camera");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].data, (nlohmann::json{{"object", "PlayerCamera"}, {"enabled", false}}));
    EXPECT_EQ(ev[1].data["enabled"], true);
}

TEST_F(Devices, EachEffectIsSwitchedOnItsOwnAndTracedByItsName) {
    load(kCameraScene);
    SceneObject& cam = *e().find("PlayerCamera");
    ASSERT_FALSE(cam.getComponent<FilmNoiseEffect>()->enabled()) << "effects sit disabled until a script switches them";
    cam.getComponent<FilmNoiseEffect>()->setEnabled(true);
    cam.getComponent<VhsTrackingEffect>()->setEnabled(true);
    cam.getComponent<VhsTrackingEffect>()->setEnabled(false);
    EXPECT_TRUE(cam.getComponent<FilmNoiseEffect>()->enabled());
    EXPECT_FALSE(cam.getComponent<TvArtefactEffect>()->enabled());
    // One event for each of the three calls, in call order; the effects that the scene places as
    // disabled add none.
    auto ev = trace.ofType("effect");
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].data, (nlohmann::json{{"object", "PlayerCamera"}, {"effect", "FilmNoiseEffect"}, {"enabled", true}}));
    EXPECT_EQ(ev[1].data["effect"], "VhsTrackingEffect");
    EXPECT_EQ(ev[2].data["enabled"], false);
}

TEST_F(Devices, AnEffectSwitchedOnAnInactiveCameraIsStillTraced) {
    load(kCameraScene);
    e().find("Player")->setActive(false);
    // find() passes over objects that are switched off, and the camera is off through its parent,
    // so the lookup goes through findForTool().
    Ref<SceneObject> cam = e().findForTool("PlayerCamera");
    ASSERT_TRUE(cam);
    cam->getComponent<TvArtefactEffect>()->setEnabled(true);
    EXPECT_EQ(trace.ofType("effect").size(), 1u);
}

TEST_F(Devices, LabelAndTouchLookTakeTheirFieldsFromSceneData) {
    load(R"({"objects": [
        {"name": "Counter", "components": [{"type": "TextLabel", "text": "0"}]},
        {"name": "Player", "tag": "Player", "components": [{"type": "TouchLook", "horizontalSensitivity": 0.7}]}]})");
    EXPECT_EQ(e().find("Counter")->getComponent<TextLabel>()->text, "0");
    Ref<TouchLook> look = e().find("Player")->getComponent<TouchLook>();
    EXPECT_FLOAT_EQ(look->horizontalSensitivity, 0.7f);
    EXPECT_FLOAT_EQ(look->verticalSensitivity, 0.5f) << "the kit's default stays";
}

struct StyledLabel : ScriptComponent {
    void OverlayDraw() {
        TextStyle style;
        style.alignment = TextAnchor::UpperLeft;
        style.fontSize = 36;
        // These components lie above 1, so the check that they come back unchanged also proves
        // that recording does not clamp them.
        style.textColor = {10, 10, 10.5f, 10};
        engine().overlay().label({0, 0, 1280, 14}, "16.7 ms (60 fps)", style);
    }
};

TEST_F(Devices, StyledLabelsRecordTheirStyle) {
    // The scene names the script type as text, so the type is registered under that name before
    // the scene is loaded.
    registry.add<StyledLabel>("StyledLabel");
    start();
    load(R"({"objects": [{"name": "FPS", "components": [{"type": "StyledLabel"}]}]})");
    frames(1);
    // OverlayDraw runs for a layout and a paint pass, each with its own command list; looking at
    // one pass gives the single label.
    auto paint = e().overlay().commands(OverlayPass::Paint);
    ASSERT_EQ(paint.size(), 1u);
    EXPECT_EQ(paint[0].kind, DrawCommand::Kind::Label);
    EXPECT_EQ(paint[0].style.fontSize, 36);
    EXPECT_EQ(paint[0].color, (Rgba{10, 10, 10.5f, 10}));
    EXPECT_EQ(paint[0].text, "16.7 ms (60 fps)");
}

// A draw depth is the setting of the script that sets it: a cover drawn on top (as the fader's)
// stays over what later scripts draw without a depth of their own.
struct Cover : ScriptComponent {
    void OverlayDraw() {
        // The depth applies to the drawing that follows it in the same script, so it is set before
        // the texture is drawn. A lower depth lies on top: -1000 covers what is drawn at 0.
        engine().overlay().setDepth(-1000);
        engine().overlay().drawTexture({0, 0, 1280, 720}, "black");
    }
};
struct Crosshair : ScriptComponent {
    void OverlayDraw() { engine().overlay().drawTexture({640, 360, 16, 16}, "crosshair"); }
};

TEST_F(Devices, EachScriptsOverlayDrawingStartsAtDepthZero) {
    registry.add<Cover>("Cover");
    registry.add<Crosshair>("Crosshair");
    start();
    load(R"({"objects": [{"name": "Fader", "components": [{"type": "Cover"}]}, {"name": "Aim", "components": [{"type": "Crosshair"}]}]})");
    frames(1);
    // The depth has to be back at 0 for the second script in both passes; otherwise the crosshair,
    // which sets none, would inherit -1000.
    for (OverlayPass pass : {OverlayPass::Layout, OverlayPass::Paint}) {
        auto list = e().overlay().commands(pass);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].depth, -1000);
        EXPECT_EQ(list[1].texture, "crosshair");
        EXPECT_EQ(list[1].depth, 0) << "under the cover, not on it";
    }
}

}  // namespace

namespace {

struct Pressed : ScriptComponent {
    int presses = 0;
    void Press() { ++presses; }
    // Publishes Press under the text that the scene's onPress entry and input().send() use to call
    // it.
    static void describe(auto& c) { c.operation("Press", &Pressed::Press); }
};

TEST_F(Devices, TouchButtonRaisesItsWiredCallsWhileInteractable) {
    registry.add<Pressed>("Pressed");
    start();
    load(R"({"objects": [
        {"name": "Target", "components": [{"type": "Pressed"}]},
        {"name": "Button", "components": [{"type": "Collider"},
            {"type": "TouchButton", "onPress": [{"target": "Target", "operation": "Press"}]}]}]})");
    Ref<Pressed> target = e().find("Target")->getComponent<Pressed>();
    // A tap takes effect when a frame runs, so each tap is followed by one before the count is
    // read.
    e().input().tap(e().find("Button"));
    frames(1);
    EXPECT_EQ(target->presses, 1);
    e().find("Button")->getComponent<TouchButton>()->interactable = false;
    e().input().tap(e().find("Button"));
    frames(1);
    EXPECT_EQ(target->presses, 1);
}

// Counts the frames in which E went down.
struct KeyWatcher : ScriptComponent {
    int frames = 0;
    void Tick() {
        if (engine().input().keyDown("E")) ++frames;
    }
    // Nothing in this script is set from scene data or called by name, so the description is
    // empty.
    static void describe(auto&) {}
};

TEST_F(Devices, ATouchButtonWithAKeyPressesItInTheNextFrame) {
    registry.add<KeyWatcher>("KeyWatcher");
    start();
    load(R"({"objects": [{"name": "Watcher", "components": [{"type": "KeyWatcher"}]},
        {"name": "Use", "components": [{"type": "Collider"}, {"type": "TouchButton", "key": "E"}]}]})");
    Ref<KeyWatcher> watcher = e().find("Watcher")->getComponent<KeyWatcher>();
    // Frame by frame: the first handles the tap after the keys were read and counts nothing, the
    // second sees E go down and counts 1, the third adds nothing.
    e().input().tap(e().find("Use"));
    frames(1);
    EXPECT_EQ(watcher->frames, 0) << "the tap's frame has read its keys already";
    frames(1);
    EXPECT_EQ(watcher->frames, 1) << "the next frame reads E as gone down";
    frames(1);
    EXPECT_EQ(watcher->frames, 1) << "once";
    e().find("Use")->getComponent<TouchButton>()->interactable = false;
    e().input().tap(e().find("Use"));
    // Two frames, because a key press would show only in the frame after the tap's; with one, the
    // check would pass even if the button still worked.
    frames(2);
    EXPECT_EQ(watcher->frames, 1) << "a button that is not interactable presses nothing";
}

}  // namespace

namespace {

TEST_F(Devices, FedMessagesArriveInTheInputPhaseOfTheNextFrame) {
    registry.add<Pressed>("Pressed");
    start();
    load(R"({"objects": [{"name": "Target", "components": [{"type": "Pressed"}]}, {"name": "Off", "active": false,
        "components": [{"type": "Pressed"}]}]})");
    Ref<Pressed> target = e().find("Target")->getComponent<Pressed>();
    e().input().send(e().find("Target"), "Press");
    e().input().send(e().findForTool("Off"), "Press");
    EXPECT_EQ(target->presses, 0) << "not before the frame runs";
    frames(1);
    EXPECT_EQ(target->presses, 1);
    EXPECT_EQ(e().findForTool("Off")->getComponent<Pressed>()->presses, 0) << "a switched-off object gets nothing";
    // A second frame without a new send shows that the first one used the message up.
    frames(1);
    EXPECT_EQ(target->presses, 1) << "delivered once";
}

}  // namespace
