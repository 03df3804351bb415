// Graphics quality buttons and their indicators, the display set-up scripts and the frame-time
// readout.
#include "menus_fixture.h"

#include "FPSDisplay.h"
#include "GameSettings.h"
#include "ResolAND.h"

using namespace gloam;
using gloam::testing::MenusTest;

namespace {

// The options screen: one button per choice, each wired to the same eight indicators.
std::string optionsScene(const std::string& restorer = "") {
    // Each field is wired to an object of the same name, created further down, so the names here
    // and in the two indicator loops must match.
    std::string wiring = R"("LOWON": "LOWON", "MediumON": "MediumON", "HIGHON": "HIGHON", "ULTRAON": "ULTRAON",
        "LOWOFF": "LOWOFF", "MediumOFF": "MediumOFF", "HIGHONOFF": "HIGHONOFF", "ULTRAOFF": "ULTRAOFF")";
    // The JSON is built up by appending and stays open until the return adds the closing brackets,
    // so each later piece begins with a comma.
    std::string s = R"({"objects": [{"name": "Audio", "components": [{"type": "SoundEmitter"}]})";
    // One word serves as both the object's name and its component type, which lets a test tap a
    // button by the name of its script.
    for (const char* b : {"Low", "Medium", "High", "Ultra"})
        s += std::string(R"(, {"name": ")") + b + R"(", "components": [{"type": "Collider"}, {"type": ")" + b +
             R"(", "touchSound": "click", "Sound": "Audio", )" + wiring + "}]}";
    // Any non-empty argument adds the restoring object, and its component type is fixed here.
    if (!restorer.empty()) s += R"(, {"name": "Restore", "components": [{"type": "QallitySet", )" + wiring + "}]}";
    // Scene data starts with a half-switched set, so "left as placed" can be told apart.
    for (const char* i : {"LOWON", "MediumON", "HIGHON", "ULTRAON"}) s += std::string(R"(, {"name": ")") + i + R"(", "active": true})";
    for (const char* i : {"LOWOFF", "MediumOFF", "HIGHONOFF", "ULTRAOFF"}) s += std::string(R"(, {"name": ")") + i + R"(", "active": false})";
    return s + "]}";
}

// This order sets the positions in the strings that indicators() returns, so changing it would
// invalidate the expected patterns in the tests.
const char* kIndicators[] = {"LOWON", "MediumON", "HIGHON", "ULTRAON", "LOWOFF", "MediumOFF", "HIGHONOFF", "ULTRAOFF"};

class Quality : public MenusTest {
protected:
    /// The indicators' own flags, in field order, as a string of 0s and 1s.
    std::string indicators() {
        std::string out;
        // The object's own flag is read, so the state of a parent would not affect the result.
        for (const char* i : kIndicators) out += object(i).activeSelf() ? '1' : '0';
        return out;
    }
};

TEST_F(Quality, EachButtonSetsTheLevelStoresItsChoiceAndSelectsItsIndicator) {
    // Stored number and engine level run in opposite directions: Low is stored as 4 with level 0,
    // Ultra as 1 with level 5. In a pattern the first four digits have a single 1 at the choice
    // and the last four a single 0 there, so Medium gives 0100 and 1011.
    struct Case {
        const char* button;
        int level, seting;
        const char* shown;  // LOWON MediumON HIGHON ULTRAON LOWOFF MediumOFF HIGHONOFF ULTRAOFF
    } cases[] = {{"Low", 0, 4, "10000111"}, {"Medium", 3, 3, "01001011"}, {"High", 4, 2, "00101101"},
                 {"Ultra", 5, 1, "00011110"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A new start per case gives an empty store, which the check for exactly one entry relies
        // on.
        start();
        trace.events.clear();
        // Attaching comes after start(), since the trace has to follow the engine that was just
        // started.
        trace.attach(e());
        load(optionsScene());
        tap(c.button);
        frames(1);
        EXPECT_EQ(e().screen().qualityLevel, c.level);
        EXPECT_EQ(e().settings().getInt(game::Keys::seting), c.seting);
        EXPECT_EQ(e().settings().entries().size(), 1u) << "only \"seting\" is written";
        EXPECT_EQ(indicators(), c.shown);
        auto quality = trace.ofType("quality");
        ASSERT_EQ(quality.size(), 1u);
        EXPECT_EQ(quality[0].data["level"], c.level);
        auto sounds = trace.ofType("sound");
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].data["clip"], "click");
        EXPECT_EQ(sounds[0].data["volume"], 1.0);
    }
}

TEST_F(Quality, IndicatorsAreSwitchedInFieldOrder) {
    trace.attach(e());
    load(optionsScene());
    tap("Ultra");
    frames(1);
    std::vector<std::string> order;
    for (auto& ev : trace.ofType("active")) order.push_back(ev.data["object"]);
    // Only changes are traced: LOWON, MediumON, HIGHON go off, ULTRAON stays on, all but ULTRAOFF come on.
    EXPECT_EQ(order, (std::vector<std::string>{"LOWON", "MediumON", "HIGHON", "LOWOFF", "MediumOFF", "HIGHONOFF"}));
}

TEST_F(Quality, RestoringFromTheStoreSwitchesOnlyTheIndicators) {
    // Values 1 to 4 give the same patterns as the matching buttons. An absent key, 0 and 9 leave
    // 11110000, the set as the scene placed it.
    struct Case {
        std::optional<int> seting;
        const char* shown;
    } cases[] = {{1, "00011110"}, {2, "00101101"}, {3, "01001011"}, {4, "10000111"},
                 {std::nullopt, "11110000"}, {0, "11110000"}, {9, "11110000"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.seting ? std::to_string(*c.seting) : "absent");
        start();
        if (c.seting) e().settings().setInt(game::Keys::seting, *c.seting);
        // The snapshot is taken after seeding, so the seeded key itself does not count as a write.
        const auto before = e().settings().entries();
        load(optionsScene("QallitySet"));
        frames(1);
        EXPECT_EQ(indicators(), c.shown);
        // Level 5 is expected even for a stored 4, where pressing the Low button would have set
        // level 0.
        EXPECT_EQ(e().screen().qualityLevel, 5) << "the engine's level is left alone";
        EXPECT_EQ(e().settings().entries(), before) << "nothing is written";
    }
}

class DisplaySetup : public MenusTest {};

TEST_F(DisplaySetup, EachScriptLowersLargeDisplaysByItsOwnTable) {
    // A target of 0 by 0 means the script must leave the resolution alone, as for 1280x720 and the
    // portrait 1080x1920. The tables differ for 1920x1200: GraphicsInitializator keeps the 16:10
    // shape with 1024x640, ResolAND goes to 1280x720.
    struct Case {
        int w, h;
        int initW, initH;  // GraphicsInitializator
        int androidW, androidH;  // ResolAND
    } cases[] = {
        {2560, 1440, 1600, 900, 1600, 900},  {1920, 1200, 1024, 640, 1280, 720}, {1920, 1080, 1280, 720, 1280, 720},
        {1600, 1200, 1024, 768, 1400, 1050}, {2048, 1536, 1024, 768, 1400, 1050}, {1280, 720, 0, 0, 0, 0},
        {1080, 1920, 0, 0, 0, 0},
    };
    for (auto& c : cases) {
        for (const char* script : {"GraphicsInitializator", "ResolAND"}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + script);
            start();
            trace.events.clear();
            trace.attach(e());
            // The reference is taken after start(), because it must belong to the engine of this
            // case.
            Screen& s = e().screen();
            // Display, window and render sizes start out equal, so a later difference in the
            // render size is the script's doing.
            s.displayWidth = s.width = s.renderWidth = c.w;
            s.displayHeight = s.height = s.renderHeight = c.h;
            // No frame runs after this, so the script has to change the resolution during the load
            // itself.
            load(std::string(R"({"objects": [{"name": "Setup", "components": [{"type": ")") + script + R"("}]}]})");
            const bool init = std::string(script) == "GraphicsInitializator";
            const int wantW = init ? c.initW : c.androidW, wantH = init ? c.initH : c.androidH;
            if (wantW == 0) {
                EXPECT_TRUE(trace.ofType("resolution").empty());
                EXPECT_EQ(s.renderWidth, c.w);
                EXPECT_EQ(s.renderHeight, c.h);
            } else {
                auto ev = trace.ofType("resolution");
                ASSERT_EQ(ev.size(), 1u);
                EXPECT_EQ(s.renderWidth, wantW);
                EXPECT_EQ(s.renderHeight, wantH);
                EXPECT_TRUE(s.fullScreen);
                EXPECT_EQ(s.refreshRate, 60);
            }
            EXPECT_EQ(s.displayWidth, c.w) << "the display keeps its resolution";
            if (!init) {
                // The text holds the display's size and not the lowered one: for 1920x1080 it is
                // "1920x1080" although rendering drops to 1280x720.
                EXPECT_EQ(object("Setup").getComponent<ResolAND>()->rez, std::to_string(c.w) + "x" + std::to_string(c.h));
            }
        }
    }
}

TEST_F(DisplaySetup, FrameRateIsCappedAtFiftyOnTheFirstTick) {
    trace.attach(e());
    load(R"({"objects": [{"name": "Setup", "components": [{"type": "FPSLow"}]}]})");
    // Loading leaves the target at -1; the cap arrives with the first tick.
    EXPECT_EQ(e().screen().targetFrameRate, -1);
    frames(1);
    EXPECT_EQ(e().screen().targetFrameRate, 50);
    ASSERT_EQ(trace.ofType("frame-rate").size(), 1u);
}

TEST(FPSReadout, FormatsMillisecondsAndWholeFrames) {
    // One sixtieth of a second is 16.67 ms, shown as 16.7 with 60 fps. A time of zero must read 0
    // fps and not the result of a division by zero.
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {{1.0f / 60, "16.7 ms (60 fps)"}, {0.02f, "20.0 ms (50 fps)"}, {0.1f, "100.0 ms (10 fps)"},
                 {1.0f / 30, "33.3 ms (30 fps)"}, {0.0f, "0.0 ms (0 fps)"}};
    for (auto& c : cases) EXPECT_EQ(FPSDisplay::readout(c.seconds), c.text) << c.seconds;
}

TEST_F(DisplaySetup, ReadoutSettlesOnTheFrameTimeAndSitsTopLeft) {
    load(R"({"objects": [{"name": "FPS", "components": [{"type": "FPSDisplay"}]}]})");
    seconds(3);  // the average has long converged at a steady 60 frames per second
    // The label must be the same single command in both passes, so layout and painting agree.
    for (OverlayPass pass : {OverlayPass::Layout, OverlayPass::Paint}) {
        auto list = e().overlay().commands(pass);
        ASSERT_EQ(list.size(), 1u);
        const DrawCommand& label = list[0];
        EXPECT_EQ(label.text, "16.7 ms (60 fps)");
        EXPECT_EQ(label.style.alignment, TextAnchor::UpperLeft);
        // Whole-number arithmetic gives 720 * 5 / 100 = 36 here, and 720 * 2 / 100 = 14, not 14.4,
        // for the height below.
        EXPECT_EQ(label.style.fontSize, 720 * 5 / 100);
        EXPECT_FLOAT_EQ(label.rect.width, 1280);
        EXPECT_FLOAT_EQ(label.rect.height, 720 * 2 / 100);
        EXPECT_EQ(label.color, (Rgba{10, 10, 10.5f, 10}));
    }
}

}  // namespace
