// The shipped input scripts for the ways out of the level and for the options, run through the
// program on the shipped scenes: each reaches the screens its comments name, and afterwards the
// store holds exactly what the game's scripts write.
#include "Cli.h"

#include <gloam/settings_store.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
    if (const char* s = std::getenv("GLOAM_SOURCE_DIR")) return s;
    return fs::current_path();
}

struct Event {
    double t;
    std::string type;
    nlohmann::json data;
};

struct Expected {
    const char* type;
    nlohmann::json fields;  // each must be present with this value
    double t;               // game time, within two frames
};

struct Case {
    const char* script;
    std::vector<std::string> options;
    std::map<std::string, int> store;
    std::vector<Expected> events;
};

class ShippedScripts : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("gloam-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<Event> run(const Case& c) {
        std::vector<std::string> args{"run", "--data", (dir_ / "data").string(), "--events", (dir_ / "events.jsonl").string(),
                                      "--input", (sourceDir() / "scenes/input" / c.script).string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::ostringstream out, err;
        EXPECT_EQ(gloam::app::gloamMain(args, out, err), gloam::app::kExitOk) << err.str();
        timeline_ = out.str();
        std::vector<Event> events;
        std::ifstream in(dir_ / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            events.push_back({j["t"].get<double>(), j["type"].get<std::string>(), j});
        }
        return events;
    }

    fs::path dir_;
    std::string timeline_;
};

TEST_P(ShippedScripts, ReachTheirScreensAndLeaveTheStoreAsTheScriptsWriteIt) {
    const Case& c = GetParam();
    std::vector<Event> events = run(c);
    for (const Expected& want : c.events) {
        bool found = false;
        for (const Event& ev : events) {
            if (ev.type != want.type) continue;
            bool match = true;
            for (auto& [k, v] : want.fields.items()) match = match && ev.data.contains(k) && ev.data[k] == v;
            if (!match) continue;
            found = true;
            EXPECT_NEAR(ev.t, want.t + 1.0 / 60, 1.0 / 60 + 1e-6) << want.type << " " << want.fields.dump();
            break;
        }
        EXPECT_TRUE(found) << "no " << want.type << " " << want.fields.dump() << "\n" << timeline_;
    }
    gloam::SettingsStore store(dir_ / "data");
    EXPECT_EQ(store.entries(), c.store) << timeline_;
}

const std::vector<std::string> kLevel{"--start", "Level1d"};

INSTANTIATE_TEST_SUITE_P(
    WaysOut, ShippedScripts,
    ::testing::Values(
        Case{"death.txt", kLevel, {{"AccelerationCounter", 0}},
             {{"destroyed", {{"object", "Player"}}, 4},
              {"scene", {{"name", "DeadL"}}, 4},
              {"vibrate", nlohmann::json::object(), 4},
              {"active", {{"object", "Lengui"}, {"active", true}}, 6},
              {"scene", {{"name", "MainMenu"}}, 10}}},
        Case{"ending-film.txt", kLevel, {{"AccelerationCounter", 6}},
             {{"effect", {{"object", "PlayerCamera"}, {"effect", "FilmNoiseEffect"}, {"enabled", true}}, 8},
              {"store", {{"key", "AccelerationCounter"}, {"value", 6}}, 11.5},
              {"scene", {{"name", "Rezultat"}}, 12.5},
              {"active", {{"object", "REZ2"}, {"active", true}}, 16.5},
              {"scene", {{"name", "MainMenu"}}, 19}}},
        Case{"ending-cutscene.txt", kLevel, {{"AccelerationCounter", 10}},
             {{"camera", {{"object", "PlayerCamera"}, {"enabled", false}}, 8},
              {"camera", {{"object", "CameraRolic"}, {"enabled", false}}, 14},
              {"scene", {{"name", "Rezultat"}}, 15},
              {"active", {{"object", "REZ3"}, {"active", true}}, 19},
              {"scene", {{"name", "MainMenu"}}, 22}}},
        Case{"pause-quit.txt", kLevel, {{"AccelerationCounter", 1}},
             {{"destroyed", {{"object", "OVLY"}}, 3}, {"scene", {{"name", "MainMenu"}}, 4}}},
        Case{"options.txt", {"--display", "2560x1440"}, {{"LengSett", 1}, {"NewLeng", 2}, {"seting", 1}, {"Sen", 2}},
             {{"resolution", {{"width", 1600}, {"height", 900}}, -1.0 / 60},
              {"frame-rate", {{"target", 50}}, 0},
              {"quality", {{"level", 5}}, 13},
              {"active", {{"object", "ULTRAON"}, {"active", true}}, 13},
              {"store", {{"key", "Sen"}, {"value", 2}}, 14}}}),
    [](const auto& info) {
        std::string n = info.param.script;
        n = n.substr(0, n.find('.'));
        std::erase(n, '-');
        return n;
    });

}  // namespace
