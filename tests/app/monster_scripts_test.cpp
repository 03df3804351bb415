// The shipped monster input scripts, run through the program on the shipped "Level1d": each
// event log tells its story, in order, in the monster's "ai" events.
#include "Cli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
    if (const char* s = std::getenv("GLOAM_SOURCE_DIR")) return s;
    return fs::current_path();
}

struct Step {
    std::string type;    // "ai" or another event type
    std::string what;    // ai: "action" or "action: detail"; otherwise a field value that must match
    const char* field = "";
};

struct StoryCase {
    const char* script;
    std::vector<Step> story;         // must appear in this order (other events may come between)
    bool playerHurt;                 // whether any damage event may appear
};

class MonsterScripts : public ::testing::TestWithParam<StoryCase> {
protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("gloam-monster-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

bool matches(const nlohmann::json& ev, const Step& s) {
    if (ev["type"] != s.type) return false;
    if (s.type == "ai") {
        const std::string action = ev["action"], detail = ev["detail"];
        return s.what == action || s.what == action + ": " + detail;
    }
    return ev.contains(s.field) && ev[s.field] == s.what;
}

TEST_P(MonsterScripts, EventLogTellsTheStory) {
    const StoryCase& c = GetParam();
    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"run", "--start", "Level1d", "--data", (dir_ / "data").string(), "--events",
                                     (dir_ / "events.jsonl").string(), "--input",
                                     (sourceDir() / "scenes/input" / c.script).string()},
                                    out, err),
              gloam::app::kExitOk)
        << err.str();
    std::vector<nlohmann::json> events;
    std::ifstream in(dir_ / "events.jsonl");
    for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));

    size_t next = 0;
    for (auto& ev : events)
        if (next < c.story.size() && matches(ev, c.story[next])) ++next;
    EXPECT_EQ(next, c.story.size()) << "missing from the story: " << c.story[std::min(next, c.story.size() - 1)].what
                                    << "\n" << out.str();
    bool hurt = false;
    for (auto& ev : events) hurt = hurt || ev["type"] == "damage";
    EXPECT_EQ(hurt, c.playerHurt) << out.str();
    EXPECT_EQ(out.str().find("error:"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  Monster patrol: activated"), std::string::npos) << "the timeline shows the monster";
}

INSTANTIATE_TEST_SUITE_P(
    Level1d, MonsterScripts,
    ::testing::Values(
        StoryCase{"monster-hunt.txt",
                  {{"ai", "patrol: activated"}, {"ai", "sight gained: Player"}, {"ai", "chase: Player"},
                   {"ai", "strike: Player"}, {"anim", "Attack", "parameter"}, {"damage", "Player", "object"},
                   {"ai", "retreat"}, {"ai", "return to post"}, {"ai", "sight gained: Player"},
                   {"ai", "strike: Player"}, {"ai", "strike: Player"}, {"ai", "strike: Player"},
                   {"death", "Player", "object"}, {"active", "DeadLevel", "object"}, {"scene", "DeadL", "name"},
                   {"scene", "MainMenu", "name"}},
                  true},
        StoryCase{"monster-lost.txt",
                  {{"ai", "sight gained: Player"}, {"ai", "chase: Player"}, {"ai", "sight lost: Player"},
                   {"ai", "pursuit: Player"}, {"ai", "go to last seen: Player"}, {"ai", "search"},
                   {"ai", "patrol: search over"}},
                  false},
        StoryCase{"monster-heard.txt",
                  {{"ai", "noise heard: Player"}, {"ai", "investigate: Player"}, {"ai", "sight gained: Player"},
                   {"ai", "chase: Player"}, {"ai", "strike: Player"}, {"ai", "retreat"},
                   {"ai", "noise heard: Player: ignored while running away"}, {"ai", "return to post"},
                   {"ai", "patrol: back at the post"}},
                  true}),
    [](const auto& info) {
        std::string n = info.param.script;
        n = n.substr(0, n.find('.'));
        std::erase(n, '-');
        return n;
    });

}  // namespace
