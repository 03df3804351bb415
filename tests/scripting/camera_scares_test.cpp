// The camera scares: the ghost girl's distortion switched by messages, and the vision with its
// blackouts through the shared fader.
#include "scripting_fixture.h"

#include <gloam/camera_effects.h>
#include <gloam/input.h>
#include <gloam/sound.h>

using namespace gloam;
using gloam::testing::ScriptingTest;
using gloam::testing::Switch;

namespace {

// Both scares are played frame by frame at 1/60 s, and what they switch is compared with exact
// times. The KavethScare tests send operation messages to a scene object and watch the camera
// distortion and the level sound. The Vision tests switch an inactive object on and follow its
// steps from the recorded trace, along with the fader's static state, which other scripts can
// change too. Frame counts matter throughout: many checks sit on the last frame before a switch
// and on the frame that makes it.
const char* kKaveth = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "Scare", "components": [{"type": "KavethEffectCamera", "PlayerCamera": "PlayerCamera",
        "SaundLevel": "Music:SoundEmitter"}]},
    {"name": "Music", "components": [{"type": "SoundEmitter", "clip": {"name": "level", "length": 100}, "loop": true,
        "playOnAwake": true}]},
    {"name": "PlayerCamera", "components": [{"type": "Camera"}, {"type": "VhsTrackingEffect", "enabled": false}]}]})";

class KavethScare : public ScriptingTest {
protected:
    // Loads the full scene and runs one frame before any message is sent. Tests that need a scene
    // with something left out load their own over it and run that frame again.
    void SetUp() override {
        ScriptingTest::SetUp();
        loadScene(kKaveth);
        frames(1);
    }
    // Sends the message as scene data would, in the next frame's input phase; returns that frame's
    // time from the timeline's t0.
    double send(const char* operation) {
        e().input().send(object("Scare"), operation, Value());
        frames(1);
        // Rounded to 1/600 s, a tenth of a frame, so that small floating-point errors in the clock
        // vanish and times can be compared for equality.
        return std::round((e().clock().time() - t0()) * 600) / 600;
    }
    bool distorted() { return object("PlayerCamera").getComponent<VhsTrackingEffect>()->enabled(); }
    // Keeps the order of the switches but drops those of other types, so that expected lists need
    // to name the distortion only.
    std::vector<Switch> effects() {
        std::vector<Switch> out;
        for (auto& s : switches())
            if (s.type == "effect") out.push_back(s);
        return out;
    }
    bool musicPlaying() { return object("Music").getComponent<SoundEmitter>()->isPlaying(); }
};

TEST_F(KavethScare, AtackThenStopAtOnceLeavesTheDistortionOnForTwoSeconds) {
    const double atack = send("KavethAtack");
    const double stop = send("KavethStop");
    // The stop's own frame ran inside send(), so its two seconds end 120 frames later: still on
    // after 119, off after one more.
    frames(2 * 60 - 1);
    EXPECT_TRUE(distorted());
    frames(1);
    EXPECT_FALSE(distorted());
    const std::vector<Switch> expected{{"effect", "VhsTrackingEffect", true, atack},
                                       {"effect", "VhsTrackingEffect", false, stop + 2}};
    EXPECT_EQ(effects(), expected);
}

TEST_F(KavethScare, AStopStartedBeforeAnAtackEndsItWhenItsOwnTwoSecondsAreUp) {
    const double stop = send("KavethStop");
    frames(60);
    send("KavethAtack");
    // Counted from the stop: 60 frames, 1 for sending the atack and 58 here make 119, one short of
    // its two seconds.
    frames(58);
    EXPECT_TRUE(distorted());
    frames(1);  // two seconds after the stop
    EXPECT_FALSE(distorted());
    // The later atack neither cancels nor postpones the waiting stop, so the off switch carries
    // the stop's time.
    EXPECT_EQ(switches().back(), (Switch{"effect", "VhsTrackingEffect", false, stop + 2}));
}

TEST_F(KavethScare, WreStopsTheLevelSoundOnlyAtItsEndTogetherWithTheDistortion) {
    send("KavethWre");
    EXPECT_TRUE(distorted());
    // Five seconds are 300 frames. Sound and distortion are both checked at 299 and at 300, to
    // show that they end in the same frame.
    frames(5 * 60 - 1);
    EXPECT_TRUE(musicPlaying());
    EXPECT_TRUE(distorted());
    frames(1);
    EXPECT_FALSE(musicPlaying());
    EXPECT_FALSE(distorted());
}

TEST_F(KavethScare, OverlappingWresEachSwitchTheDistortionOffAtTheirOwnEnd) {
    const double first = send("KavethWre");
    frames(60);
    const double second = send("KavethWre");
    // The second wre began 61 frames after the first, so its 300 frames end exactly here and both
    // ends have passed.
    frames(5 * 60);
    std::vector<Switch> offs;
    for (auto& s : switches())
        if (s.type == "effect" && !s.on) offs.push_back(s);
    ASSERT_EQ(offs.size(), 1u);  // the second end finds the effect off already: no switch to see
    EXPECT_DOUBLE_EQ(offs[0].t, first + 5);
    (void)second;
    EXPECT_FALSE(distorted());
}

TEST_F(KavethScare, ACameraWithoutTheDistortionIsReportedAndTheSoundStillStops) {
    loadScene(R"({"objects": [
        {"name": "Scare", "components": [{"type": "KavethEffectCamera", "PlayerCamera": "Bare", "SaundLevel": "Music:SoundEmitter"}]},
        {"name": "Music", "components": [{"type": "SoundEmitter", "clip": "level", "loop": true, "playOnAwake": true}]},
        {"name": "Bare", "components": [{"type": "Camera"}]}]})");
    frames(1);
    send("KavethWre");
    // The missing effect is only a warning: the wre runs its full five seconds and still reaches
    // the step that stops the sound.
    frames(5 * 60);
    EXPECT_TRUE(logged(LogLevel::Warning, "Scare:KavethEffectCamera: 'Bare' has no VhsTrackingEffect")) << logText();
    EXPECT_FALSE(musicPlaying());
}

TEST_F(KavethScare, WithoutItsSoundTheDistortionStillEnds) {
    loadScene(R"({"objects": [
        {"name": "Scare", "components": [{"type": "KavethEffectCamera", "PlayerCamera": "PlayerCamera"}]},
        {"name": "PlayerCamera", "components": [{"type": "Camera"}, {"type": "VhsTrackingEffect", "enabled": false}]}]})");
    frames(1);
    send("KavethWre");
    EXPECT_TRUE(distorted());
    // The opposite gap: without a sound to stop, the end must still switch the distortion off.
    frames(5 * 60);
    EXPECT_FALSE(distorted());
    EXPECT_TRUE(logged(LogLevel::Warning, "Scare:KavethEffectCamera: 'SaundLevel' is not set")) << logText();
}

// Vision starts inactive so that each test chooses when it begins. The figures and sounds start
// inactive too, so switching them on shows up as an event in the trace.
const char* kVision = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "PlayerCamera", "components": [{"type": "Camera"}, {"type": "FilmNoiseEffect", "enabled": false}]},
    {"name": "Vision", "active": false, "components": [{"type": "EffectCamera1", "PlayerCamera": "PlayerCamera",
        "Jena": "Jena", "Ubica": "Ubica", "Zvuk": "Zvuk", "Zvuk2": "Zvuk2"}]},
    {"name": "Jena", "active": false}, {"name": "Ubica", "active": false},
    {"name": "Zvuk", "active": false}, {"name": "Zvuk2", "active": false}]})";

class Vision : public ScriptingTest {
protected:
    void SetUp() override {
        ScriptingTest::SetUp();
        loadScene(kVision);
        frames(150);  // the fader has cleared the screen (it starts opaque, fading in)
        // Drops what loading and the first fade recorded, so the trace begins with the vision.
        trace.events.clear();
        object("Vision").setActive(true);
        frames(1);  // FirstTick
        // Read after the first tick, so steps done in that tick count as time 0.
        start_ = e().clock().time();
    }
    double since() { return e().clock().time() - start_; }
    double start_ = 0;
};

TEST_F(Vision, PlaysItsStepsInTheirOrderOverTwelveSeconds) {
    frames(13 * 60);
    std::vector<Switch> seen;
    for (auto& ev : trace.events) {
        const double t = std::round((ev.t - start_) * 600) / 600;
        // Vision's own activation was recorded after the trace was cleared; it is the test's
        // doing, not a step, and is left out.
        if (ev.type == "active" && ev.data["object"] != "Vision") seen.push_back({"active", ev.data["object"], ev.data["active"], t});
        if (ev.type == "effect") seen.push_back({"effect", ev.data["effect"], ev.data["enabled"], t});
    }
    // Order within one instant counts as well: at 11 s the film noise goes before the figures, and
    // at 12 s the second sound starts before the first one stops.
    const std::vector<Switch> expected{
        {"active", "Zvuk", true, 0},        {"active", "Jena", true, 1},   {"active", "Ubica", true, 1},
        {"effect", "FilmNoiseEffect", true, 2}, {"effect", "FilmNoiseEffect", false, 11},
        {"active", "Jena", false, 11},      {"active", "Ubica", false, 11}, {"active", "Zvuk2", true, 12},
        {"active", "Zvuk", false, 12}};
    EXPECT_EQ(seen, expected);
}

TEST_F(Vision, FiguresComeAndGoBehindCompleteBlackoutsAndThePictureIsBackASecondAfterTheEnd) {
    // Direction 1 darkens the screen and -1 clears it; alpha 1 is fully black. The vision has
    // already begun its first blackout in its first tick.
    EXPECT_EQ(FadeInOut::fadeDir, 1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
    frames(59);
    EXPECT_FALSE(object("Jena").activeSelf());
    frames(1);  // 1 s: the first blackout has just completed as the figures appear
    EXPECT_TRUE(object("Jena").activeSelf());
    EXPECT_FLOAT_EQ(FadeInOut::alpha, 1.0f);
    frames(60);  // 2 s: fading back in under film noise
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    frames(60);
    EXPECT_FLOAT_EQ(FadeInOut::alpha, 0.0f);  // the vision is in plain view
    // The frames so far add up to 180, so 480 more make 660, or 11 s.
    frames(8 * 60);  // 11 s: the second blackout complete, the figures go
    EXPECT_FALSE(object("Jena").activeSelf());
    EXPECT_FLOAT_EQ(FadeInOut::alpha, 1.0f);
    frames(60);  // 12 s: the end, the sound changed, fading back in
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    EXPECT_TRUE(object("Zvuk2").activeSelf());
    EXPECT_FALSE(object("Zvuk").activeSelf());
    // The screen has only just begun to clear, so the change of sound happens while it is still
    // almost black.
    EXPECT_GT(FadeInOut::alpha, 0.9f);
    frames(60);
    EXPECT_FLOAT_EQ(FadeInOut::alpha, 0.0f);
    EXPECT_NEAR(since(), 13.0, 1e-6);
}

TEST_F(Vision, AnotherScriptSettingTheFaderDuringTheVisionChangesItsBlackouts) {
    frames(30);
    FadeInOut::set(-1, 0.5f);  // e.g. a level script clearing the screen halfway into the blackout
    // The vision does not set the fader again before the figures appear, so the outside call
    // stands and the screen is clear by then.
    frames(30);
    EXPECT_TRUE(object("Jena").activeSelf());
    EXPECT_LT(FadeInOut::alpha, 0.1f);  // the figures appear in plain sight
}

TEST_F(Vision, PlaysOnceEvenWhenSwitchedOnAgain) {
    frames(13 * 60);
    object("Vision").setActive(false);
    object("Vision").setActive(true);
    frames(13 * 60);
    int zvuk2 = 0;
    // Adds 1 for each time Zvuk2 was switched on. The trace covers both activations, so a replay
    // would make the count 2.
    for (auto& ev : trace.ofType("active")) zvuk2 += ev.data["object"] == "Zvuk2" && ev.data["active"] == true;
    EXPECT_EQ(zvuk2, 1);
    EXPECT_FALSE(object("Jena").activeSelf());
}

// A vision missing a figure or a sound still comes back from its blackouts on time.
TEST_F(Vision, APartLeftOutIsReportedAndTheVisionStillEndsInTheLight) {
    // Vision is active from the load here, so it starts by itself, without the wait for a clear
    // screen that SetUp() makes.
    loadScene(R"({"objects": [
        {"name": "Fader", "components": [{"type": "FadeInOut"}]},
        {"name": "PlayerCamera", "components": [{"type": "Camera"}, {"type": "FilmNoiseEffect", "enabled": false}]},
        {"name": "Vision", "components": [{"type": "EffectCamera1", "PlayerCamera": "PlayerCamera", "Ubica": "Ubica"}]},
        {"name": "Ubica", "active": false}]})");
    // One second more than the 13 s after which the complete vision has its picture back.
    frames(14 * 60);
    for (const char* field : {"'Jena'", "'Zvuk'", "'Zvuk2'"})
        EXPECT_TRUE(logged(LogLevel::Warning, std::string("Vision:EffectCamera1: ") + field + " is not set; the vision plays without it"))
            << field << "\n" << logText();
    EXPECT_FALSE(logged(LogLevel::Error, "")) << logText();
    // The parts that are present must still be put back: the remaining figure gone, the film noise
    // off and the screen clear.
    EXPECT_FALSE(object("Ubica").activeSelf());
    EXPECT_FALSE(object("PlayerCamera").getComponent<FilmNoiseEffect>()->enabled());
    EXPECT_FLOAT_EQ(FadeInOut::alpha, 0.0f);
}

}  // namespace
