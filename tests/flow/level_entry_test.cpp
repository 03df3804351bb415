// From the main menu into the level: new game, the "LoadGame" screen, the intro, continue.
#include "flow_fixture.h"

#include "GameSettings.h"

#include <gloam/collider.h>
#include <gloam/sound.h>

using namespace gloam;
using gloam::testing::FlowTest;
using gloam::testing::TraceRecorder;

namespace {

// One frame at the fixture's 60 frames a second. Scripts get their FirstTick in frame 1, at t =
// 1/60, so the tests subtract one frame to turn an event's time into time since the script began.
constexpr double kFrame = 1.0 / 60;

const char* kMenu = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "Audio", "components": [{"type": "SoundEmitter"}]},
    {"name": "StartGame", "components": [{"type": "Collider"},
        {"type": "StartGame", "touchSound": {"name": "click", "length": 0.3}, "Sound": "Audio"}]},
    {"name": "Continue", "components": [{"type": "Continue", "ContinueON": "ContinueON", "ContinueOFF": "ContinueOFF"}],
     "children": [{"name": "ContinueON", "components": [{"type": "Collider"}, {"type": "ContinueLevel"}]},
                  {"name": "ContinueOFF"}]}]})";

// LoadLevel sits under BattnLogo, which starts inactive, so the tests that tap it first wait six
// seconds, past the five-second mark where LoadInstr switches BattnLogo on.
const char* kLoadGame = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "LoadInstr", "components": [{"type": "LoadInstr", "BattnLogo": "BattnLogo", "BattnCey": "BattnCey"}]},
    {"name": "BattnLogo", "active": false,
     "children": [{"name": "LoadLevel", "components": [{"type": "Collider"}, {"type": "LoadLevel", "DoorO": "LoadLevel"}]}]},
    {"name": "BattnCey", "active": false}]})";

// The five slides start inactive, so a slide's first "active" event in the trace is the moment
// IntroS shows it.
const char* kIntro = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "IntroS", "components": [{"type": "IntroS", "Z1": "Z1", "Z2": "Z2", "Z3": "Z3", "Z4": "Z4", "Z5": "Z5"}]},
    {"name": "Z1", "active": false}, {"name": "Z2", "active": false}, {"name": "Z3", "active": false},
    {"name": "Z4", "active": false}, {"name": "Z5", "active": false}]})";

class LevelEntry : public FlowTest {
protected:
    // Boots the whole build list at the given scene. The list holds each scene these scripts ask
    // for by name, so a load fails only in the test that boots a shorter list of its own.
    void bootAt(const std::string& scene) {
        boot({{"Boot", emptyScene()},
              {"MainMenu", kMenu},
              {"LoadGame", kLoadGame},
              {"IntroS", kIntro},
              {"Level1d", emptyScene()},
              {"Continue", emptyScene()}},
             scene);
    }
    // Adds one for each matching load in the trace. This reveals a repeated load of the same
    // scene, which sceneName() alone would not show.
    int scenesLoaded(const std::string& name) const {
        int n = 0;
        for (auto& ev : trace.ofType("scene")) n += ev.data["name"] == name;
        return n;
    }
    // Game time at which the object was switched on, or -1.
    double switchedOnAt(const std::string& name) const {
        for (auto& ev : trace.ofType("active"))
            if (ev.data["object"] == name && ev.data["active"] == true) return ev.t;
        // With -1 an object that was never switched on lands far from every time in the timetable
        // (1 to 42 s), so the comparison fails.
        return -1;
    }
};

TEST_F(LevelEntry, NewGameClicksAndLoadsLoadGameAtOnceWithoutAFade) {
    bootAt("MainMenu");
    frames(2);
    // Set after the menu fader's FirstTick, which would otherwise overwrite the direction. The
    // rate 0.3 differs from the 0.5 that the fading scripts set, so a fade started by StartGame
    // would show in either value.
    FadeInOut::set(-1, 0.3f);
    tap("StartGame");
    frames(1);
    auto sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].data, nlohmann::json({{"object", "Audio"}, {"clip", "click"}, {"volume", 1.0}}));
    EXPECT_EQ(e().sceneName(), "LoadGame");  // replaced at the end of the very frame of the touch
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.3f);
}

TEST_F(LevelEntry, LoadGameControlsAppearTogetherExactlyFiveSecondsAfterTheScreenStarts) {
    bootAt("LoadGame");
    frames(300);  // FirstTick ran in frame 1, so 5 s later is frame 301
    EXPECT_FALSE(object("BattnLogo").activeSelf());
    EXPECT_FALSE(object("BattnCey").activeSelf());
    frames(1);
    EXPECT_TRUE(object("BattnLogo").activeSelf());
    EXPECT_TRUE(object("BattnCey").activeSelf());
    auto on = trace.ofType("active");
    ASSERT_EQ(on.size(), 2u);
    EXPECT_EQ(on[0].data["object"], "BattnLogo");
    EXPECT_EQ(on[1].data["object"], "BattnCey");
    EXPECT_EQ(on[0].frame, on[1].frame);
    // Frame 301 is at 301/60 = 5.0167 s. Less the one frame before FirstTick, that leaves 5.0 s.
    EXPECT_NEAR(on[0].t - kFrame, 5.0, 1e-4);
}

TEST_F(LevelEntry, GoOnTakesOneTouchThenLoadsTheIntroUnderAFadeOneSecondLater) {
    bootAt("LoadGame");
    seconds(6);
    tap("LoadLevel");
    frames(1);
    // Read after the frame that handled the touch, so it is the time from which the one-second
    // wait runs.
    const double touched = e().clock().time();
    EXPECT_FALSE(object("LoadLevel").getComponent<Collider>()->enabled());
    seconds(0.5);
    tap("LoadLevel");  // blocked: its collider is off
    auto* loaded = runUntilScene("IntroS", 2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(loaded->t - touched, 1.0, 1e-4);
    // The scene is replaced at the end of a frame, so the intro's fader gets its FirstTick only in
    // the next one.
    frames(1);
    EXPECT_EQ(FadeInOut::fadeDir, -1);  // the intro's fader took over, at the rate LoadLevel set
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
    // Runs well past 1.5 s after the first touch, when a load from the second tap would have been
    // due.
    seconds(2);
    EXPECT_EQ(scenesLoaded("IntroS"), 1);
}

TEST_F(LevelEntry, LoadLevelFadesOutTogetherWithTheLoad) {
    bootAt("LoadGame");
    seconds(6);
    tap("LoadLevel");
    frames(60);  // the touch's frame and 59 more: still waiting
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    frames(1);  // one second after the touch: load requested, fader (+1, 0.5)
    // The new scene is in place but its fader has not ticked, so the +1 from LoadLevel can still
    // be read. One frame later it would be -1.
    EXPECT_EQ(FadeInOut::fadeDir, +1);
    EXPECT_EQ(e().sceneName(), "IntroS");
}

TEST_F(LevelEntry, ContinueShowsTheFormThatCONAsks) {
    struct Case {
        // An absent CON gives the same result as 0. Values other than 0 and 1 leave both forms as
        // the scene has them.
        std::optional<int> con;
        bool onActive, offActive;
    };
    // The scene leaves both forms on, so "nothing changed" shows.
    for (Case c : {Case{std::nullopt, false, true}, Case{0, false, true}, Case{1, true, false}, Case{2, true, true},
                   Case{-1, true, true}}) {
        SCOPED_TRACE(c.con ? std::to_string(*c.con) : "absent");
        bootAt("MainMenu");
        // Has to come after bootAt, which starts a fresh engine without the key, and before the
        // first frame, in which Continue picks the form.
        if (c.con) e().settings().setInt(game::Keys::CON, *c.con);
        frames(1);
        EXPECT_EQ(object("ContinueON").activeSelf(), c.onActive);
        EXPECT_EQ(object("ContinueOFF").activeSelf(), c.offActive);
    }
}

TEST_F(LevelEntry, UnavailableContinueTakesNoTouch) {
    bootAt("MainMenu");
    frames(1);
    // CON is absent here, so the first frame has switched ContinueON off. object() finds inactive
    // objects too, so the tap is still sent to it.
    tap("ContinueON");
    seconds(2);
    EXPECT_EQ(e().sceneName(), "MainMenu");
}

TEST_F(LevelEntry, ContinueFadesOutAndLoadsContinueOneSecondLater) {
    bootAt("MainMenu");
    e().settings().setInt(game::Keys::CON, 1);
    frames(1);
    tap("ContinueON");
    frames(1);
    const double touched = e().clock().time();
    EXPECT_EQ(FadeInOut::fadeDir, +1);
    // Both overlay passes advance the opacity, so 0.5 means 2 × 0.5 = 1 per second: even a clear
    // screen is covered by the time the one-second wait ends.
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
    seconds(0.5);
    tap("ContinueON");  // no guard: a second sequence starts, and ends with the scene
    auto* loaded = runUntilScene("Continue", 2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(loaded->t - touched, 1.0, 1e-4);
    EXPECT_NEAR(FadeInOut::alpha, 1.0, 0.02);  // the cover had just become opaque
    seconds(2);
    EXPECT_EQ(scenesLoaded("Continue"), 1);
    EXPECT_FALSE(logged(LogLevel::Error, "")) << logText();
}

TEST_F(LevelEntry, IntroShowsItsSlidesOnTheTimetableThenLoadsTheLevel) {
    bootAt("IntroS");
    auto* loaded = runUntilScene("Level1d", 60);
    ASSERT_NE(loaded, nullptr);
    const double start = kFrame;  // FirstTick, in the intro's first frame
    // Seconds from FirstTick, not gaps between slides. Z5 then stays up for 11 s until the level
    // loads at 53.
    const std::pair<const char*, double> slides[] = {{"Z1", 1}, {"Z2", 11}, {"Z3", 16}, {"Z4", 36}, {"Z5", 42}};
    for (auto& [name, at] : slides) EXPECT_NEAR(switchedOnAt(name) - start, at, 1e-3) << name;
    EXPECT_NEAR(loaded->t - start, 53, 2 * kFrame);
    for (auto& ev : trace.ofType("active")) EXPECT_TRUE(ev.data["active"].get<bool>()) << "slides are never hidden";
}

TEST_F(LevelEntry, IntroFadesOutOneSecondBeforeTheLevel) {
    bootAt("IntroS");
    // Frame 3120 is 3119 frames after FirstTick, one short of 52 s. The fade therefore starts in
    // frame 3121, and the load follows 60 frames later, in frame 3181.
    seconds(52);  // frames 1..3120: the last slide has been up for ten seconds, no fade yet
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    frames(1);
    EXPECT_EQ(FadeInOut::fadeDir, +1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
    EXPECT_EQ(e().sceneName(), "IntroS");
    seconds(1);
    EXPECT_EQ(e().sceneName(), "Level1d");
}

TEST_F(LevelEntry, AFailedLoadLeavesTheScreenCovered) {
    boot({{"Boot", emptyScene()}, {"IntroS", kIntro}}, "IntroS");  // no "Level1d" in this build
    seconds(60);
    EXPECT_EQ(e().sceneName(), "IntroS");
    // The fade out began at 52 s and needs at most one second. As no new scene arrives, no
    // FirstTick turns the direction back, and the clamp holds the value at exactly 1.
    EXPECT_EQ(FadeInOut::alpha, 1.0f);
    EXPECT_TRUE(logged(LogLevel::Error, "Level1d"));
}

}  // namespace
