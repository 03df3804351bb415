// The shipped input scripts for the ways out of the level and for the options, run through the
// program on the shipped scenes: each reaches the screens its comments name, and afterwards the
// store holds exactly what the game's scripts write.
#include "shipped_run.h"

#include <gloam/settings_store.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// One event of the run, with its time and type taken out for comparing; data keeps the whole JSON
// object, so fields are still looked up there.
struct Event {
    double t;
    std::string type;
    nlohmann::json data;
};

struct Expected {
    const char* type;
    gloam::testing::EventFields fields;  // each must be present with this value
    // The match may come up to two frames after this time but not before it, as the check in the
    // test is centred one frame later.
    double t;               // game time, within two frames
};

// One script with its command-line options, the store's whole content after the run, and the
// events to look for.
struct Case {
    const char* script;
    std::vector<std::string> options;
    std::map<std::string, int> store;
    std::vector<Expected> events;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. A
// failing case is then shown by its script's name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.script; }

class ShippedScripts : public gloam::testing::ShippedScriptTest, public ::testing::WithParamInterface<Case> {
protected:
    // Hides the base class's run, hence the qualified call inside. The status is checked with
    // EXPECT because ASSERT needs a function returning void, so the caller still compares events
    // after a failed run.
    std::vector<Event> run(const Case& c) {
        gloam::testing::ShippedRun r = ShippedScriptTest::run(c.script, c.options);
        EXPECT_EQ(r.status, gloam::app::kExitOk) << r.errors;
        timeline_ = r.timeline;
        std::vector<Event> events;
        for (auto& j : r.events) events.push_back({j["t"].get<double>(), j["type"].get<std::string>(), j});
        return events;
    }
    // Kept from the run, whose result is local to run(), so that the test body can search it and
    // print it.
    std::string timeline_;
};

TEST_P(ShippedScripts, ReachTheirScreensAndLeaveTheStoreAsTheScriptsWriteIt) {
    const Case& c = GetParam();
    std::vector<Event> events = run(c);
    // Each expected event is searched for from the start of the run, so the order of the list is
    // not checked; the times are what tie the events down.
    for (const Expected& want : c.events) {
        bool found = false;
        for (const Event& ev : events) {
            if (ev.type != want.type) continue;
            if (!gloam::testing::hasFields(ev.data, want.fields)) continue;
            found = true;
            // The first event with the right type and fields decides, and a later one at the right
            // time does not help. For a wanted time of 41 s, anything from 41 to about 41.033 s
            // passes. The resolution's time of -1/60 centres the window on 0, which lets in an
            // event stamped one frame before the start.
            EXPECT_NEAR(ev.t, want.t + 1.0 / 60, 1.0 / 60 + 1e-6) << want.type << " " << gloam::testing::describe(want.fields);
            break;
        }
        // Not fatal, so one run reports every event that is missing.
        EXPECT_TRUE(found) << "no " << want.type << " " << gloam::testing::describe(want.fields) << "\n" << timeline_;
    }
    // Opened on the data folder after the run has ended, so it reads what was saved there. The
    // maps are compared whole: an extra key fails as surely as a missing or wrong one.
    gloam::SettingsStore store(dir_ / "data");
    EXPECT_EQ(store.entries(), c.store) << timeline_;
    EXPECT_EQ(timeline_.find("warning:"), std::string::npos) << timeline_;
    EXPECT_EQ(timeline_.find("error:"), std::string::npos) << timeline_;
}

const std::vector<std::string> kLevel{"--start", "Level1d"};
// The level opens with its intro; the scripts act from the hand-over on.
constexpr double kHandOver = 37;

// Level times are counted from the hand-over, so the death script's return to the menu is due at
// 37 + 10 = 47 s. The options script has no start scene given and its times are plain game time.
// The last argument makes test names from the script names, since GoogleTest does not accept their
// dots and hyphens.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, ShippedScripts,
    ::testing::Values(
        Case{"death.txt", kLevel, {{"AccelerationCounter", 0}},
             {{"destroyed", {{"object", "Player"}}, kHandOver + 4},
              {"scene", {{"name", "DeadL"}}, kHandOver + 4},
              {"vibrate", gloam::testing::EventFields{}, kHandOver + 4},
              {"active", {{"object", "Lengui"}, {"active", true}}, kHandOver + 6},
              {"scene", {{"name", "MainMenu"}}, kHandOver + 10}}},
        Case{"ending-film.txt", kLevel, {{"AccelerationCounter", 6}},
             {{"effect", {{"object", "PlayerCamera"}, {"effect", "FilmNoiseEffect"}, {"enabled", true}}, kHandOver + 8},
              {"store", {{"key", "AccelerationCounter"}, {"value", 6}}, kHandOver + 11.5},
              {"scene", {{"name", "Rezultat"}}, kHandOver + 12.5},
              {"active", {{"object", "REZ2"}, {"active", true}}, kHandOver + 16.5},
              {"scene", {{"name", "MainMenu"}}, kHandOver + 19}}},
        Case{"ending-cutscene.txt", kLevel, {{"AccelerationCounter", 10}},
             {{"camera", {{"object", "PlayerCamera"}, {"enabled", false}}, kHandOver + 8},
              {"camera", {{"object", "CameraRolic"}, {"enabled", false}}, kHandOver + 14},
              {"scene", {{"name", "Rezultat"}}, kHandOver + 15},
              {"active", {{"object", "REZ3"}, {"active", true}}, kHandOver + 19},
              {"scene", {{"name", "MainMenu"}}, kHandOver + 22}}},
        Case{"pause-quit.txt", kLevel, {{"AccelerationCounter", 1}},
             {{"destroyed", {{"object", "OVLY"}}, kHandOver + 3}, {"scene", {{"name", "MainMenu"}}, kHandOver + 4}}},
        Case{"options.txt", {"--display", "2560x1440"}, {{"LengSett", 1}, {"NewLeng", 2}, {"seting", 1}, {"Sen", 2}},
             {{"resolution", {{"width", 1600}, {"height", 900}}, -1.0 / 60},
              {"frame-rate", {{"target", 50}}, 0},
              {"quality", {{"level", 5}}, 13},
              {"active", {{"object", "ULTRAON"}, {"active", true}}, 13},
              {"store", {{"key", "Sen"}, {"value", 2}}, 14}}}),
    [](const auto& info) { return gloam::testing::scriptTestName(info.param.script); });

// Every scene of the build opens under its own fader, without a warning or an error.
class ShippedScenes : public gloam::testing::ShippedScriptTest {};

TEST_F(ShippedScenes, EachOpensWithAFaderAndNothingToWarnAbout) {
    std::ifstream buildList(gloam::testing::sourceDir() / "scenes" / "build.json");
    const nlohmann::json build = gloam::testing::parseJson(buildList);
    // The inspection at 0.5 s falls inside the one-second run and prints the fader's components,
    // which the check below searches for.
    const auto input = dir_ / "fader.txt";
    std::ofstream(input) << "0.5 inspect :FadeInOut\n";
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(build["scenes"].empty());
    for (const auto& scene : build["scenes"]) {
        SCOPED_TRACE(scene.get<std::string>());
        // Each scene starts without the data of the one before, so settings stored by one cannot
        // change how the next opens.
        std::filesystem::remove_all(dir_ / "data");
        std::ostringstream out, err;
        const int status = gloam::app::gloamMain({"run", "--start", scene.get<std::string>(), "--data", (dir_ / "data").string(),
                                                  "--seconds", "1", "--input", input.string()},
                                                 out, err);
        // Fatal: a scene that fails to run ends the loop, and the scenes after it are not tried.
        ASSERT_EQ(status, gloam::app::kExitOk) << err.str();
        EXPECT_NE(out.str().find("components: FadeInOut"), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("warning:"), std::string::npos) << out.str();
        EXPECT_EQ(out.str().find("error:"), std::string::npos) << out.str();
    }
}

}  // namespace
