// PoseAnimator and ClipPlayer in a running engine: scene data, the frame phase they advance in,
// named operations and the "anim" trace.
#include "engine_fixture.h"

#include <gloam/clip_player.h>
#include <gloam/engine.h>
#include <gloam/pose_animator.h>

#include <cmath>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// The hound's controller, loaded by several tests below. The transition to Death names no "from",
// so it is not tied to one state. Idle to Bite has no duration and switches within one frame,
// while Bite to Idle waits for exitTime 1, the end of the 0.5 s state. The two speed tests are
// strict, so a speed of exactly 0.1 would start neither Run nor the way back.
const std::string kHoundObject = R"({"name": "Hound", "components": [{"type": "PoseAnimator", "controller": {
    "parameters": {"speed": 0, "bite": "trigger", "GetHit": "trigger", "death": "trigger", "openDoor": false},
    "default": "Idle",
    "states": ["Idle", {"name": "Run", "length": 0.8, "loop": true}, {"name": "Bite", "length": 0.5},
               {"name": "Death", "length": 2}],
    "transitions": [
        {"from": "Idle", "to": "Run", "when": [["speed", ">", 0.1]], "duration": 0.2},
        {"from": "Run", "to": "Idle", "when": [["speed", "<", 0.1]], "duration": 0.2},
        {"from": "Idle", "to": "Bite", "when": ["bite"]},
        {"from": "Bite", "to": "Idle", "exitTime": 1},
        {"to": "Death", "when": ["death"], "duration": 0.1}]}}]})";

// Wraps object literals in a scene document. The caller puts the commas between several objects,
// as the Watcher test does.
std::string scene(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }
const std::string kHound = scene(kHoundObject);

// Notes the animator's state from each hook of the frame.
struct Watcher : ScriptComponent {
    Ref<PoseAnimator> animator;
    // Both are overwritten in every frame the hooks run, so they tell about the latest frame only.
    std::string atTick, atLateTick;
    // Set by a test between frames and cleared by the next Tick, so one request gives one trigger.
    bool biteInTick = false;
    // The trigger is set before the state is read. Finding "Idle" in atTick then shows that
    // SetTrigger by itself does not move the state machine.
    void Tick() {
        if (biteInTick) animator->SetTrigger("bite"), biteInTick = false;
        atTick = animator->currentState().name;
    }
    void LateTick() { atLateTick = animator->currentState().name; }
    // Ties the scene key "animator" to the reference, which is how the object name "Hound" in the
    // scene data becomes a live PoseAnimator.
    static void describe(auto& c) { c.field("animator", &Watcher::animator); }
};

class PoseAnimatorTest : public EngineTest {
protected:
    // Watcher is registered before the engine starts, and the trace is attached afterwards because
    // it needs the running engine.
    void SetUp() override {
        registry.add<Watcher>("Watcher");
        start();
        trace.attach(e());
    }
    // Dereferences both lookups unchecked: the named object has to be in the loaded scene and
    // carry a PoseAnimator.
    PoseAnimator& animator(const char* name = "Hound") { return *e().find(name)->getComponent<PoseAnimator>(); }
    TraceRecorder trace;
};

TEST_F(PoseAnimatorTest, SceneDataBuildsTheStateMachine) {
    load(kHound);
    PoseAnimator& a = animator();
    EXPECT_EQ(a.currentState().name, "Idle");
    EXPECT_TRUE(a.currentState().is("Idle"));
    EXPECT_EQ(a.currentState().hash, nameHash("Idle"));
    // 3 is above the 0.1 threshold, so the next frame starts the blend from Idle to Run.
    a.SetFloat("speed", 3);
    frames(1);
    EXPECT_TRUE(a.isInTransition());
    EXPECT_EQ(a.nextState().name, "Run");
    EXPECT_FLOAT_EQ(a.nextState().length, 0.8f);
    // One frame has already started the blend; 12 more of 1/60 s make up its 0.2 s, and Run
    // becomes the current state.
    frames(12);  // 0.2 s blend
    EXPECT_EQ(a.currentState().name, "Run");
    EXPECT_FALSE(a.isInTransition());
    // With no transition under way there is no next state, which reads as hash 0.
    EXPECT_EQ(a.nextState().hash, 0u);
}

TEST_F(PoseAnimatorTest, AdvancesAfterTickAndBeforeLateTick) {
    // The animator is named by its object, so the Watcher has to share a scene with the hound.
    load(scene(kHoundObject + R"(, {"name": "W", "components": [{"type": "Watcher", "animator": "Hound"}]})"));
    auto& w = *e().find("W")->getComponent<Watcher>();
    frames(1);
    // Tick sets the trigger within the frame. Bite seen by LateTick of that same frame places the
    // animator's step between the two hooks.
    w.biteInTick = true;
    frames(1);
    EXPECT_EQ(w.atTick, "Idle");
    EXPECT_EQ(w.atLateTick, "Bite");
    // The frame that enters Bite adds no time to it. After 29 more, 29/60 = 0.483 s is still short
    // of 0.5 s; the 30th reaches exit time 1 and goes back to Idle.
    frames(29);  // 0.5 s in Bite, then back by exit time
    EXPECT_EQ(w.atLateTick, "Bite");
    frames(1);
    EXPECT_EQ(w.atLateTick, "Idle");
}

TEST_F(PoseAnimatorTest, TriggersAndBoolChangesAreTraced) {
    load(kHound);
    PoseAnimator& a = animator();
    a.SetTrigger("bite");
    a.SetBool("openDoor", true);
    a.SetBool("openDoor", true);  // no change: not traced
    a.SetFloat("speed", 0.05f);   // floats are not traced
    a.SetBool("openDoor", false);
    // Three events are left of five calls: the trigger, openDoor going true and openDoor going
    // false.
    auto events = trace.ofType("anim");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].data, nlohmann::json({{"object", "Hound"}, {"parameter", "bite"}, {"value", true}}));
    EXPECT_EQ(events[1].data["parameter"], "openDoor");
    EXPECT_EQ(events[1].data["value"], true);
    EXPECT_EQ(events[2].data["value"], false);
    // A trigger that is set but not yet used reads as true through GetBool.
    EXPECT_TRUE(a.GetBool("bite"));
    frames(1);
    EXPECT_FALSE(a.GetBool("bite"));  // consumed by the transition into Bite
}

TEST_F(PoseAnimatorTest, NamedOperationsReachTheParameters) {
    load(kHound);
    SceneObject& hound = *e().find("Hound");
    // A message carries one value, here the parameter's name. That is why setting a bool takes two
    // operations, SetBoolTrue and SetBoolFalse.
    EXPECT_TRUE(e().sendMessage(hound, "SetTrigger", Value(std::string("death"))));
    EXPECT_TRUE(e().sendMessage(hound, "SetBoolTrue", Value(std::string("openDoor"))));
    EXPECT_TRUE(animator().GetBool("openDoor"));
    // One frame starts the transition and its 0.1 s blend takes 6 more, so 10 frames end well
    // inside Death, which has no way out.
    frames(10);
    EXPECT_EQ(animator().currentState().name, "Death");
    EXPECT_TRUE(e().sendMessage(hound, "SetBoolFalse", Value(std::string("openDoor"))));
    EXPECT_FALSE(animator().GetBool("openDoor"));
}

TEST_F(PoseAnimatorTest, UnknownParametersWarnOncePerName) {
    load(kHound);
    PoseAnimator& a = animator();
    // The second call with the same unknown name has to stay silent, or a script that sets it each
    // frame would flood the log.
    a.SetFloat("Velocity", 1);
    a.SetFloat("Velocity", 2);
    // The name exists but belongs to a trigger, so this gives a different warning from that of an
    // unknown name.
    a.SetFloat("bite", 1);
    EXPECT_TRUE(logged(LogLevel::Warning, "Hound:PoseAnimator: animator has no parameter 'Velocity'")) << logText();
    EXPECT_TRUE(logged(LogLevel::Warning, "animator parameter 'bite' is not a float")) << logText();
    int lines = 0;
    // Adds 1 for each log line that mentions the name, so a repeated warning would make the count
    // 2.
    for (auto& l : e().log().lines()) lines += l.text.find("Velocity") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // Reading an unknown parameter gives 0 instead of failing.
    EXPECT_EQ(a.GetFloat("nothing"), 0.0f);
}

TEST_F(PoseAnimatorTest, OnlyAnEnabledAnimatorOnAnActiveObjectAdvances) {
    load(kHound);
    PoseAnimator& a = animator();
    // Set while the animator can still run, then held back. The trigger has to outlast both
    // pauses, since nothing sets it again before Bite is expected.
    a.SetTrigger("bite");
    a.setEnabled(false);
    frames(5);
    EXPECT_EQ(a.currentState().name, "Idle");
    // Enabled again before the object is switched off, so the second wait is down to the inactive
    // object alone.
    a.setEnabled(true);
    a.object().setActive(false);
    frames(5);
    EXPECT_EQ(a.currentState().name, "Idle");
    a.object().setActive(true);
    frames(1);
    EXPECT_EQ(a.currentState().name, "Bite");
    e().clock().setTimeScale(0);
    // At normal time scale 60 frames are 1 s, twice the length of Bite. The normalized time of 0
    // also shows that entering the state used up no time.
    frames(60);  // frozen: the exit time is never reached
    EXPECT_EQ(a.currentState().name, "Bite");
    EXPECT_FLOAT_EQ(a.currentState().normalizedTime, 0);
}

TEST_F(PoseAnimatorTest, SpeedScalesTheAnimator) {
    load(kHound);
    PoseAnimator& a = animator();
    a.speed = 2;
    a.SetTrigger("bite");
    frames(1);
    // At double speed a frame adds 2/60 s: after 14 frames Bite stands at 0.467 s, and the 15th
    // brings it to 0.5 s and its exit.
    frames(14);  // 0.25 s of game time is the whole 0.5 s Bite at double speed
    EXPECT_EQ(a.currentState().name, "Bite");
    frames(1);
    EXPECT_EQ(a.currentState().name, "Idle");
}

TEST_F(PoseAnimatorTest, BrokenControllerIsReportedAndLeftEmpty) {
    start();
    // A controller that cannot be built does not fail the scene: loading still returns true, and
    // the fault is told in the log.
    EXPECT_TRUE(e().loadSceneFromString(R"({"objects": [{"name": "Doll", "components": [{"type": "PoseAnimator",
        "controller": {"states": ["Breath"], "transitions": [{"from": "Breath", "to": "Laugh"}]}}]}]})"));
    EXPECT_TRUE(logged(LogLevel::Error, "animator controller: transition to unknown state \"Laugh\"")) << logText();
    EXPECT_EQ(animator("Doll").currentState().name, "");
    // Nothing is checked afterwards. The point is that an animator without states gets through its
    // frames.
    frames(2);
}

TEST_F(PoseAnimatorTest, ConditionForms) {
    // Covers a bare bool name, its negation with "!", a bool compared with a value and a float
    // comparison. Both layers read the same parameters, so one SetBool moves them together.
    load(R"({"objects": [{"name": "Garage", "components": [{"type": "PoseAnimator", "controller": {
        "parameters": {"openDoor": false, "t": "trigger", "f": 0.5},
        "layers": [{"name": "Base", "states": ["Shut", "Open"], "transitions": [
            {"from": "Shut", "to": "Open", "when": ["openDoor"]},
            {"from": "Open", "to": "Shut", "when": ["!openDoor"]}]},
          {"name": "Other", "states": ["A", "B"], "transitions": [
            {"from": "A", "to": "B", "when": [["openDoor", true], ["f", "<", 1]]}]}]}}]}]})");
    PoseAnimator& a = animator("Garage");
    a.SetBool("openDoor", !a.GetBool("openDoor"));
    frames(1);
    EXPECT_EQ(a.currentState().name, "Open");
    // The index picks the layer; without one, currentState() speaks of the first.
    EXPECT_EQ(a.currentState(1).name, "B");
    a.SetBool("openDoor", !a.GetBool("openDoor"));
    frames(1);
    EXPECT_EQ(a.currentState().name, "Shut");
}

// A system that switches an object on from its own update, as a volume hook delivered by the
// physics system may: the animation system is then installed while the engine walks its systems.
struct SwitchOnSystem : EngineSystem {
    Ref<SceneObject> target;
    void update(float) override {
        // The check on activeSelf makes this act once; later updates find the object on and do
        // nothing.
        if (target && !target->activeSelf()) target->setActive(true);
    }
};

TEST_F(PoseAnimatorTest, FirstAnimatorSwitchedOnFromASystemUpdate) {
    load(scene(R"({"name": "Off", "active": false, "components": [{"type": "PoseAnimator", "controller": {
        "states": ["A", "B"], "transitions": [{"from": "A", "to": "B"}]}}]})"));
    auto sys = std::make_unique<SwitchOnSystem>();
    // The object is still off here, so it is fetched with findForTool. The target is set before
    // the move into addSystem, which leaves sys empty.
    sys->target = e().findForTool("Off");
    e().addSystem(std::move(sys));
    // The transition has no condition, so one step of the animator is enough. Two frames leave
    // room for the new system to take its first step in the frame after it was installed.
    frames(2);
    EXPECT_EQ(e().find("Off")->getComponent<PoseAnimator>()->currentState().name, "B");
}

// ---------------------------------------------------------------- ClipPlayer

class ClipPlayerTest : public EngineTest {
protected:
    void SetUp() override { start(); }
    // Like animator() above, needs an object that exists and carries the component.
    ClipPlayer& player(const char* name) { return *e().find(name)->getComponent<ClipPlayer>(); }
};

TEST_F(ClipPlayerTest, DoorPlaysItsCurrentClipForItsLength) {
    load(R"({"objects": [{"name": "DoorRoot", "components": [{"type": "ClipPlayer"}]}]})");
    ClipPlayer& p = player("DoorRoot");
    AnimationClip open{"DoorOpen", 0.5f, WrapMode::Default, {}};
    // Makes the clip the current one, which Play() without a name then starts.
    p.setClip(open);
    EXPECT_TRUE(p.Play());
    EXPECT_FLOAT_EQ(p.clipLength("DoorOpen"), 0.5f);
    // 29/60 = 0.483 s is inside the 0.5 s clip, and one more frame ends it.
    frames(29);
    EXPECT_TRUE(p.IsPlaying("DoorOpen"));
    frames(1);  // 30 frames of 1/60 s
    EXPECT_FALSE(p.IsPlaying("DoorOpen"));
    EXPECT_FALSE(p.isPlaying());
}

// A clip's moves carry objects to their end poses while it plays, and their colliders with them.
TEST_F(ClipPlayerTest, MovesCarryObjectsToTheirEndPosesOverTheClipAndStopWhereTheClipStops) {
    // Paths in "object" start at the player's own object, so "Leaf/Bolt" is a grandchild of Gate.
    // Snap's move names no object and moves Gate itself.
    load(R"({"objects": [{"name": "Gate", "components": [{"type": "ClipPlayer", "clips": [
        {"name": "Open", "length": 1, "moves": [{"object": "Leaf", "rotation": [0, -90, 0]},
                                               {"object": "Leaf/Bolt", "position": [0, 2, 0]}]},
        {"name": "Close", "length": 1, "moves": [{"object": "Leaf", "rotation": [0, 0, 0]}]},
        {"name": "Snap", "length": 0, "moves": [{"position": [5, 0, 0]}]},
        {"name": "Lost", "length": 1, "moves": [{"object": "Nobody", "position": [1, 0, 0]}]}]}],
      "children": [{"name": "Leaf", "position": [1, 0, 0], "children": [{"name": "Bolt"}]}]}]})");
    ClipPlayer& p = player("Gate");
    SceneObject& leaf = *e().find("Gate/Leaf");
    SceneObject& bolt = *e().find("Gate/Leaf/Bolt");
    // Angles read back between 0 and 360 degrees, so a turn to -90 shows as 270, and half of it as
    // 315.
    auto yaw = [&] { return leaf.transform().localEulerAngles().y; };

    // A script's own copy of the clip (no moves) plays the player's clip of that name.
    p.setClip(AnimationClip{"Open", 1, WrapMode::Default, {}});
    ASSERT_TRUE(p.Play());
    frames(30);
    EXPECT_NEAR(yaw(), 360 - 45, 0.5) << "half way through the clip, half way round";
    EXPECT_NEAR(bolt.transform().localPosition().y, 1, 1e-3);
    EXPECT_NEAR(leaf.transform().localPosition().x, 1, 1e-6) << "a move without a position leaves it";
    // 61 frames in all, one more than the clip's 1 s, so that rounding in the summed frame times
    // cannot leave it unfinished.
    frames(31);
    EXPECT_FALSE(p.IsPlaying("Open"));
    EXPECT_NEAR(yaw(), 270, 1e-3) << "on the end pose as the clip ends";
    EXPECT_NEAR(bolt.transform().localPosition().y, 2, 1e-5);

    // Stopped half way, the leaf stays where it was; played again, it goes on from there.
    p.Play("Close");
    // Half of the way from 270 back to 0, by the short way round, is 315. Stop() then has to hold
    // it there through 30 more frames.
    frames(30);
    p.Stop();
    frames(30);
    EXPECT_NEAR(yaw(), 315, 0.5);
    p.Play("Close");
    frames(61);
    // Brings the angle into the range around zero, so that a hair under a full turn counts as
    // close to 0: 359.9995 + 180 wraps to 179.9995, and less 180 gives -0.0005.
    EXPECT_NEAR(std::fmod(yaw() + 180, 360) - 180, 0, 1e-3);

    p.Play("Snap");
    frames(1);
    EXPECT_NEAR(e().find("Gate")->transform().localPosition().x, 5, 1e-6) << "a clip of length 0 moves at once";
    // Checked before Lost is played: its missing target is no complaint at load, only when the
    // clip starts.
    EXPECT_TRUE(complaints().empty()) << logText();
    p.Play("Lost");
    EXPECT_TRUE(logged(LogLevel::Warning, "clip 'Lost' moves 'Nobody', which is no child of Gate")) << logText();
}

TEST_F(ClipPlayerTest, BadMovesAreRefusedWithTheClipNamed) {
    // The move names an object but no end pose. The clip is never played, so the error comes from
    // loading.
    load(R"({"objects": [{"name": "Gate", "components": [{"type": "ClipPlayer", "clips": [
        {"name": "Open", "length": 1, "moves": [{"object": "Leaf"}]}]}]}]})");
    EXPECT_TRUE(logged(LogLevel::Error, "clip 'Open': a move needs a \"position\" or a \"rotation\"")) << logText();
}

TEST_F(ClipPlayerTest, SceneClipsLayersAndWrapModes) {
    load(R"({"objects": [{"name": "Window", "components": [{"type": "ClipPlayer", "wrapMode": "loop",
        "clips": [{"name": "WindowOpen", "length": 1, "wrapMode": "once"}, {"name": "WindowClose", "length": 1, "wrapMode": "once"},
                  {"name": "Sway", "length": 2}]}]}]})");
    ClipPlayer& p = player("Window");
    // On a layer of its own, Sway is not stopped when clips of the other layer start.
    p.mixer().setLayer("Sway", 1);
    // Sway has no wrap mode in the scene, so it follows the player's, also when that changes
    // later. The window clips carry their own.
    EXPECT_EQ(p.mixer().effectiveWrapMode("Sway"), WrapMode::Loop);
    p.setWrapMode(WrapMode::Once);
    EXPECT_EQ(p.mixer().effectiveWrapMode("Sway"), WrapMode::Once);
    p.setWrapMode(WrapMode::Loop);
    EXPECT_EQ(p.mixer().effectiveWrapMode("Sway"), WrapMode::Loop);
    p.Play("Sway");
    p.Play("WindowOpen");
    // WindowOpen is half way through its 1 s here, so when it is found stopped below, WindowClose
    // has replaced it and it has not simply run out.
    frames(30);
    EXPECT_TRUE(e().sendMessage(*e().find("Window"), "PlayClip", Value(std::string("WindowClose"))));
    EXPECT_FALSE(p.IsPlaying("WindowOpen"));
    EXPECT_TRUE(p.IsPlaying("WindowClose"));
    EXPECT_TRUE(p.IsPlaying("Sway"));
    // WindowClose has now had its full 1 s. Sway, at 1.5 s of its 2 s, plays on beside it.
    frames(60);
    EXPECT_FALSE(p.IsPlaying("WindowClose"));
    EXPECT_TRUE(p.IsPlaying("Sway"));
    EXPECT_FALSE(p.Play("Nope"));
    EXPECT_TRUE(logged(LogLevel::Warning, "Window:ClipPlayer: no animation clip named 'Nope'")) << logText();
}

TEST_F(ClipPlayerTest, PlaysAutomaticallyWhenAskedAndPausesWhenOff) {
    load(R"({"objects": [{"name": "Fan", "components": [{"type": "ClipPlayer", "playAutomatically": true,
        "clip": {"name": "Spin", "length": 1, "wrapMode": "loop"}}]},
        {"name": "Still", "components": [{"type": "ClipPlayer", "clip": "Spin"}]}]})");
    ClipPlayer& fan = player("Fan");
    // No frame has run yet: the clip is started by loading the scene.
    EXPECT_TRUE(fan.IsPlaying("Spin"));
    EXPECT_FALSE(player("Still").isPlaying());
    frames(15);
    // 15 frames of 1/60 s are 0.25 s. The time is kept to compare with after the pause.
    float t = *fan.mixer().time("Spin");
    EXPECT_NEAR(t, 0.25f, 1e-4f);
    fan.object().setActive(false);
    frames(15);
    // Switching the object on again must not start the clip afresh, although the player has
    // playAutomatically set.
    fan.object().setActive(true);
    EXPECT_NEAR(*fan.mixer().time("Spin"), t, 1e-6f);  // kept its place while off
}

TEST_F(ClipPlayerTest, CopiesGetTheirOwnClips) {
    load(R"({"objects": [], "templates": [{"name": "Spider", "components": [{"type": "ClipPlayer",
        "clips": [{"name": "Walk", "length": 1, "wrapMode": "loop"}, "Descent"]}]}]})");
    SceneObject& a = e().instantiate(*e().findTemplate("Spider"));
    SceneObject& b = e().instantiate(*e().findTemplate("Spider"));
    a.getComponent<ClipPlayer>()->Play("Walk");
    // Were the clips' playing state shared between the copies, this would show up in the first
    // copy as well, or stop its Walk.
    b.getComponent<ClipPlayer>()->Play("Descent");
    frames(1);
    EXPECT_TRUE(a.getComponent<ClipPlayer>()->IsPlaying("Walk"));
    EXPECT_FALSE(a.getComponent<ClipPlayer>()->IsPlaying("Descent"));
    EXPECT_TRUE(b.getComponent<ClipPlayer>()->IsPlaying("Descent"));
}

}  // namespace
