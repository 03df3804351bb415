// Leaving the level: death and the death screen, both endings and the results screen with its
// rating, and quitting from the pause overlay. Times are checked against the scripts' timing
// tables at 60 frames per second.
#include "flow_fixture.h"

#include "GameSettings.h"
#include "ResultatLevel.h"
#include "TheENDKaveth.h"
#include "WinLevelPT2.h"

#include <gloam/camera.h>
#include <gloam/camera_effects.h>
#include <gloam/collider.h>

using namespace gloam;
using gloam::testing::FlowTest;
using gloam::testing::TraceRecorder;

namespace {

constexpr double kFrame = 1.0 / 60;

// A level with the pieces the exit scripts reach: the player (with the shake counter and the
// camera), the overlay with the pause control, the inactive death, pause and ending objects.
const char* kLevel = R"({"objects": [
  {"name": "Fader", "components": [{"type": "FadeInOut"}]},
  {"name": "Player", "tag": "Player", "children": [
    {"name": "PlayerCamera", "tag": "MainCamera", "components": [
      {"type": "Camera"}, {"type": "FilmNoiseEffect", "enabled": false}]},
    {"name": "ShakeCounter", "components": [{"type": "Shake", "view": {"counter": "Count"}}]}]},
  {"name": "OVLY", "tag": "OVLY", "children": [
    {"name": "Count", "components": [{"type": "TextLabel"}]},
    {"name": "PauseMM", "components": [{"type": "PauseOVLY", "Load": "Load"}]}]},
  {"name": "Load", "active": false, "components": [{"type": "PauseMenu", "Player": "Player", "OVLY": "OVLY"}]},
  {"name": "Death", "active": false, "components": [{"type": "DeadLevel"}]},
  {"name": "TheEND", "active": false, "components": [
    {"type": "TheENDKaveth", "PlayerCamera": "PlayerCamera", "PL": "Player", "OVLY": "OVLY"}]},
  {"name": "RolicCamera", "components": [{"type": "Camera"}]},
  {"name": "Konec", "active": false},
  {"name": "ExitDoor", "components": [{"type": "Collider"},
    {"type": "WinLevelPT2", "Konec": "Konec", "Camera1": "PlayerCamera", "PL": "Player", "OVLY": "OVLY",
     "DoorOFFpicap": "ExitDoor", "CameraRolic": "RolicCamera"}]}
]})";

const char* kDeadL = R"({"objects": [
  {"name": "Fader", "components": [{"type": "FadeInOut"}]},
  {"name": "Screen", "components": [{"type": "DeadLevelE", "Konec": "Konec", "Lengui": "Lengui"}]},
  {"name": "Konec", "active": false}, {"name": "Lengui", "active": false}]})";

const char* kRezultat = R"({"objects": [
  {"name": "Fader", "components": [{"type": "FadeInOut"}]},
  {"name": "Results", "components": [{"type": "ResultatLevel", "Konec": "Konec",
    "REZ1": "REZ1", "REZ2": "REZ2", "REZ3": "REZ3", "REZ4": "REZ4"}]},
  {"name": "Konec", "active": false},
  {"name": "REZ1", "active": false}, {"name": "REZ2", "active": false},
  {"name": "REZ3", "active": false}, {"name": "REZ4", "active": false},
  {"name": "Timer", "components": [{"type": "END", "BattnLogo": "BattnLogo", "BattnCey": "BattnCey"}]},
  {"name": "BattnLogo", "active": false, "children": [
    {"name": "END1", "components": [{"type": "Collider"}, {"type": "END1", "DoorO": "END1"}]}]},
  {"name": "BattnCey", "active": false}]})";

class LevelExit : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        boot({{"Level1d", kLevel}, {"DeadL", kDeadL}, {"Rezultat", kRezultat}, {"MainMenu", emptyScene()}});
        frames(1);  // the level's first frame: faders and the counter are running
    }

    /// Game time of the first event after `from` that `match` accepts; -1 when none.
    double when(const std::string& type, const std::function<bool(const nlohmann::json&)>& match, double from = 0) const {
        for (auto& ev : trace.events)
            if (ev.type == type && ev.t >= from - 1e-9 && match(ev.data)) return ev.t;
        return -1;
    }
    double sceneAt(const std::string& name, double from = 0) const {
        return when("scene", [&](auto& d) { return d["name"] == name; }, from);
    }
    double switchedAt(const std::string& object, bool active, double from = 0) const {
        return when("active", [&](auto& d) { return d["object"] == object && d["active"] == active; }, from);
    }
    double destroyedAt(const std::string& object, double from = 0) const {
        return when("destroyed", [&](auto& d) { return d["object"] == object; }, from);
    }
    double storedAt(const std::string& key, double from = 0) const {
        return when("store", [&](auto& d) { return d["key"] == key; }, from);
    }
    /// The time of the frame in which the next frame's hooks see what was fed before it.
    double nextFrame() { return e().clock().time() + kFrame; }

    void jolt() { e().input().addAcceleration({0, 2.5f, 0}); }
};

// An event at `actual` belongs to the table row at `start` + `offset`, to the frame at 60 frames
// per second (`start` is the frame in which the sequence began).
#define EXPECT_AT(actual, start, offset) EXPECT_NEAR((actual), (start) + (offset), 1e-4) << #actual

TEST_F(LevelExit, DeathFadesRemovesPlayerAndOverlayAndOpensTheDeathScreen) {
    object("Death").setActive(true);
    const double t0 = nextFrame();  // DeadLevel's FirstTick
    frames(1);
    EXPECT_EQ(FadeInOut::fadeDir, 1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
    ASSERT_TRUE(runUntilScene("DeadL", 3)) << logText();
    EXPECT_AT(destroyedAt("Player"), t0, 2);
    EXPECT_AT(destroyedAt("OVLY"), t0, 2);
    EXPECT_AT(sceneAt("DeadL"), t0, 2);
    EXPECT_LT(destroyedAt("Player"), destroyedAt("OVLY") + 1e-9);
}

TEST_F(LevelExit, DeathScreenShowsItsPanelsAndReturnsToTheMenuAfterSixSeconds) {
    object("Death").setActive(true);
    ASSERT_TRUE(runUntilScene("DeadL", 3));
    const double opened = nextFrame();  // the screen's first frame: its scripts' FirstTick
    ASSERT_TRUE(runUntilScene("MainMenu", 7)) << logText();
    struct Row {
        const char* what;
        double actual, offset;
    } rows[] = {
        {"Konec on", switchedAt("Konec", true, opened), 0},
        {"Lengui on", switchedAt("Lengui", true, opened), 2},
        {"MainMenu", sceneAt("MainMenu", opened), 6},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_AT(r.actual, opened, r.offset);
    }
    EXPECT_EQ(FadeInOut::fadeDir, 1) << "the menu opens covered and clears in one second";
}

TEST_F(LevelExit, DeathWithoutAnOverlayStillReachesTheDeathScreen) {
    e().destroy(object("OVLY"));
    frames(1);
    object("Death").setActive(true);
    ASSERT_TRUE(runUntilScene("DeadL", 3)) << logText();
    EXPECT_TRUE(logged(LogLevel::Warning, "no active object tagged \"OVLY\"")) << logText();
}

TEST_F(LevelExit, FilmEndingStoresTheShakesBeforeTheResultsScreenReadsThem) {
    jolt();
    frames(40);  // one window with a jolt closed
    object("TheEND").setActive(true);
    const double t0 = nextFrame();
    frames(1);
    EXPECT_TRUE(object("PlayerCamera").getComponent<FilmNoiseEffect>()->enabled());
    EXPECT_NEAR(when("effect", [](auto& d) { return d["effect"] == "FilmNoiseEffect" && d["enabled"] == true; }), t0, 1e-6);
    ASSERT_TRUE(runUntilScene("Rezultat", 5)) << logText();
    EXPECT_AT(destroyedAt("Player"), t0, 3.5);
    EXPECT_AT(storedAt(game::Keys::AccelerationCounter), t0, 3.5);
    EXPECT_AT(sceneAt("Rezultat"), t0, 4.5);
    EXPECT_EQ(e().settings().getInt(game::Keys::AccelerationCounter), 1);
}

TEST_F(LevelExit, FilmEndingGoesOnWhenTheCameraHasNoFilmEffect) {
    object("TheEND").getComponent<TheENDKaveth>()->PlayerCamera = &object("RolicCamera");
    object("TheEND").setActive(true);
    ASSERT_TRUE(runUntilScene("Rezultat", 5)) << logText();
    EXPECT_TRUE(logged(LogLevel::Warning, "TheENDKaveth: 'RolicCamera' has no FilmNoiseEffect")) << logText();
}

TEST_F(LevelExit, CutSceneEndingRunsItsTimingTable) {
    const double t0 = nextFrame() - kFrame;  // Picap runs at once, in this frame's time
    ASSERT_TRUE(e().sendMessage(object("ExitDoor"), "Picap"));
    EXPECT_FALSE(object("PlayerCamera").getComponent<Camera>()->enabled());
    EXPECT_TRUE(object("Konec").activeSelf());
    EXPECT_FALSE(object("ExitDoor").getComponent<Collider>()->enabled());
    ASSERT_TRUE(runUntilScene("Rezultat", 8)) << logText();
    EXPECT_AT(when("camera", [](auto& d) { return d["object"] == "RolicCamera" && d["enabled"] == false; }), t0, 6);
    EXPECT_AT(destroyedAt("OVLY"), t0, 6);
    EXPECT_AT(sceneAt("Rezultat"), t0, 7);
}

TEST_F(LevelExit, CutSceneEndingGoesOnWhenItsCameraWentWithThePlayer) {
    WinLevelPT2& win = *object("ExitDoor").getComponent<WinLevelPT2>();
    win.CameraRolic = object("PlayerCamera").getComponent<Camera>();
    e().sendMessage(object("ExitDoor"), "Picap");
    ASSERT_TRUE(runUntilScene("Rezultat", 8)) << logText();
    EXPECT_FALSE(logged(LogLevel::Error, "Picap")) << logText();
}

TEST_F(LevelExit, EachPicapRunsAnEndingOfItsOwn) {
    e().sendMessage(object("ExitDoor"), "Picap");
    frames(30);
    e().sendMessage(object("ExitDoor"), "Picap");
    EXPECT_EQ(object("ExitDoor").getComponent<WinLevelPT2>()->runningSequenceCount(), 2);
}

TEST_F(LevelExit, QuittingFromThePauseOverlayReturnsToTheMenu) {
    ASSERT_TRUE(e().sendMessage(object("PauseMM"), "MM"));
    EXPECT_TRUE(object("Load").activeSelf());
    const double t0 = nextFrame();
    ASSERT_TRUE(runUntilScene("MainMenu", 3)) << logText();
    EXPECT_AT(destroyedAt("Player"), t0, 1);
    EXPECT_AT(destroyedAt("OVLY"), t0, 1);
    EXPECT_AT(sceneAt("MainMenu"), t0, 2);
    EXPECT_EQ(FadeInOut::fadeDir, 1);
}

TEST_F(LevelExit, ResultsScreenHidesItsPanelUnderTheCoverAndShowsTheRatingAsItClears) {
    object("TheEND").setActive(true);
    ASSERT_TRUE(runUntilScene("Rezultat", 5));
    const double opened = nextFrame();  // the screen's first frame: its scripts' FirstTick
    seconds(6);
    struct Row {
        const char* what;
        double actual, offset;
    } rows[] = {
        {"Konec on", switchedAt("Konec", true, opened), 0},
        {"Konec off", switchedAt("Konec", false, opened), 3},
        {"REZ1 on", switchedAt("REZ1", true, opened), 4},
        {"BattnLogo on", switchedAt("BattnLogo", true, opened), 5},
        {"BattnCey on", switchedAt("BattnCey", true, opened), 5},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_AT(r.actual, opened, r.offset);
    }
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
}

TEST_F(LevelExit, ResultsReturnControlTakesOneTouchAndLoadsTheMenu) {
    object("TheEND").setActive(true);
    ASSERT_TRUE(runUntilScene("Rezultat", 5));
    seconds(5.1);
    tap("END1");
    frames(1);
    const double touched = e().clock().time();
    EXPECT_FALSE(object("END1").getComponent<Collider>()->enabled());
    tap("END1");  // its collider is off: this touch reaches nothing
    ASSERT_TRUE(runUntilScene("MainMenu", 2)) << logText();
    EXPECT_AT(sceneAt("MainMenu", touched), touched, 1);
    EXPECT_EQ(FadeInOut::fadeDir, 1);
}

// Every fade an exit sets, at the time its table gives, frame-exact at 60 frames per second. A
// fader's own FirstTick shows as (-1, 0.5) when a new scene opens.
class ExitFades : public LevelExit {
protected:
    struct Write {
        double t;
        int dir;
        float speed;
    };
    /// Runs `secs` of frames and notes each frame in which the fader's (direction, rate) changed.
    std::vector<Write> record(double secs) {
        std::vector<Write> out;
        int dir = FadeInOut::fadeDir;
        float speed = FadeInOut::fadeSpeed;
        for (int i = 0, n = int(secs * 60 + 0.5); i < n; ++i) {
            e().step();
            if (FadeInOut::fadeDir != dir || FadeInOut::fadeSpeed != speed) {
                dir = FadeInOut::fadeDir;
                speed = FadeInOut::fadeSpeed;
                out.push_back({e().clock().time(), dir, speed});
            }
        }
        return out;
    }
    /// Expected writes as (seconds after t0, direction); every rate is 0.5.
    void expectWrites(const std::vector<Write>& got, double t0, std::vector<std::pair<double, int>> want) {
        ASSERT_EQ(got.size(), want.size()) << logText();
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(got[i].t - t0, want[i].first, 1e-4);
            EXPECT_EQ(got[i].dir, want[i].second);
            EXPECT_FLOAT_EQ(got[i].speed, 0.5f);
        }
    }
};

TEST_F(ExitFades, FilmEndingAndResultsScreen) {
    FadeInOut::set(-1, 0.5f);  // the level's own fade-in, already done
    object("TheEND").setActive(true);
    const double t0 = nextFrame();
    // 2.5 s the fade; 4.5 s "Rezultat", whose fader opens a frame later; its script fades out at
    // 2 s and back in at 4 s.
    expectWrites(record(12), t0, {{2.5, +1}, {4.5 + kFrame, -1}, {4.5 + kFrame + 2, +1}, {4.5 + kFrame + 4, -1}});
}

TEST_F(ExitFades, CutSceneEnding) {
    FadeInOut::set(-1, 0.5f);
    const double t0 = e().clock().time();  // Picap runs at once, in this frame's time
    e().sendMessage(object("ExitDoor"), "Picap");
    auto got = record(8);
    ASSERT_GE(got.size(), 2u);
    got.resize(2);  // then the results screen, as above
    expectWrites(got, t0, {{5, +1}, {7 + kFrame, -1}});
}

TEST_F(ExitFades, DeathAndTheDeathScreen) {
    FadeInOut::set(-1, 0.5f);
    object("Death").setActive(true);
    const double t0 = nextFrame();
    // At once; "DeadL" at 2 s opens a frame later and fades out 5 s after that, the menu at 6 s.
    expectWrites(record(9), t0, {{0, +1}, {2 + kFrame, -1}, {2 + kFrame + 5, +1}, {2 + kFrame + 6 + kFrame, -1}});
}

TEST_F(ExitFades, QuittingAndTheResultsReturnControl) {
    FadeInOut::set(-1, 0.5f);
    e().sendMessage(object("PauseMM"), "MM");
    double t0 = nextFrame();
    expectWrites(record(2.5), t0, {{0, +1}, {2 + kFrame, -1}});

    boot({{"Rezultat", kRezultat}, {"MainMenu", emptyScene()}});
    seconds(5.5);
    FadeInOut::set(-1, 0.5f);
    tap("END1");
    t0 = nextFrame();
    expectWrites(record(2.5), t0, {{1, +1}, {1 + kFrame, -1}});
}

// The rating, from the stored count alone.
class Rating : public FlowTest {};

TEST_F(Rating, StoredCountPicksExactlyOneDisplay) {
    struct Case {
        std::optional<int> stored;
        const char* shown;
    } cases[] = {{std::nullopt, "REZ1"}, {-3, "REZ1"}, {4, "REZ1"}, {5, "REZ2"}, {8, "REZ2"},
                 {9, "REZ3"},          {15, "REZ3"}, {16, "REZ4"}, {400, "REZ4"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        start();
        if (c.stored) e().settings().setInt(game::Keys::AccelerationCounter, *c.stored);
        load(kRezultat);
        object("Results").getComponent<ResultatLevel>()->RES2();
        for (const char* rez : {"REZ1", "REZ2", "REZ3", "REZ4"})
            EXPECT_EQ(object(rez).activeSelf(), std::string(rez) == c.shown) << rez;
    }
}

}  // namespace
