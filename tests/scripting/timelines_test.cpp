// The cut-scene timelines: each one's switches, in order, at the times of its table; how a
// timeline ends early; the delayed single actions and the self-removing effect.
#include "scripting_fixture.h"

#include <gloam/particle_emitter.h>

using namespace gloam;
using gloam::testing::ScriptingTest;
using gloam::testing::Switch;

namespace {

// SaundStart and CameraRolik begin active because the hand-over switches them off; the other
// targets begin inactive, so the first switch each one shows is "on". The field values are object
// names, and each has to match an object in the same list.
const char* kIntro = R"({"objects": [
    {"name": "Intro", "components": [{"type": "IntroLevel",
        "Dialog1": "Dialog1", "Dialog2": "Dialog2", "Dialog3": "Dialog3", "Dialog4": "Dialog4", "Dialog5": "Dialog5",
        "SaundHorror": "SaundHorror", "SaundStart": "SaundStart", "StartQest": "StartQest",
        "CameraOVLY": "CameraOVLY", "PlayerOVLY": "PlayerOVLY", "CameraRolik": "CameraRolik"}]},
    {"name": "Dialog1", "active": false}, {"name": "Dialog2", "active": false}, {"name": "Dialog3", "active": false},
    {"name": "Dialog4", "active": false}, {"name": "Dialog5", "active": false},
    {"name": "SaundHorror", "active": false}, {"name": "SaundStart"}, {"name": "StartQest", "active": false},
    {"name": "CameraOVLY", "active": false}, {"name": "PlayerOVLY", "active": false}, {"name": "CameraRolik"}]})";

// The effect begins disabled and the three Kaveth objects inactive, so the opening steps at time 0
// are real changes and leave events in the trace.
const char* kApparition = R"({"objects": [
    {"name": "Apparition", "components": [{"type": "StartTarget1",
        "Kaveth1": "Kaveth1", "Kaveth2": "Kaveth2", "Kaveth3": "Kaveth3", "PlayerCamera": "PlayerCamera"}]},
    {"name": "PlayerCamera", "components": [{"type": "Camera"}, {"type": "VhsTrackingEffect", "enabled": false}]},
    {"name": "Kaveth1", "active": false}, {"name": "Kaveth2", "active": false}, {"name": "Kaveth3", "active": false}]})";

// One row of the table test. The name becomes part of the test's name, so it must be unique and
// made of letters and digits. runFor should reach past the last expected switch, so that a surplus
// switch after it is caught too: IntroLevel's last is at 44 and it runs for 50.
struct TimelineCase {
    const char* name;
    std::string scene;
    double runFor;  // seconds after the timeline's start
    std::vector<Switch> expected;
};

// GoogleTest finds this through the argument's type and prints the short name where it would
// otherwise dump the struct's bytes.
void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

// ScriptingTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Timelines : public ScriptingTest, public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(Timelines, SwitchInTheOrderAndAtTheTimesOfTheirTable) {
    const TimelineCase& c = GetParam();
    loadScene(c.scene);
    // The extra frame is the one in which FirstTick runs. Adding 0.5 rounds to the nearest frame
    // instead of cutting off: 50 s gives 1 + 3000 frames.
    frames(1 + int(c.runFor * 60 + 0.5));
    // The whole lists are compared, so a missing, surplus or reordered switch fails, even among
    // switches of one frame. Comparing the doubles exactly works because switches() rounds to
    // multiples of 1/600: 2.7 s comes back as 1620/600, the same double as the literal 2.7.
    EXPECT_EQ(switches(), c.expected) << logText();
    EXPECT_FALSE(logText().find("error") != std::string::npos) << logText();
}

// Builds a scene whose first object, "Timer", carries the script. Both fields and more are pasted
// in as raw JSON after a comma, so neither may be empty: a trailing comma does not parse.
std::string objects(const std::string& script, const std::string& fields, const std::string& more) {
    return R"({"objects": [{"name": "Timer", "components": [{"type": ")" + script + "\", " + fields + "}]}, " + more + "]}";
}

// In the Sparks05 rows Vrema is the wait before OBJFalse goes off and Vrema1 the wait before
// OBJTrue comes on; the three rows take each order and the tie, where "on" comes first. The lambda
// at the end names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Scripting, Timelines,
    ::testing::Values(
        TimelineCase{"IntroLevel", kIntro, 50,
                     {{"active", "Dialog1", true, 2},
                      {"active", "Dialog1", false, 7},
                      {"active", "Dialog2", true, 10},
                      {"active", "Dialog2", false, 20},
                      {"active", "Dialog3", true, 23},
                      {"active", "Dialog3", false, 28},
                      {"active", "Dialog4", true, 30},
                      {"active", "Dialog4", false, 35},
                      // the hand-over, in one frame and in this order
                      {"active", "Dialog5", true, 37},
                      {"active", "SaundStart", false, 37},
                      {"active", "CameraRolik", false, 37},
                      {"active", "CameraOVLY", true, 37},
                      {"active", "PlayerOVLY", true, 37},
                      {"active", "SaundHorror", true, 37},
                      {"active", "StartQest", true, 37},
                      {"active", "Dialog5", false, 44}}},
        TimelineCase{"StartTarget1", kApparition, 10,
                     {{"effect", "VhsTrackingEffect", true, 0},
                      {"active", "Kaveth1", true, 0},
                      {"active", "Kaveth1", false, 2},
                      {"active", "Kaveth2", true, 2},
                      {"active", "Kaveth2", false, 2.7},
                      {"active", "Kaveth1", true, 2.7},
                      {"active", "Kaveth3", true, 4.7},
                      {"active", "Kaveth1", false, 4.7},
                      // Kaveth2 is already off at 4.7: nothing to switch
                      {"active", "Kaveth3", false, 5.2},
                      {"active", "Kaveth2", true, 5.2},
                      {"active", "Kaveth2", false, 6.2},
                      {"effect", "VhsTrackingEffect", false, 6.2}}},
        TimelineCase{"TimerOBJTarget",
                     objects("TimerOBJTarget", R"("OBJ1": "A", "OBJ2": "B")",
                             R"({"name": "A", "active": false}, {"name": "B", "active": false})"),
                     5, {{"active", "A", true, 0}, {"active", "B", true, 2}}},
        TimelineCase{"Sparks03",
                     R"({"objects": [{"name": "Sparks", "components": [{"type": "ParticleEmitter"},
                         {"type": "Sparks03", "Vrema": 1.5}]}]})",
                     5, {{"particles", "Sparks", false, 1.5}}},
        TimelineCase{"Sparks04",
                     objects("Sparks04", R"("Vrema": 3, "OBJ": "A")", R"({"name": "A", "active": false})"), 5,
                     {{"active", "A", true, 3}}},
        TimelineCase{"Sparks04NoDelay",
                     objects("Sparks04", R"("OBJ": "A")", R"({"name": "A", "active": false})"), 1,
                     {{"active", "A", true, 1.0 / 60}}},  // a wait of 0 s ends in the next frame
        TimelineCase{"Sparks05OnBeforeOff",
                     objects("Sparks05", R"("Vrema": 2, "Vrema1": 0.5, "OBJTrue": "On", "OBJFalse": "Off")",
                             R"({"name": "On", "active": false}, {"name": "Off"})"),
                     5, {{"active", "On", true, 0.5}, {"active", "Off", false, 2}}},
        TimelineCase{"Sparks05OffBeforeOn",
                     objects("Sparks05", R"("Vrema": 0.5, "Vrema1": 2, "OBJTrue": "On", "OBJFalse": "Off")",
                             R"({"name": "On", "active": false}, {"name": "Off"})"),
                     5, {{"active", "Off", false, 0.5}, {"active", "On", true, 2}}},
        TimelineCase{"Sparks05EqualDelaysOnFirst",
                     objects("Sparks05", R"("Vrema": 1, "Vrema1": 1, "OBJTrue": "On", "OBJFalse": "Off")",
                             R"({"name": "On", "active": false}, {"name": "Off"})"),
                     5, {{"active", "On", true, 1}, {"active", "Off", false, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the state just before the hand-over and just after it, which the table test does not look
// at directly.
TEST_F(ScriptingTest, IntroLeavesOverlayCamerasQuestAndSoundsAloneUntilTheHandOver) {
    loadScene(kIntro);
    // A step at table time T shows in frame 1 + 60 * T, so the hand-over at 37 s falls in frame
    // 2221. This stops at 2220, and the single frame below crosses the boundary.
    frames(1 + 37 * 60 - 1);  // the frame before the hand-over
    for (const char* name : {"SaundStart", "CameraRolik"}) EXPECT_TRUE(object(name).activeSelf()) << name;
    for (const char* name : {"SaundHorror", "StartQest", "CameraOVLY", "PlayerOVLY"})
        EXPECT_FALSE(object(name).activeSelf()) << name;
    frames(1);
    EXPECT_FALSE(object("CameraRolik").activeSelf());
    EXPECT_TRUE(object("PlayerOVLY").activeSelf());
}

TEST_F(ScriptingTest, ATimelineCutShortByDeactivationDoesNotRestartWhenReactivated) {
    loadScene(kApparition);
    // Frame 61 is exactly 1 s after the start, before the next step of the table at 2 s.
    frames(1 + 60);  // one second in: Kaveth1 shown, the distortion on
    object("Apparition").setActive(false);
    // Ten seconds outlast the whole table, which ends at 6.2 s. The same wait after reactivation
    // leaves room for a restarted or resumed timeline to show itself.
    frames(10 * 60);
    object("Apparition").setActive(true);
    frames(10 * 60);
    // What was switched on stays on; nothing more happens.
    const std::vector<Switch> expected{{"effect", "VhsTrackingEffect", true, 0},
                                       {"active", "Kaveth1", true, 0},
                                       {"active", "Apparition", false, 1},
                                       {"active", "Apparition", true, 11}};
    // The test's own setActive calls are traced as well, hence the two Apparition entries: off at
    // 1 s and on 600 frames later, at 11 s.
    EXPECT_EQ(switches(), expected);
    EXPECT_TRUE(object("Kaveth1").activeSelf());
}

TEST_F(ScriptingTest, ATimelineWhoseObjectIsSwitchedOnLaterStartsThen) {
    loadScene(objects("TimerOBJTarget", R"("OBJ1": "A", "OBJ2": "B")",
                      R"({"name": "A", "active": false}, {"name": "B", "active": false})"));
    // Timer is loaded active but switched off before any frame has run, so its FirstTick is still
    // to come when it is switched on again.
    object("Timer").setActive(false);
    frames(120);
    object("Timer").setActive(true);  // as a trigger script would
    frames(1);
    // Read straight after the frame in which the timeline starts, so it equals the time stamped on
    // A's event.
    const double started = e().clock().time();
    frames(2 * 60);
    auto on = trace.ofType("active");
    // An ASSERT, since the lines below index up to on[3] and must not run on a shorter list.
    ASSERT_EQ(on.size(), 4u);  // Timer off, Timer on, A, B
    EXPECT_EQ(on[2].data["object"], "A");
    EXPECT_NEAR(on[2].t, started, 1e-6);
    // The tolerance is far below one frame (about 0.0167 s), so B coming a frame early or late
    // fails.
    EXPECT_NEAR(on[3].t - started, 2.0, 1e-4);
}

TEST_F(ScriptingTest, TimelinesStandStillWhileTheGameIsPaused) {
    loadScene(objects("Sparks04", R"("Vrema": 1, "OBJ": "A")", R"({"name": "A", "active": false})"));
    // The first frame starts the timeline, so 29 of the 60 frames of its 1 s wait have passed when
    // the pause begins.
    frames(30);
    e().clock().setTimeScale(0);
    frames(600);
    EXPECT_FALSE(object("A").activeSelf());
    e().clock().setTimeScale(1);
    // 29 + 31 = 60 frames of running time: the wait ends in the last of these, and time counted
    // during the pause would not have been needed.
    frames(31);
    EXPECT_TRUE(object("A").activeSelf());
}

TEST_F(ScriptingTest, StoppedSparksLetTheirParticlesLiveOnTheObjectStays) {
    loadScene(R"({"objects": [{"name": "Sparks", "components": [{"type": "ParticleEmitter"}, {"type": "Sparks03", "Vrema": 0.5}]}]})");
    // One frame to start and 30 for the 0.5 s wait, so the emitter is stopped in the last frame
    // run.
    frames(1 + 30);
    Ref<ParticleEmitter> emitter = object("Sparks").getComponent<ParticleEmitter>();
    ASSERT_TRUE(emitter);
    EXPECT_FALSE(emitter->emitting);
    EXPECT_TRUE(object("Sparks").activeSelf());
}

TEST_F(ScriptingTest, SparksWithoutAnEmitterReportTheirObject) {
    loadScene(R"({"objects": [{"name": "Sparks", "components": [{"type": "Sparks03", "Vrema": 0.5}]}]})");
    // Runs to the end of the wait, so a report made only once the emitter is needed is caught as
    // well.
    frames(1 + 30);
    EXPECT_TRUE(logged(LogLevel::Error, "Sparks")) << logText();
}

// Counts the physics steps; placed before the script it measures, so its count is current when
// that script's step runs.
class StepCounter : public ScriptComponent {
public:
    int steps = 0;
    void PhysicsTick() { ++steps; }
};

TEST_F(ScriptingTest, SparksLifetimeRemovesTheObjectOnThe256thStep) {
    // In slow motion the steps come further apart in real time, but each is still 0.02 s of
    // game time: the lifetime is the same 256 steps and 5.12 s of game time.
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        registry.add<StepCounter>("StepCounter");
        // The recorder is shared by both passes; without clearing it, the first pass's "destroyed"
        // event would break the second's count of one.
        trace.events.clear();
        loadScene(R"({"objects": [{"name": "Counter", "components": [{"type": "StepCounter"}]},
            {"name": "Sparks", "components": [{"type": "Sparks01"}]}]})");
        // Has to follow loadScene, which makes a new engine, and with it a new clock, on each
        // pass.
        e().clock().setTimeScale(scale);
        // The reference tests false once the object is destroyed, which ends the loop below. The
        // limit of 600 steps ends it when the object is never removed.
        Ref<SceneObject> sparks = object("Sparks");
        Ref<StepCounter> counter = object("Counter").getComponent<StepCounter>();
        while (sparks && counter->steps < 600) frames(1);
        EXPECT_FALSE(sparks);
        // A frame covers at most 1/60 s of game time, less than one 0.02 s step, so it holds at
        // most one step and the count read after the loop is still that of the removal.
        EXPECT_EQ(counter->steps, 256);
        auto gone = trace.ofType("destroyed");
        ASSERT_EQ(gone.size(), 1u);
        EXPECT_EQ(gone[0].data["object"], "Sparks");
        // 256 * 0.02 = 5.12; the tolerance is just over one step.
        EXPECT_NEAR(gone[0].t, 5.12, 0.021);
    }
}

}  // namespace
