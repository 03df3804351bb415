// Language choice: the first-run buttons, the option buttons and the translated texts.
#include "flow_fixture.h"

#include "GameSettings.h"
#include "MenuScripts.h"

using namespace gloam;
using gloam::testing::FlowTest;

namespace {

constexpr double kFrame = 1.0 / 60;

// The first-run buttons have no groups and no sound wired. The Fader is there because a choice
// starts a fade.
const char* kLeng = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "RUSLEN", "components": [{"type": "Collider"}, {"type": "RUSLEN"}]},
    {"name": "ENGLEN", "components": [{"type": "Collider"}, {"type": "ENGLEN"}]},
    {"name": "POREN", "components": [{"type": "Collider"}, {"type": "POREN"}]}]})";

// Only the ENG group starts on, so English is the choice that changes nothing. The three children
// of Text all start on, so any variant that is off later was switched off by the script.
const char* kOptions = R"({"objects": [
    {"name": "Fader", "components": [{"type": "FadeInOut"}]},
    {"name": "Audio", "components": [{"type": "SoundEmitter"}]},
    {"name": "RUS", "active": false}, {"name": "ENG"}, {"name": "POR", "active": false},
    {"name": "RUSO", "components": [{"type": "Collider"}, {"type": "RUSO", "RUS": "RUS", "ENG": "ENG", "POR": "POR",
        "touchSound": "click", "Sound": "Audio"}]},
    {"name": "ENGO", "components": [{"type": "Collider"}, {"type": "ENGO", "RUS": "RUS", "ENG": "ENG", "POR": "POR",
        "touchSound": "click", "Sound": "Audio"}]},
    {"name": "PORO", "components": [{"type": "Collider"}, {"type": "PORO", "RUS": "RUS", "ENG": "ENG", "POR": "POR",
        "touchSound": "click", "Sound": "Audio"}]},
    {"name": "Text", "components": [{"type": "RUSENG", "thisObjectENG": "Text/E", "thisObjectRU": "Text/R",
        "thisObjectPOR": "Text/P"}],
     "children": [{"name": "E"}, {"name": "R"}, {"name": "P"}]}]})";

class Language : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        registerMenuScripts(registry);
    }
    // The same three scenes are registered whichever one starts, so a button in Leng finds
    // MainMenu to go to.
    void bootAt(const std::string& scene) {
        boot({{"Boot", emptyScene()}, {"Leng", kLeng}, {"MainMenu", kOptions}}, scene);
    }
    // Writes are listed in the order they happened. The value is dumped as JSON, so the integer 2
    // reads "seting=2", while a string would keep its quotes.
    std::vector<std::string> storeWrites() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("store")) out.push_back(ev.data["key"].get<std::string>() + "=" + ev.data["value"].dump());
        return out;
    }
    std::vector<std::string> switches() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("active"))
            out.push_back(ev.data["object"].get<std::string>() + (ev.data["active"].get<bool>() ? " on" : " off"));
        return out;
    }
};

TEST_F(Language, FirstRunButtonStoresTheChoiceSelectsHighAndGoesToTheMenu) {
    struct Case {
        const char* button;
        int language;
    };
    for (Case c : {Case{"RUSLEN", 1}, Case{"ENGLEN", 2}, Case{"POREN", 3}}) {
        SCOPED_TRACE(c.button);
        // Each case needs an empty trace, because the exact list of writes and a single quality
        // event are expected below.
        trace.events.clear();
        bootAt("Leng");
        frames(1);
        tap(c.button);
        frames(1);
        // Taken after the frame that handles the tap, this is the zero point for the one-second
        // delay.
        const double touched = e().clock().time();
        // The comparison covers order as well as content: quality first, then the language, and
        // LengSett last.
        EXPECT_EQ(storeWrites(), (std::vector<std::string>{"seting=2", "NewLeng=" + std::to_string(c.language), "LengSett=1"}));
        auto quality = trace.ofType("quality");
        ASSERT_EQ(quality.size(), 1u);
        EXPECT_EQ(quality[0].data["level"], 4);
        EXPECT_EQ(e().screen().qualityLevel, game::Quality::High.engineLevel);
        // These fade values are static members shared by the whole program, so they are read from
        // the class and not from the Fader object. Direction +1 fades towards a covered screen.
        EXPECT_EQ(FadeInOut::fadeDir, +1);
        EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
        auto* loaded = runUntilScene("MainMenu", 2);
        ASSERT_NE(loaded, nullptr);
        // The tolerance is far smaller than a frame of 1/60 s, about 0.0167 s, so loading one
        // frame early or late would fail.
        EXPECT_NEAR(loaded->t - touched, 1.0, 1e-4);
        EXPECT_TRUE(trace.ofType("sound").empty());
    }
}

TEST_F(Language, AfterTheFirstChoiceTheNextStartGoesStraightToTheMenu) {
    // Both boots use this directory, which is how the second run sees the choice made in the
    // first.
    auto data = tempDir();
    // StartLoad leads to Leng while the store is empty and, on the second boot below, straight to
    // MainMenu.
    boot({{"Boot", R"({"objects": [{"name": "S", "components": [{"type": "StartLoad"}]}]})"},
          {"Leng", kLeng},
          {"MainMenu", kOptions}},
         {}, data);
    ASSERT_NE(runUntilScene("Leng", 6), nullptr);
    frames(1);
    tap("POREN");
    ASSERT_NE(runUntilScene("MainMenu", 2), nullptr);

    // The first run also reached MainMenu, so its events are dropped before the second run is
    // judged.
    trace.events.clear();
    boot({{"Boot", R"({"objects": [{"name": "S", "components": [{"type": "StartLoad"}]}]})"},
          {"Leng", kLeng},
          {"MainMenu", kOptions}},
         {}, data);
    // These are read before the second run has advanced a frame, so they are the values kept from
    // the first run.
    EXPECT_EQ(e().settings().getInt(game::Keys::LengSett), 1);
    EXPECT_EQ(e().settings().getInt(game::Keys::NewLeng), 3);
    EXPECT_EQ(e().settings().getInt(game::Keys::seting), 2);
    ASSERT_NE(runUntilScene("MainMenu", 6), nullptr);
}

TEST_F(Language, OptionButtonSwitchesTheGroupsWhileCoveredAndStoresOnlyTheLanguage) {
    struct Case {
        const char* button;
        int language;
        std::vector<std::string> switched;  // in order; only changes are traced
    };
    // Groups are switched in the order RUS, ENG, POR, whichever is chosen: PORO turns ENG off
    // before it turns POR on. ENGO finds its group already on and the others off, so nothing is
    // traced, though the language is still stored.
    const Case cases[] = {
        {"RUSO", 1, {"RUS on", "ENG off"}},
        {"ENGO", 2, {}},
        {"PORO", 3, {"ENG off", "POR on"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        bootAt("MainMenu");
        frames(2);
        // The switches made while the scene starts are not part of the button's work, so they are
        // dropped before the tap.
        trace.events.clear();
        tap(c.button);
        frames(1);
        const double touched = e().clock().time();
        auto sounds = trace.ofType("sound");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].data["clip"], "click");
        EXPECT_EQ(sounds[0].data["volume"], 1.0);
        EXPECT_EQ(FadeInOut::fadeDir, +1);
        EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
        // After 59 of 60 frames, about 0.983 s since the touch was handled, nothing may be stored
        // yet. The next frame completes the second.
        frames(59);
        EXPECT_TRUE(storeWrites().empty());
        EXPECT_EQ(FadeInOut::alpha, 1.0f);  // covered when the groups change
        frames(1);  // one second after the touch
        EXPECT_EQ(switches(), c.switched);
        EXPECT_EQ(storeWrites(), (std::vector<std::string>{"NewLeng=" + std::to_string(c.language)}));
        // The same frame that switches the groups turns the fade round, so the screen is uncovered
        // with the new language in place.
        EXPECT_EQ(FadeInOut::fadeDir, -1);
        EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
        // The small allowance is for rounding in the summed frame times; a write one frame early
        // would still fail.
        EXPECT_TRUE(trace.ofType("store").back().t - touched > 1.0 - 1e-4);
        // Unlike the first-run buttons, these must leave the graphics quality alone.
        EXPECT_TRUE(trace.ofType("quality").empty());
        EXPECT_EQ(object("RUS").activeSelf(), c.language == 1);
        EXPECT_EQ(object("ENG").activeSelf(), c.language == 2);
        EXPECT_EQ(object("POR").activeSelf(), c.language == 3);
        // Texts elsewhere on the screen keep their variant until they start again.
        EXPECT_TRUE(object("Text/E").activeSelf());
        // Both variants are still on because no language was stored when Text started, so it hid
        // none of them.
        EXPECT_TRUE(object("Text/R").activeSelf());
    }
}

TEST_F(Language, TwoTouchesOnAnOptionButtonRunTwoSequencesWithTheSameResult) {
    bootAt("MainMenu");
    frames(2);
    tap("PORO");
    seconds(0.5);
    tap("PORO");
    frames(1);
    EXPECT_EQ(trace.ofType("sound").size(), 2u);
    // The first tap is handled in frame 1 and is due 60 frames later, in frame 61. By the end of
    // this wait 30 + 1 + 30 = 61 frames have run, so just the first sequence has stored its
    // choice.
    seconds(0.5);
    auto writes = trace.ofType("store");
    ASSERT_EQ(writes.size(), 1u);
    seconds(0.5);
    writes = trace.ofType("store");
    // The second sequence writes again although the value is already 3. It was handled in frame
    // 31, so it is due in frame 91, half a second after the first.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_NEAR(writes[1].t - writes[0].t, 0.5, 1e-4);
    EXPECT_EQ(e().settings().getInt(game::Keys::NewLeng), 3);
    EXPECT_TRUE(object("POR").activeSelf());
    EXPECT_FALSE(object("ENG").activeSelf());
    EXPECT_EQ(FadeInOut::fadeDir, -1);
}

TEST_F(Language, TranslatedTextShowsTheStoredVariantWhenItStarts) {
    struct Case {
        std::optional<int> language;
        std::vector<std::string> switched;  // English, Russian, Portuguese order
    };
    // A known language switches off the other two variants. An absent key, 0 and 7 switch nothing,
    // so all three texts stay visible as the scene placed them.
    const Case cases[] = {
        {std::nullopt, {}},
        {1, {"E off", "P off"}},
        {2, {"R off", "P off"}},
        {3, {"E off", "R off"}},
        {7, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language ? std::to_string(*c.language) : "absent");
        bootAt("MainMenu");
        // The value is set after booting but before the first frame, which is when Text starts and
        // reads it.
        if (c.language) e().settings().setInt(game::Keys::NewLeng, *c.language);
        trace.events.clear();
        frames(1);
        EXPECT_EQ(switches(), c.switched);
    }
}

TEST_F(Language, ATextThatStartsLaterReadsTheValueCurrentThen) {
    bootAt("MainMenu");
    e().settings().setInt(game::Keys::NewLeng, 2);
    // Text is switched off before its first frame, so it has not yet read the stored 2.
    object("Text").setActive(false);
    frames(1);
    EXPECT_TRUE(object("Text/R").activeSelf());  // not started yet: untouched
    e().settings().setInt(game::Keys::NewLeng, 1);
    object("Text").setActive(true);
    frames(1);
    // With the current value 1, E and P go off and R stays. Had the earlier 2 been used, E would
    // have stayed and R gone off.
    EXPECT_FALSE(object("Text/E").activeSelf());
    EXPECT_TRUE(object("Text/R").activeSelf());
    EXPECT_FALSE(object("Text/P").activeSelf());
}

}  // namespace
