// `gloam play` with no display (SDL's offscreen video, dummy audio): the shipped tour reaches the
// same scenes as a headless run, held keys walk, a click presses a control, and a session made
// from synthetic mouse and key events replays under `gloam run` to the same event log.
#include "Cli.h"
#include "Play.h"

#include "engine_fixture.h"
#include "render_fixture.h"

#include <gloam/engine.h>
#include <gloam/camera_ray.h>
#include <gloam/first_person_kit.h>
#include <gloam/render.h>
#include <gloam/window.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using gloam::Engine;
using gloam::Image;
using gloam::SceneRenderer;
using gloam::Window;
using gloam::WindowEvent;

namespace {

// This program links the window: `gloam play` runs here instead of handing over to gloam-play.
const bool kPlayLinked = (gloam::app::setPlayGame(&gloam::app::playGame), true);

class Play : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // ctest sets these too; a test run by hand without a display needs them as well.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    static std::vector<std::string> readLines(const fs::path& file) {
        std::vector<std::string> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    static std::vector<std::string> scenes(const std::vector<std::string>& events) {
        std::vector<std::string> out;
        for (auto& line : events) {
            auto j = nlohmann::json::parse(line);
            if (j["type"] == "scene") out.push_back(j["name"].get<std::string>() + " at frame " + std::to_string(j["frame"].get<int>()));
        }
        return out;
    }
    // A room: the player at the origin facing +z, a control 5 m ahead at eye height that plays a
    // click when touched, a floor; its own scenes folder.
    fs::path room() {
        const fs::path dir = tempDir();
        std::ofstream(dir / "build.json") << R"({"scenes": ["Room"]})";
        std::ofstream(dir / "Room.json") << R"({"objects": [
          {"name": "Fader", "components": [{"type": "FadeInOut", "fadeOutTexture": "black"}]},
          {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [40, 0.2, 40]}]},
          {"name": "Player", "tag": "Player", "components": [
            {"type": "CharacterController", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "FirstPersonKit", "walkSpeed": 3, "camera": "Player/MainCamera"},
            {"type": "TouchLook", "horizontalSensitivity": 0.5, "verticalSensitivity": 0.5}],
           "children": [{"name": "MainCamera", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]}]},
          {"name": "Start", "position": [0, 1.6, 8], "components": [
            {"type": "Collider", "size": [2, 2, 0.2]},
            {"type": "SoundEmitter", "clip": {"name": "click", "length": 0.1}},
            {"type": "TouchButton", "onPress": [{"target": "Start", "operation": "Play"}]}]}
        ]})";
        return dir;
    }
    gloam::app::PlayOptions options(const fs::path& scenesDir, const fs::path& dir) {
        gloam::app::PlayOptions o;
        o.run.scenes = scenesDir;
        o.run.data = dir / "data";
        o.width = 160, o.height = 90;  // the screen's 16:9: the window's centre is the screen's
        o.renderSize = std::pair{64, 36};  // software GL: a small picture keeps the tests fast
        o.unpaced = true;
        return o;
    }
    int play(const gloam::app::PlayOptions& o) {
        std::ostringstream out, err;
        const int status = gloam::app::playGame(o, out, err);
        timeline = out.str();
        errors = err.str();
        return status;
    }
    static WindowEvent key(WindowEvent::Kind k, const char* name) {
        WindowEvent e;
        e.kind = k;
        e.key = name;
        return e;
    }
    static WindowEvent pointer(WindowEvent::Kind k, int x, int y) {
        WindowEvent e;
        e.kind = k;
        e.x = x, e.y = y;
        return e;
    }
    std::string timeline, errors;
};

TEST_F(Play, TheShippedTourReachesTheMenuAndTheLevelAsTheHeadlessRunDoes) {
    const fs::path dir = tempDir();
    const std::string tour = (sourceDir() / "scenes" / "input" / "first-run.txt").string();
    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"run", "--data", (dir / "run").string(), "--input", tour, "--events",
                                     (dir / "run.jsonl").string()},
                                    out, err),
              0)
        << err.str();
    auto o = options((sourceDir() / "scenes"), dir);
    o.run.input = tour;
    o.run.events = dir / "play.jsonl";
    o.run.seconds = 72;  // "Level1d" opens at 70.5 s
    ASSERT_EQ(play(o), 0) << errors;
    const auto seen = scenes(readLines(dir / "play.jsonl"));
    auto ran = scenes(readLines(dir / "run.jsonl"));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen, std::vector<std::string>(ran.begin(), ran.begin() + std::min(ran.size(), seen.size())));
    auto has = [&](const char* name) {
        return std::any_of(seen.begin(), seen.end(), [&](auto& s) { return s.rfind(name, 0) == 0; });
    };
    EXPECT_TRUE(has("MainMenu "));
    EXPECT_TRUE(has("Level1d "));
}

TEST_F(Play, HeldKeysWalkThePlayerAndLettingGoStopsIt) {
    const fs::path scenesDir = room(), dir = tempDir();
    auto o = options(scenesDir, dir);
    o.run.seconds = 2;
    std::map<int64_t, float> z;  // the player's z before each frame
    o.beforeFrame = [&](Engine& engine, Window& window, int64_t frame) {
        if (auto kit = gloam::FirstPersonKit::find()) z[frame] = kit->object().transform().position().z;
        if (frame == 10) window.inject(key(WindowEvent::Kind::KeyDown, "W"));
        if (frame == 40) window.inject(key(WindowEvent::Kind::KeyUp, "W"));
        if (frame == 50) window.inject(key(WindowEvent::Kind::KeyDown, "Down"));
        if (frame == 60) window.inject(key(WindowEvent::Kind::KeyUp, "Down"));
        (void)engine;
    };
    ASSERT_EQ(play(o), 0) << errors;
    EXPECT_NEAR(z[10], 0, 1e-4) << "standing before the key";
    EXPECT_NEAR(z[41], 1.5, 0.06) << "30 frames at 3 m/s forward";
    EXPECT_NEAR(z[50], z[41], 1e-4) << "let go: it stands";
    EXPECT_NEAR(z[61], z[50] - 0.5, 0.06) << "10 frames back";
    EXPECT_NEAR(z[100], z[61], 1e-4);
    EXPECT_NE(timeline.find("> stick 0 1"), std::string::npos) << timeline;
}

TEST_F(Play, AClickOnAControlPressesItThroughTheMainCamera) {
    const fs::path scenesDir = room(), dir = tempDir();
    auto o = options(scenesDir, dir);
    o.run.seconds = 1;
    o.run.events = dir / "e.jsonl";
    o.beforeFrame = [&](Engine&, Window& window, int64_t frame) {
        if (frame == 5) window.inject(pointer(WindowEvent::Kind::PointerDown, 8, 8));  // beside it: nothing
        if (frame == 7) window.inject(pointer(WindowEvent::Kind::PointerUp, 8, 8));
        if (frame == 20) window.inject(pointer(WindowEvent::Kind::PointerDown, 80, 45));  // on it
        if (frame == 22) window.inject(pointer(WindowEvent::Kind::PointerUp, 80, 45));
    };
    ASSERT_EQ(play(o), 0) << errors;
    std::vector<nlohmann::json> sounds;
    for (auto& line : readLines(dir / "e.jsonl"))
        if (auto j = nlohmann::json::parse(line); j["type"] == "sound") sounds.push_back(j);
    ASSERT_EQ(sounds.size(), 1u) << timeline;
    EXPECT_EQ(sounds[0]["object"], "Start");
    EXPECT_EQ(sounds[0]["frame"], 20);
    EXPECT_NE(timeline.find("> press 640 360"), std::string::npos) << timeline;
}

// Keys, the stick, a click, a drag that turns the view, a jolt and the window closed: the
// recording replays headless, event for event.
TEST_F(Play, ARecordingReplaysHeadlessToTheSameEventLog) {
    const fs::path scenesDir = room(), dir = tempDir();
    auto o = options(scenesDir, dir);
    o.run.events = dir / "play.jsonl";
    o.run.seed = 7;
    o.record = dir / "session.txt";
    // Where the player ends up and faces is in both logs: a script line played with the window's.
    std::ofstream(dir / "inspect.txt") << "0.9 inspect Player\n0.9 inspect MainCamera\n";
    o.run.input = dir / "inspect.txt";
    float yawAfterDrag = 0;
    o.beforeFrame = [&](Engine&, Window& window, int64_t frame) {
        using K = WindowEvent::Kind;
        if (frame == 3) window.inject(key(K::KeyDown, "W"));
        if (frame == 4) window.inject(key(K::KeyDown, "D"));
        if (frame == 20) window.inject(key(K::KeyUp, "W")), window.inject(key(K::KeyUp, "D"));
        if (frame == 25) window.inject(pointer(K::PointerDown, 80, 45));
        if (frame == 27) window.inject(pointer(K::PointerUp, 80, 45));
        if (frame == 30) window.inject(pointer(K::PointerDown, 10, 80));  // a drag turns the view
        for (int i = 1; i <= 5; ++i)
            if (frame == 30 + i) window.inject(pointer(K::PointerMove, 10 + 4 * i, 80));
        if (frame == 37) window.inject(pointer(K::PointerUp, 30, 80));
        if (frame == 38)
            if (auto kit = gloam::FirstPersonKit::find()) yawAfterDrag = kit->yaw();
        if (frame == 40) window.inject(key(K::KeyDown, "E"));
        if (frame == 41) window.inject(key(K::KeyUp, "E"));
        if (frame == 45) window.inject(key(K::KeyDown, "Space"));
        if (frame == 60) window.inject(WindowEvent{});  // the window closed
    };
    ASSERT_EQ(play(o), 0) << errors;
    EXPECT_NEAR(yawAfterDrag, 20 * 8 * 0.5f, 1e-3) << "20 window pixels are 160 screen pixels, 0.5 degrees each";
    const auto recorded = readLines(dir / "session.txt");
    const std::string text = [&] {
        std::string s;
        for (auto& l : recorded) s += l + "\n";
        return s;
    }();
    for (const char* verb : {" stick ", " press ", " release ", " look ", " key E", " accel ", " inspect Player", " quit"})
        EXPECT_NE(text.find(verb), std::string::npos) << verb << " in\n" << text;

    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"run", "--scenes", scenesDir.string(), "--data", (dir / "replay").string(), "--seed",
                                     "7", "--input", (dir / "session.txt").string(), "--events",
                                     (dir / "run.jsonl").string()},
                                    out, err),
              0)
        << err.str();
    const auto played = readLines(dir / "play.jsonl"), replayed = readLines(dir / "run.jsonl");
    ASSERT_GE(played.size(), 4u);  // the scene, the click's sound, the two inspects
    EXPECT_EQ(played, replayed) << text;
}

// The window's own pixels, as a picture.
Image windowPicture(const Window& window) {
    Image image;
    image.width = window.width(), image.height = window.height();
    window.readPixels(image.rgba);
    return image;
}

// Where a point of the scene shows in the window, through the view the picture was drawn from
// (the picture fills the window: tests keep the window in the screen's shape).
std::pair<int, int> windowPixel(const gloam::RenderView& view, gloam::Vec3 at, const Window& window) {
    const gloam::Vec3 local = view.camera.rotation.inverse() * (at - view.camera.position);
    const float t = std::tan(view.camera.verticalFovDegrees * gloam::kDegToRad * 0.5f);
    const float vx = 0.5f + local.x / (local.z * t * view.camera.aspect) * 0.5f;
    const float vy = 0.5f + local.y / (local.z * t) * 0.5f;
    return {int(std::lround(vx * float(window.width()))), int(std::lround((1 - vy) * float(window.height())))};
}

// The window shows the renderer's picture, scaled into it with black bars where the shape differs,
// at the rendering resolution the game sets as it goes: 1920x1200 at the start, 1024x640 once a
// GraphicsInitializator starts (its table for that display), a lamp's pool on the left and the
// dark on the right of either.
TEST_F(Play, TheWindowShowsTheGamesPictureAtTheResolutionTheGameSetsScaledToTheWindow) {
    const fs::path scenesDir = tempDir(), dir = tempDir();
    std::ofstream(scenesDir / "build.json") << R"({"scenes": ["Floor"]})";
    std::ofstream(scenesDir / "Floor.json") << R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 6, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [20, 0.2, 20]}]},
      {"name": "Lamp", "position": [-3, 2, 0], "components": [{"type": "Light", "range": 4}]},
      {"name": "Later", "active": false, "components": [{"type": "GraphicsInitializator"}]}
    ]})";
    std::ofstream(dir / "later.txt") << "0.5 activate Later\n";
    auto o = options(scenesDir, dir);
    o.renderSize.reset();  // the game's own resolution
    o.run.display = std::pair{1920, 1200};
    o.run.input = dir / "later.txt";
    o.run.seconds = 1.5;
    o.width = 160, o.height = 100;  // the display's shape: the picture fills the window
    struct Shown {
        int64_t frame;
        int width, height;
        Image window, picture;
    };
    std::vector<Shown> shown;
    o.beforeFrame = [&](Engine&, Window& window, int64_t frame) {
        if (frame == 70) window.setSize(240, 100);  // wider: bars left and right
    };
    o.beforePresent = [&](Window& window, const SceneRenderer& renderer, int64_t frame) {
        Shown s{frame, renderer.width(), renderer.height(), windowPicture(window), {}};
        renderer.readPixels(s.picture);
        shown.push_back(std::move(s));
    };
    ASSERT_EQ(play(o), 0) << errors;
    ASSERT_GE(shown.size(), 4u);
    bool early = false, late = false, wide = false;
    for (const Shown& s : shown) {
        SCOPED_TRACE("the picture of frame " + std::to_string(s.frame));
        if (s.frame <= 30) {
            EXPECT_EQ(std::pair(s.width, s.height), std::pair(1920, 1200));
            early = true;
        } else if (s.frame > 31) {
            EXPECT_EQ(std::pair(s.width, s.height), std::pair(1024, 640)) << "the size the game set at 0.5 s";
            late = true;
        }
        const Image& w = s.window;
        ASSERT_GT(w.width, 0);
        using gloam::testing::pictureStats;
        using gloam::testing::Region;
        // The picture's place: all of a 160x100 window, the middle 160 of a 240x100 one.
        const float x0 = w.width > 200 ? 40.0f / 240 : 0, x1 = 1 - x0;
        const Region pool{x0 + (x1 - x0) * 0.05f, 0.3f, x0 + (x1 - x0) * 0.45f, 0.7f};
        const Region dark{x0 + (x1 - x0) * 0.55f, 0.3f, x0 + (x1 - x0) * 0.95f, 0.7f};
        const double lit = pictureStats(w, pool).mean;
        EXPECT_GT(lit, 25) << "the lamp's pool, in the window";
        EXPECT_LT(pictureStats(w, dark).mean, 8) << "the dark beside it";
        // The window shows the renderer's frame: the same brightness where the two are compared.
        EXPECT_NEAR(lit, pictureStats(s.picture, {0.05f, 0.3f, 0.45f, 0.7f}).mean, 6);
        if (w.width > 200) {
            wide = true;
            EXPECT_LT(pictureStats(w, {0, 0, 0.15f, 1}).mean, 0.5) << "the bar on the left is black";
            EXPECT_LT(pictureStats(w, {0.85f, 0, 1, 1}).mean, 0.5) << "the bar on the right is black";
        }
    }
    EXPECT_TRUE(early && late && wide);
}

// Menus have no camera: they are shown as a board, and a click on one of its controls reaches it
// (through the board's view), as a `tap` line that a headless replay repeats.
TEST_F(Play, AClickOnAMenuControlTriggersIt) {
    const fs::path dir = tempDir();
    auto o = options(sourceDir() / "scenes", dir);
    o.run.start = "MainMenu";
    o.run.seconds = 2.5;
    o.run.events = dir / "play.jsonl";
    o.record = dir / "session.txt";
    std::optional<gloam::RenderView> view;
    o.beforePresent = [&](Window&, const SceneRenderer& renderer, int64_t) { view = renderer.view(); };
    o.beforeFrame = [&](Engine& engine, Window& window, int64_t frame) {
        using K = WindowEvent::Kind;
        // Where the control shows in the last picture (the board frames what is on, so it moves
        // when a panel opens).
        auto click = [&](const char* name) {
            ASSERT_TRUE(view && engine.find(name)) << name;
            const auto [x, y] = windowPixel(*view, engine.find(name)->transform().position(), window);
            window.inject(pointer(K::PointerDown, x, y));
            window.inject(pointer(K::PointerUp, x, y));
        };
        if (frame == 60) window.inject(pointer(K::PointerDown, 2, 2)), window.inject(pointer(K::PointerUp, 2, 2));
        if (frame == 70) click("Menu/Options_F");
        if (frame == 120) click("Options/OptionsBack");
    };
    ASSERT_EQ(play(o), 0) << errors;
    EXPECT_NE(timeline.find("> tap Menu/Options_F"), std::string::npos) << timeline;
    EXPECT_NE(timeline.find("> tap Options/OptionsBack"), std::string::npos) << timeline;
    std::vector<std::string> switches;
    for (auto& line : readLines(dir / "play.jsonl"))
        if (auto j = nlohmann::json::parse(line); j["type"] == "active" && (j["object"] == "Menu" || j["object"] == "Options"))
            switches.push_back(j["object"].get<std::string>() + (j["active"].get<bool>() ? " on" : " off") + " at frame " +
                               std::to_string(j["frame"].get<int>()));
    EXPECT_EQ(switches, (std::vector<std::string>{"Menu off at frame 70", "Options on at frame 70", "Menu on at frame 120",
                                                  "Options off at frame 120"}));

    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"run", "--start", "MainMenu", "--data", (dir / "replay").string(), "--input",
                                     (dir / "session.txt").string(), "--events", (dir / "run.jsonl").string()},
                                    out, err),
              0)
        << err.str();
    EXPECT_EQ(readLines(dir / "play.jsonl"), readLines(dir / "run.jsonl"));
}

TEST_F(Play, ABadOptionOrNoWindowIsAClearFailure) {
    std::ostringstream out, err;
    EXPECT_EQ(gloam::app::gloamMain({"play", "--size", "0x10"}, out, err), gloam::app::kExitUsage);
    EXPECT_NE(err.str().find("--size"), std::string::npos) << err.str();
}

}  // namespace
