// The fader's shared opacity and the boot scene's first fade and choice of scene.
#include "flow_fixture.h"

#include "GameSettings.h"

using namespace gloam;
using gloam::testing::FlowTest;

namespace {

constexpr double kFrame = 1.0 / 60;

class Fader : public FlowTest {
protected:
    // The cover drawn in a pass of the last frame (the first texture command).
    const DrawCommand* cover(OverlayPass pass) {
        for (auto& c : e().overlay().commands(pass))
            if (c.kind == DrawCommand::Kind::Texture) return &c;
        return nullptr;
    }
};

TEST_F(Fader, EverySceneOpensCoveredAndClearsAtTwiceTheSpeed) {
    struct Case {
        float speed;
        int framesToClear;  // full fade: 1 / (2 × speed) seconds
    };
    for (Case c : {Case{1.0f, 30}, Case{0.5f, 60}, Case{0.3f, 100}, Case{0.08f, 375}}) {
        SCOPED_TRACE(c.speed);
        start();
        load(emptyScene());
        FadeInOut::alpha = 0.2f;  // whatever the last scene left: FirstTick covers the screen again
        FadeInOut::fadeDir = +1;
        FadeInOut::fadeSpeed = c.speed;
        frames(1);
        EXPECT_EQ(FadeInOut::fadeDir, -1);
        EXPECT_NEAR(FadeInOut::alpha, 1 - 2 * c.speed * kFrame, 1e-5);
        const int half = c.framesToClear / 2;
        frames(half - 1);
        EXPECT_NEAR(FadeInOut::alpha, 1 - 2 * c.speed * half * kFrame, 1e-4);
        frames(c.framesToClear - half - 1);  // one frame short of the full fade
        EXPECT_GT(FadeInOut::alpha, 1e-3f);
        frames(2);
        EXPECT_EQ(FadeInOut::alpha, 0.0f);
        EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, c.speed);  // FirstTick keeps the rate
    }
}

TEST_F(Fader, OpacityIsClampedAndTheCoverStillDrawn) {
    struct Case {
        float alpha;
        int dir;
    };
    for (Case c : {Case{1, +1}, Case{0, -1}}) {
        load(emptyScene());
        frames(1);
        FadeInOut::alpha = c.alpha;
        FadeInOut::fadeDir = c.dir;
        frames(3);
        EXPECT_EQ(FadeInOut::alpha, c.alpha);
        for (OverlayPass pass : {OverlayPass::Layout, OverlayPass::Paint}) {
            const DrawCommand* d = cover(pass);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->color.a, c.alpha);
        }
    }
}

TEST_F(Fader, DrawsItsTextureOverTheWholeScreenAtItsDepthKeepingTheTint) {
    load(R"({"objects": [{"name": "Fader", "components": [
        {"type": "FadeInOut", "fadeOutTexture": "black", "drawDepth": -7}]}]})");
    e().overlay().setColor({0.5f, 0.25f, 1, 1});
    FadeInOut::fadeSpeed = 0.5f;
    frames(1);
    for (OverlayPass pass : {OverlayPass::Layout, OverlayPass::Paint}) {
        const DrawCommand* d = cover(pass);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->texture, "black");
        EXPECT_EQ(d->depth, -7);
        EXPECT_EQ(d->rect.x, 0);
        EXPECT_EQ(d->rect.y, 0);
        EXPECT_EQ(d->rect.width, float(e().screen().width));
        EXPECT_EQ(d->rect.height, float(e().screen().height));
        EXPECT_EQ(d->color.r, 0.5f);
        EXPECT_EQ(d->color.g, 0.25f);
        EXPECT_EQ(d->color.b, 1.0f);
    }
    // Each pass advances the shared opacity: the paint pass draws what it stands at after both.
    EXPECT_NEAR(cover(OverlayPass::Layout)->color.a, 1 - 0.5 * kFrame, 1e-5);
    EXPECT_NEAR(cover(OverlayPass::Paint)->color.a, 1 - 2 * 0.5 * kFrame, 1e-5);
}

TEST_F(Fader, TwoFadersInOneSceneFadeTwiceAsFastAndBothDraw) {
    load(R"({"objects": [{"name": "A", "components": [{"type": "FadeInOut"}]},
                        {"name": "B", "components": [{"type": "FadeInOut"}]}]})");
    FadeInOut::fadeSpeed = 0.5f;
    frames(15);
    EXPECT_NEAR(FadeInOut::alpha, 1 - 4 * 0.5 * 15 * kFrame, 1e-4);
    int covers = 0;
    for (auto& c : e().overlay().commands(OverlayPass::Paint)) covers += c.kind == DrawCommand::Kind::Texture;
    EXPECT_EQ(covers, 2);
}

TEST_F(Fader, ChangingDirectionMidFadeReversesFromWhereItStands) {
    load(emptyScene());
    FadeInOut::fadeSpeed = 0.5f;
    frames(30);  // half way to clear
    EXPECT_NEAR(FadeInOut::alpha, 0.5, 1e-4);
    e().sendMessage(object("Fader"), "fadeOut");
    EXPECT_EQ(FadeInOut::fadeDir, +1);
    frames(15);
    EXPECT_NEAR(FadeInOut::alpha, 0.75, 1e-4);
    e().sendMessage(object("Fader"), "fadeIn");
    frames(15);
    EXPECT_NEAR(FadeInOut::alpha, 0.5, 1e-4);
}

TEST_F(Fader, ClassValuesOutliveTheSceneAndTheNextSceneClearsAtTheLastRate) {
    boot({{"One", emptyScene()}, {"Two", emptyScene()}});
    frames(2);
    FadeInOut::set(+1, 0.5f);
    e().loadScene("Two");
    frames(1);  // the switch happens at the end of this frame
    EXPECT_EQ(e().sceneName(), "Two");
    frames(1);  // Two's fader: covered, clearing at 0.5
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.5f);
    EXPECT_NEAR(FadeInOut::alpha, 1 - 2 * 0.5 * kFrame, 1e-5);
}

// ---------------------------------------------------------------- the boot scene

class Boot : public FlowTest {
protected:
    void bootGame(std::optional<int> lengSett) {
        start();
        if (lengSett) e().settings().setInt(game::Keys::LengSett, *lengSett);
        auto store = e().settings().entries();
        boot({{"Boot", R"({"objects": [{"name": "Fader", "components": [{"type": "FadeInOut"}]},
                                       {"name": "StartLoad", "components": [{"type": "StartLoad"}]}]})"},
              {"Leng", emptyScene()},
              {"MainMenu", emptyScene()}});
        for (auto& [k, v] : store) e().settings().setInt(k, v);  // boot() made a fresh engine
    }
};

TEST_F(Boot, OnlyLanguageChosenGoesToTheMainMenu) {
    struct Case {
        std::optional<int> lengSett;
        const char* scene;
    };
    for (Case c : {Case{std::nullopt, "Leng"}, Case{0, "Leng"}, Case{2, "Leng"}, Case{-1, "Leng"}, Case{1, "MainMenu"}}) {
        SCOPED_TRACE(c.lengSett ? std::to_string(*c.lengSett) : "absent");
        bootGame(c.lengSett);
        auto* loaded = runUntilScene(c.scene, 6);
        ASSERT_NE(loaded, nullptr) << logText();
    }
}

TEST_F(Boot, FadesThenRequestsTheSceneAtFourAndAHalfSeconds) {
    bootGame(std::nullopt);
    frames(1);  // FirstTick: (+1, 1) over a cover that is already opaque
    EXPECT_EQ(FadeInOut::fadeDir, +1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 1.0f);
    EXPECT_EQ(FadeInOut::alpha, 1.0f);
    frames(29);  // 0.5 s: still covered
    EXPECT_EQ(FadeInOut::fadeDir, +1);
    EXPECT_EQ(FadeInOut::alpha, 1.0f);
    frames(1);
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.08f);

    auto* loaded = runUntilScene("Leng", 6);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NEAR(loaded->t, 4.5, 2 * kFrame);  // 4.5 s after FirstTick, which ran in frame 1
    EXPECT_EQ(loaded->frame, 271);
    // The cover had cleared at 0.16 per second for four seconds; the fader values stay (-1, 0.08).
    EXPECT_EQ(FadeInOut::fadeDir, -1);
    EXPECT_FLOAT_EQ(FadeInOut::fadeSpeed, 0.08f);
    EXPECT_NEAR(FadeInOut::alpha, 1 - 0.16 * (241 * kFrame), 1e-3);
    EXPECT_NEAR(FadeInOut::alpha, 0.36, 0.01);
}

TEST_F(Boot, RequestsItsSceneOnceAndNeverRetries) {
    start();
    boot({{"Boot", R"({"objects": [{"name": "StartLoad", "components": [{"type": "StartLoad"}]}]})"},
          {"MainMenu", emptyScene()}});  // no "Leng" in this build
    seconds(12);
    EXPECT_EQ(e().sceneName(), "Boot");
    int errors = 0;
    for (auto& l : e().log().lines()) errors += l.level == LogLevel::Error && l.text.find("Leng") != std::string::npos;
    EXPECT_EQ(errors, 1) << logText();
}

}  // namespace
