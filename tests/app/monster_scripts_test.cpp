// The shipped monster input scripts, run through the program on the shipped "Level1d": each
// event log tells its story, in order, in the monster's "ai" events.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

struct Step {
    std::string type;    // "ai" or another event type
    std::string what;    // ai: "action" or "action: detail"; otherwise a field value that must match
    const char* field = "";
};

struct StoryCase {
    const char* script;
    std::vector<Step> story;         // must appear in this order (other events may come between)
    bool playerHurt;                 // whether any damage event may appear
    const char* lastAi = nullptr;    // when set, the run's last ai event ("action: detail")
};
void PrintTo(const StoryCase& c, std::ostream* os) { *os << c.script; }

class MonsterScripts : public gloam::testing::ShippedScriptTest,
                       public ::testing::WithParamInterface<StoryCase> {};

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
    ShippedRun r = run(c.script, {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    const auto& events = r.events;
    std::ostringstream out;
    out << r.timeline;

    size_t next = 0;
    for (auto& ev : events)
        if (next < c.story.size() && matches(ev, c.story[next])) ++next;
    EXPECT_EQ(next, c.story.size()) << "missing from the story: " << c.story[std::min(next, c.story.size() - 1)].what
                                    << "\n" << out.str();
    bool hurt = false;
    for (auto& ev : events) hurt = hurt || ev["type"] == "damage";
    EXPECT_EQ(hurt, c.playerHurt) << out.str();
    if (c.lastAi) {
        std::string last;
        for (auto& ev : events)
            if (ev["type"] == "ai" && ev["object"] == "Monster") last = ev["action"].get<std::string>() + ": " + ev["detail"].get<std::string>();
        EXPECT_EQ(last, c.lastAi) << out.str();
    }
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
                  true},
        // Wounded by messages, each reported as the player's (the level's wiring): a chase of the
        // player above the panic level, a flight to the farthest waypoint below it, another on
        // sight, and a stop at 0 that nothing moves again.
        StoryCase{"monster-hurt.txt",
                  {{"ai", "damage report: Player"}, {"ai", "chase: Player"}, {"ai", "monster hit: health 60"},
                   {"ai", "damage report: Player"}, {"ai", "monster hit: health 25: below the panic level"},
                   {"ai", "flight: hurt"}, {"ai", "flight: to WP1"}, {"ai", "patrol: flight over"},
                   {"ai", "sight gained: Player: health at the panic level"}, {"ai", "flight: from Player"},
                   {"ai", "flight"}, {"ai", "damage report: Player: ignored while running away"},
                   {"ai", "monster hit: health 0"}, {"ai", "stopped: health 0"}},
                  false, "stopped: health 0"}),
    [](const auto& info) { return gloam::testing::scriptTestName(info.param.script); });

}  // namespace
