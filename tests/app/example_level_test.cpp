// The worked example of docs/scene-format.md, scenes/examples/: copied into a scenes folder of its
// own the way a designer tries a new level, it loads without a single warning and plays the
// story its input script tells.
#include "shipped_run.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using gloam::testing::ShippedScriptTest;
using gloam::testing::sourceDir;

// Runs the whole program on the Sandbox level with its input script, once from a copied scenes
// folder and once straight from the examples folder. The first test reads the events file back as
// JSON and checks what happened and when; the second only searches the printed timeline. Both keep
// the run's data under the fixture's dir_, away from the source tree.
class ExampleLevel : public ShippedScriptTest {};

TEST_F(ExampleLevel, LoadsCleanlyAndPlaysItsStory) {
    const fs::path scenes = dir_ / "scenes";
    fs::copy(sourceDir() / "scenes", scenes, fs::copy_options::recursive);
    fs::copy(scenes / "examples/Sandbox.json", scenes / "Sandbox.json");
    fs::copy(scenes / "examples/Sandbox", scenes / "Sandbox", fs::copy_options::recursive);
    nlohmann::json build = gloam::testing::parseJson(std::ifstream(scenes / "build.json"));
    // The level goes in at the end of the build list, so the run below has to name it with
    // --start.
    build["scenes"].push_back("Sandbox");
    // The temporary stream closes at the end of this statement, so the new list is on disk before
    // gloamMain reads it.
    std::ofstream(scenes / "build.json") << build.dump();

    const fs::path events = dir_ / "events.jsonl";
    std::ostringstream out, err;
    const int status = gloam::app::gloamMain({"run", "--scenes", scenes.string(), "--start", "Sandbox", "--data",
                                              (dir_ / "data").string(), "--events", events.string(), "--input",
                                              (sourceDir() / "scenes/examples/sandbox.txt").string()},
                                             out, err);
    ASSERT_EQ(status, 0) << err.str();
    std::vector<nlohmann::json> all;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) all.push_back(gloam::testing::parseJson(line));
    // Finds the earliest event of a type whose key holds the given text, or null if there is none.
    // The type is compared first because value() throws when the key holds something other than a
    // string. The pointer goes into all, which must not grow afterwards.
    auto first = [&](const std::string& type, const std::string& key, const std::string& value) -> const nlohmann::json* {
        auto it = std::find_if(all.begin(), all.end(), [&](auto& e) { return e["type"] == type && e.value(key, "") == value; });
        return it == all.end() ? nullptr : &*it;
    };

    for (auto& e : all) {
        if (e["type"] == "log") {
            EXPECT_EQ(e["level"], "info") << e["text"] << "\n" << out.str();
        }
    }

    ASSERT_TRUE(first("active", "object", "NotePage")) << out.str();
    auto quest = first("quest", "object", "Totem");
    ASSERT_TRUE(quest);
    // This is the first quest event for Totem, so the count must already be 8 in that one.
    EXPECT_EQ((*quest)["count"], 8);
    auto opening = first("door", "state", "opening");
    ASSERT_TRUE(opening);
    EXPECT_NEAR((*opening)["t"].get<double>(), 11.0, 1e-4);
    auto scream = first("sound", "clip", "scream");
    ASSERT_TRUE(scream);
    EXPECT_NEAR((*scream)["t"].get<double>(), 13.9, 0.1) << "the player walks into the volume";
    auto chase = first("ai", "action", "chase");
    ASSERT_TRUE(chase);
    EXPECT_GT((*chase)["t"].get<double>(), 15.0) << "seen in the hall, not through the wall";
    auto death = first("death", "object", "Player");
    ASSERT_TRUE(death) << out.str();
    EXPECT_NEAR((*death)["t"].get<double>(), 37.2, 1.0);
    ASSERT_TRUE(first("scene", "name", "DeadL"));
    EXPECT_TRUE(first("scene", "name", "MainMenu"));
    EXPECT_NE(out.str().find("Monster agent walking to"), std::string::npos) << "on its round at 15 s\n" << out.str();
}

// Where it lies: its own build list starts with it and finds the death screen and the menu in
// the game's scenes folder.
TEST_F(ExampleLevel, RunsWhereItLies) {
    std::ostringstream out, err;
    const int status = gloam::app::gloamMain({"run", "--scenes", (sourceDir() / "scenes/examples").string(), "--data",
                                              (dir_ / "data").string(), "--input",
                                              (sourceDir() / "scenes/examples/sandbox.txt").string()},
                                             out, err);
    ASSERT_EQ(status, 0) << err.str();
    // The first text includes its time: Sandbox must load at 0.000 without a --start, so it has to
    // come from the folder's own build list.
    for (const char* line : {"   0.000  scene Sandbox loaded", "Player died", "scene DeadL loaded", "scene MainMenu loaded"})
        EXPECT_NE(out.str().find(line), std::string::npos) << line << "\n" << out.str();
    // A plain search of the whole output, so an object or clip with "warning" in its name would
    // fail this too.
    EXPECT_EQ(out.str().find("warning"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("error"), std::string::npos) << out.str();
}

}  // namespace
