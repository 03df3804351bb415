// Reading input scripts: every verb, comments and quotes, and bad lines named by file and line.
#include "InputScript.h"

#include <gtest/gtest.h>

#include <sstream>

using gloam::app::InputCommand;
using gloam::app::parseInputScript;

namespace {

// Feeds short scripts to parseInputScript from memory and checks the commands that come back, or
// the error text when the result is empty. The name tour.txt stands for the script's file and
// turns up in the expected errors. A good script gives commands sorted by time and then by frames,
// so the tests index them in that order and not as written. One bad line makes the whole script
// fail.
std::optional<gloam::app::InputScript> parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    return parseInputScript(in, "tour.txt", error);
}

TEST(InputScript, ReadsThePlayerVerbs) {
    std::string error;
    auto s = parse("1 walk 3 -4.5\n2 look 90 -10\n3 place 1 2 3\n", error);
    ASSERT_TRUE(s) << error;
    using V = InputCommand::Verb;
    ASSERT_EQ(s->commands.size(), 3u);
    const auto& c = s->commands;
    // Walk and look fill x and y in the order written; only place, with its three numbers, goes on
    // to z.
    EXPECT_EQ(c[0].verb, V::Walk);
    EXPECT_EQ(c[0].x, 3.0f);
    EXPECT_EQ(c[0].y, -4.5f);
    EXPECT_EQ(c[1].verb, V::Look);
    EXPECT_EQ(c[1].x, 90.0f);
    EXPECT_EQ(c[1].y, -10.0f);
    EXPECT_EQ(c[2].verb, V::Place);
    EXPECT_EQ(c[2].z, 3.0f);
    for (const char* bad : {"1 walk 3\n", "1 look 1 2 3\n", "1 place 1 2\n", "1 walk x 2\n"})
        EXPECT_FALSE(parse(bad, error)) << bad;
}

TEST(InputScript, ReadsEveryVerbInTimeOrder) {
    std::string error;
    auto s = parse(R"(# a comment line

2.5 tap ENGLEN            # trailing comment
1   send Player Damage 12.5
1   send :Shake ResetCounter
3   activate "Menu/Options"
3   deactivate Options
4   inspect ":FadeInOut"
5   key E
5   accel 0 -1.5 2e-1
9   send Door Open 3
60  quit
)",
                   error);
    ASSERT_TRUE(s) << error;
    using V = InputCommand::Verb;
    ASSERT_EQ(s->commands.size(), 10u);
    const auto& c = s->commands;
    // Equal times keep the order they were written in.
    EXPECT_EQ(c[0].verb, V::Send);
    EXPECT_EQ(c[0].target, "Player");
    EXPECT_EQ(c[0].operation, "Damage");
    EXPECT_EQ(c[0].number, 12.5);
    // A number written with a fraction is not an integer; the 3 of "send Door Open 3" further down
    // is.
    EXPECT_FALSE(c[0].integer);
    EXPECT_EQ(c[0].line, 4);
    EXPECT_EQ(c[1].target, ":Shake");
    // An operation without an argument leaves number empty, which is different from 0.
    EXPECT_FALSE(c[1].number);
    EXPECT_EQ(c[2].verb, V::Tap);
    EXPECT_EQ(c[2].time, 2.5);
    EXPECT_EQ(c[2].target, "ENGLEN");
    EXPECT_EQ(c[3].verb, V::Activate);
    // The quotes are gone from the target, while the leading colon of ":FadeInOut" stays part of
    // it.
    EXPECT_EQ(c[3].target, "Menu/Options");
    EXPECT_EQ(c[4].verb, V::Deactivate);
    EXPECT_EQ(c[5].verb, V::Inspect);
    EXPECT_EQ(c[5].target, ":FadeInOut");
    EXPECT_EQ(c[6].verb, V::Key);
    EXPECT_EQ(c[6].key, "E");
    EXPECT_EQ(c[7].verb, V::Accel);
    EXPECT_FLOAT_EQ(c[7].y, -1.5f);
    EXPECT_FLOAT_EQ(c[7].z, 0.2f);
    EXPECT_TRUE(c[8].integer);
    EXPECT_EQ(c[9].verb, V::Quit);
    EXPECT_EQ(s->lastTime(), 60);
}

TEST(InputScript, PointerPressReleaseAndStick) {
    std::string error;
    auto s = parse("1 press 640 360.5\n2.5 release\n3 release 10 20\n4 stick -1 0.25\n", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 4u);
    EXPECT_EQ(s->commands[0].verb, InputCommand::Verb::Press);
    EXPECT_FLOAT_EQ(s->commands[0].x, 640);
    EXPECT_FLOAT_EQ(s->commands[0].y, 360.5f);
    EXPECT_EQ(s->commands[1].verb, InputCommand::Verb::Release);
    EXPECT_EQ(s->commands[1].time, 2.5);
    // A bare release is told from one at a given point by this flag, since x and y alone could not
    // tell it from a release at 0 0.
    EXPECT_FALSE(s->commands[1].hasPosition);
    EXPECT_TRUE(s->commands[2].hasPosition);
    EXPECT_FLOAT_EQ(s->commands[2].y, 20);
    EXPECT_EQ(s->commands[3].verb, InputCommand::Verb::Stick);
    EXPECT_FLOAT_EQ(s->commands[3].x, -1);
    EXPECT_FLOAT_EQ(s->commands[3].y, 0.25f);
}

// While game time stands still frames share a time: "<seconds>+<frames>" says which. Lines are
// ordered by time, then by frames, whatever order they were written in.
TEST(InputScript, PauseResumeAndFramesAfterATime) {
    std::string error;
    // Written out of order on purpose. Sorted, the lines are 10, 12.5, 12.5+1, 12.5+3 and 13, so
    // the first line written ends up fourth.
    auto s = parse("12.5+3 resume\n12.5 pause\n12.5+1 press 1 2\n1e+1 tap A\n13 tap B\n", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 5u);
    EXPECT_EQ(s->commands[0].time, 10) << "an exponent's '+' is the number's own";
    EXPECT_EQ(s->commands[0].frames, 0);
    EXPECT_EQ(s->commands[1].verb, InputCommand::Verb::Pause);
    EXPECT_EQ(s->commands[1].frames, 0);
    EXPECT_EQ(s->commands[2].verb, InputCommand::Verb::Press);
    EXPECT_EQ(s->commands[2].frames, 1);
    EXPECT_EQ(s->commands[3].verb, InputCommand::Verb::Resume);
    EXPECT_EQ(s->commands[3].time, 12.5);
    EXPECT_EQ(s->commands[3].frames, 3);
    EXPECT_EQ(s->commands[4].time, 13);
    // The part after the plus must be a whole number without a sign, and pause and resume take no
    // arguments.
    for (const char* bad : {"1+ pause\n", "1+x pause\n", "1+-2 pause\n", "1+2.5 pause\n", "1 pause now\n", "1 resume 2\n"})
        EXPECT_FALSE(parse(bad, error)) << bad;
}

TEST(InputScript, ABadLineIsNamedByFileAndLine) {
    struct Case {
        const char* text;
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"tap ENGLEN", "tour.txt:1: expected the time"},
        {"-1 tap ENGLEN", "tour.txt:1: expected the time"},
        {"1.5s tap ENGLEN", "tour.txt:1: expected the time"},
        {"# fine\n2", "tour.txt:2: expected a verb"},
        {"1 touch ENGLEN", "tour.txt:1: unknown verb 'touch'"},
        {"1 tap", "tour.txt:1: 'tap' takes: tap <target>"},
        {"1 tap A B", "tour.txt:1: 'tap' takes"},
        {"1 send Door", "tour.txt:1: 'send' takes: send <target> <operation> [number]"},
        {"1 send Door Open x", "tour.txt:1: send's argument must be a number"},
        {"1 send Door Open 1 2", "tour.txt:1: 'send' takes"},
        {"1 accel 0 1", "tour.txt:1: 'accel' takes"},
        {"1 accel 0 one 1", "tour.txt:1: accel takes three numbers"},
        {"1 key", "tour.txt:1: 'key' takes"},
        {"1 quit now", "tour.txt:1: 'quit' takes: quit"},
        {"1 press 640", "tour.txt:1: 'press' takes: press <x> <y>"},
        {"1 press left 360", "tour.txt:1: 'press' takes numbers"},
        {"1 release 640", "tour.txt:1: 'release' takes: release [<x> <y>]"},
        {"1 stick 0", "tour.txt:1: 'stick' takes: stick <x> <y>"},
        {"1 stick 0 1.5", "tour.txt:1: stick takes x and y from -1 to 1"},
        {"1 tap \"Menu/Start", "tour.txt:1: a quote is not closed"},
        {"1 inspect :", "tour.txt:1: a target ':' names no script"},
        {"1 tap A\n2 tap B\n3 tap\n4 bogus", "tour.txt:3:"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so a message left from the case before can't pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(parse(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }
}

}  // namespace
