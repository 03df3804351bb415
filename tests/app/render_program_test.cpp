// Drawing the game: the shipped scenes through the real scripts and the renderer, and the
// program's --render option with the shot verb. Pictures are judged by statistics.
#include "Cli.h"
#include "FadeInOut.h"
#include "GameLooks.h"
#include "GameRegistry.h"

#include "render_fixture.h"

#include <gloam/first_person_kit.h>
#include <gloam/input.h>
#include <gloam/render.h>

#include <fstream>
#include <sstream>

using namespace gloam;
using namespace gloam::testing;
namespace fs = std::filesystem;

namespace {

class GameDrawing : public RenderTest {
protected:
    // The game's scripts and looks over the shipped scenes (or a scene of a few lines).
    Engine& startGame() {
        FadeInOut::resetClassValues();
        registry = app::gameRegistry();
        EngineConfig config;
        config.scenesDir = sourceDir() / "scenes";
        Engine& engine = start(config);
        app::installGameSystems(engine);
        app::installGameLooks(renderer());
        return engine;
    }
};

TEST_F(GameDrawing, TheBootSceneIsBlackUnderTheFaderAtItsStartAndNotAtFiveSeconds) {
    Engine& engine = startGame();
    ASSERT_TRUE(engine.boot());
    const Image start = frameAfter(1);
    EXPECT_LT(pictureStats(start).mean, 0.5) << "the fader's cover is opaque at the start";
    frames(int(5.0 * 60) - 1);
    const Image later = frameAfter(1);
    EXPECT_GT(pictureStats(later, {}, 12).litShare, 0.01) << "at 5 s the next scene shows through";
    EXPECT_EQ(renderer_->stats().glErrors, 0) << renderer_->stats().lastGlError;
}

TEST_F(GameDrawing, EveryShippedSceneDrawsWithoutGlErrors) {
    Engine& engine = startGame();
    ASSERT_TRUE(engine.loadBuildList());
    for (const std::string& scene : engine.buildList()) {
        ASSERT_TRUE(engine.loadSceneNow(scene)) << scene;
        frames(20);
        EXPECT_EQ(renderer_->stats().glErrors, 0) << scene << ": " << renderer_->stats().lastGlError;
        EXPECT_GE(renderer_->stats().drawCalls, 1) << scene;
    }
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(GameDrawing, TheTorchShinesFromTheEyeWhereverItsLightWasPlaced) {
    startGame();
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]},
      {"name": "Wall", "position": [0, 1.5, 6], "components": [{"type": "Collider", "size": [30, 6, 0.2]}]},
      {"name": "Torch", "position": [40, 0, -40], "components": [{"type": "Flashlight", "spotlight": "Torch/Beam:Light",
                                                                  "Onsound": "Torch/Click", "Offsound": "Torch/Click"}],
       "children": [{"name": "Beam", "rotation": [0, 180, 0], "components": [{"type": "Light", "kind": "spot", "range": 25, "spotAngle": 45, "intensity": 1.5}]},
                    {"name": "Click", "components": [{"type": "SoundEmitter"}]}]}
    ]})");
    const Region middle{0.4f, 0.35f, 0.6f, 0.65f};
    const double dark = pictureStats(frameAfter(2), middle).mean;  // the torch starts switched off
    e().input().pressKey("F");
    const Image on = frameAfter(1);
    EXPECT_GT(pictureStats(on, middle).mean, 2 * dark + 40) << "what the eye looks at is lit";
    obj("Eye").transform().setLocalEulerAngles({0, 30, 0});
    const Image turned = frameAfter(1);
    // Turned right, the wall ahead is seen from an angle and the pool moved with the view: the
    // picture's middle is still lit.
    EXPECT_GT(pictureStats(turned, middle).mean, 2 * dark + 30);
    e().input().pressKey("F");
    EXPECT_NEAR(pictureStats(frameAfter(1), middle).mean, dark, 3) << "switched off again";
}

// The level's rooms and passages have a ceiling over them, seen when the player looks up (lit by
// the viewer's own light), where outside the house the dark shows.
TEST_F(GameDrawing, TheLevelsRoomsAndPassagesHaveACeilingOverThem) {
    Engine& engine = startGame();
    ASSERT_TRUE(engine.boot("Level1d"));
    renderer_->setEnabled(false);  // nothing to see until the intro hands over
    engine.stepSeconds(37.5);
    renderer_->setEnabled(true);
    Ref<FirstPersonKit> kit = FirstPersonKit::find();
    ASSERT_TRUE(kit);
    auto lookingUp = [&](Vec3 at) {
        kit->place(at);
        kit->look(0, -80);
        return pictureStats(frameAfter(2), {0.3f, 0.3f, 0.7f, 0.7f}, 12).litShare;
    };
    const struct {
        const char* room;
        Vec3 at;
    } rooms[] = {{"the hall", {0, 0, 2}},          {"the great room", {0, 0, 20}}, {"the catacomb", {0, 0, -30}},
                 {"the workshop", {30, 0, 6}},     {"the east wing", {70, 0, 5}},  {"the kennel", {40, 0, 40}},
                 {"the quest wing", {5, 0, 65}},   {"the spider attic", {-42, 0, 38}},
                 {"the cellar", {0, 0, 40}},       {"the north passage", {16, 0, 32}},
                 {"the south passage", {40, 0, -2}}, {"the attic's passage", {-22, 0, 38}}};
    // The captions and touch controls over the picture are lit either way: the dark sky is what
    // they leave.
    const double sky = lookingUp({100, 0, 100});  // outside the house
    for (auto& r : rooms) EXPECT_GT(lookingUp(r.at), sky + 0.5) << r.room;
}

// A note's page (a TextLabel with "page") is a sheet over the picture's middle, not a line in
// the corner: the middle of a dark room turns light while it is shown.
TEST_F(GameDrawing, ANotesPageCoversThePicturesMiddle) {
    startGame();
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]},
      {"name": "OVLY", "tag": "OVLY", "children": [
        {"name": "Page", "active": false, "components": [{"type": "TextLabel", "page": true, "text": "They hid eight totems in the wing."}]},
        {"name": "Line", "components": [{"type": "TextLabel", "text": "a line in the corner"}]}]}
    ]})");
    const Region middle{0.3f, 0.3f, 0.7f, 0.6f};
    const double dark = pictureStats(frameAfter(1), middle).mean;
    e().findForTool("Page")->setActive(true);  // obj() finds active objects only
    const Image page = frameAfter(1);
    EXPECT_GT(pictureStats(page, middle).mean, dark + 100) << "the sheet";
    EXPECT_GT(pictureStats(page, middle).stddev, 5) << "with its text on it";
}

// ---------------------------------------------------------------- the program

class RenderedRun : public EngineTest {
protected:
    int gloam(std::vector<std::string> args, std::string* err = nullptr, std::string* out = nullptr) {
        setenv("LP_NUM_THREADS", "2", 0);
        std::ostringstream o, e;
        const int status = app::gloamMain(args, o, e);
        if (err) *err = e.str();
        if (out) *out = o.str();
        return status;
    }
    // Width and height from a PNG file's header; (0, 0) when it is not a PNG.
    static std::pair<int, int> pngSize(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        unsigned char h[24] = {};
        in.read(reinterpret_cast<char*>(h), sizeof h);
        if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
        auto be = [&](int at) { return int(h[at]) << 24 | int(h[at + 1]) << 16 | int(h[at + 2]) << 8 | int(h[at + 3]); };
        return {be(16), be(20)};
    }
};

TEST_F(RenderedRun, ShotsSaveTheFrameOfTheirTimeBesideTheInputOrWhereTheySay) {
    const fs::path dir = tempDir();
    fs::create_directories(dir / "in");
    std::ofstream(dir / "in" / "shots.txt") << "0.5 shot start.png\n1 shot pictures/one.png\n1 shot " << (dir / "abs.png").string()
                                            << "\n";
    std::string err, out;
    const int status = gloam({"run", "--data", (dir / "d").string(), "--render", "96x54", "--seconds", "1.1", "--input",
                              (dir / "in" / "shots.txt").string()},
                             &err, &out);
    EXPECT_EQ(status, 0) << err;
    for (const fs::path& f : {dir / "in" / "start.png", dir / "in" / "pictures" / "one.png", dir / "abs.png"})
        EXPECT_EQ(pngSize(f), std::pair(96, 54)) << f;
    EXPECT_NE(out.find("shot " + (dir / "in" / "start.png").string() + " (96x54)"), std::string::npos) << out;
}

TEST_F(RenderedRun, AShotWithoutRenderIsAnErrorOnItsLineAndNothingRuns) {
    const fs::path dir = tempDir();
    std::ofstream(dir / "s.txt") << "0.5 tap Nothing\n# a picture\n2 shot x.png\n";
    std::string err, out;
    EXPECT_EQ(gloam({"run", "--data", (dir / "d").string(), "--input", (dir / "s.txt").string()}, &err, &out), 1);
    EXPECT_NE(err.find((dir / "s.txt").string() + ":3: shot needs --render"), std::string::npos) << err;
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    std::ofstream(dir / "t.txt") << "1 shot\n";
    EXPECT_EQ(gloam({"run", "--data", (dir / "d").string(), "--render", "8x8", "--input", (dir / "t.txt").string()}, &err), 1);
    EXPECT_NE(err.find("t.txt:1: 'shot' takes: shot <file.png>"), std::string::npos) << err;
    for (const char* size : {"320", "0x90", "320x", "20000x10", "axb"}) {
        EXPECT_EQ(gloam({"run", "--render", size}, &err), app::kExitUsage) << size;
        EXPECT_NE(err.find("--render needs a size WxH"), std::string::npos) << err;
    }
}

TEST_F(RenderedRun, AShotThatCannotBeWrittenFailsTheRun) {
    const fs::path dir = tempDir();
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    std::ofstream(dir / "s.txt") << "0.1 shot blocker/x.png\n";
    std::string err;
    EXPECT_EQ(gloam({"run", "--data", (dir / "d").string(), "--render", "16x9", "--seconds", "0.2", "--input",
                     (dir / "s.txt").string()},
                    &err),
              1);
    EXPECT_NE(err.find("s.txt:1: shot: "), std::string::npos) << err;
}

}  // namespace
