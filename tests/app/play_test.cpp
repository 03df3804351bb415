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

#include <fmt/format.h>

#include <algorithm>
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
            auto j = gloam::testing::parseJson(line);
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
        if (auto j = gloam::testing::parseJson(line); j["type"] == "sound") sounds.push_back(j);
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
        EXPECT_LT(pictureStats(w, dark).mean, lit / 2) << "the dark beside it";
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
// (through the board's view), as a `tap` line that a headless replay repeats. Escape on the
// options panel is its back control; on the main panel it does nothing.
TEST_F(Play, AClickOnAMenuControlTriggersItAndEscapeGoesBack) {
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
        auto escape = [&] { window.inject(key(K::KeyDown, "Escape")), window.inject(key(K::KeyUp, "Escape")); };
        if (frame == 40) escape();  // the main panel: nothing
        if (frame == 60) window.inject(pointer(K::PointerDown, 2, 2)), window.inject(pointer(K::PointerUp, 2, 2));
        if (frame == 70) click("Menu/Options_F");
        if (frame == 120) escape();  // back to the main panel
        if (frame == 140) escape();  // nothing again
    };
    ASSERT_EQ(play(o), 0) << errors;
    EXPECT_NE(timeline.find("> tap Menu/Options_F"), std::string::npos) << timeline;
    EXPECT_NE(timeline.find("> tap Options/OptionsBack"), std::string::npos) << timeline;
    EXPECT_EQ(timeline.find("> tap Options/OptionsBack"), timeline.rfind("> tap")) << "Escape on the main panel taps nothing";
    std::vector<std::string> switches;
    for (auto& line : readLines(dir / "play.jsonl"))
        if (auto j = gloam::testing::parseJson(line); j["type"] == "active" && (j["object"] == "Menu" || j["object"] == "Options"))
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

// A first run played by mouse alone, from the boot scene: the language, the new game and the
// loading screen's control clicked where the pictures show them, as a player would; the intro
// then opens the level.
TEST_F(Play, FromTheBootSceneToTheLevelByClicksAlone) {
    const fs::path dir = tempDir();
    auto o = options(sourceDir() / "scenes", dir);
    o.run.display = std::pair{96, 54};
    o.renderSize.reset();
    o.width = 96, o.height = 54;
    o.run.seconds = 72;  // the intro hands over to "Level1d" at 71
    o.run.events = dir / "play.jsonl";
    std::optional<gloam::RenderView> view;
    o.beforePresent = [&](Window&, const SceneRenderer& renderer, int64_t) { view = renderer.view(); };
    const std::map<int64_t, const char*> clicks = {{450, "ENGLEN"}, {630, "StartGame"}, {990, "LoadLevel"}};
    o.beforeFrame = [&](Engine& engine, Window& window, int64_t frame) {
        auto it = clicks.find(frame);
        if (it == clicks.end()) return;
        auto control = engine.findForTool(it->second);
        ASSERT_TRUE(view && view->board && control) << it->second;
        const auto [x, y] = windowPixel(*view, control->transform().position(), window);
        window.inject(pointer(WindowEvent::Kind::PointerDown, x, y));
        window.inject(pointer(WindowEvent::Kind::PointerUp, x, y));
    };
    ASSERT_EQ(play(o), 0) << errors;
    std::vector<std::string> names;
    for (const std::string& s : scenes(readLines(dir / "play.jsonl"))) names.push_back(s.substr(0, s.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"Boot", "Leng", "MainMenu", "LoadGame", "IntroS", "Level1d"})) << timeline;
    for (const char* tap : {"> tap Canvas/ENGLEN", "> tap Menu/StartGame", "> tap BattnLogo/LoadLevel"})
        EXPECT_NE(timeline.find(tap), std::string::npos) << tap;
}

// Escape in the level: nothing during the intro (the overlay is off); with the touch controls on it
// pauses the game under the pause menu (time stands still, keys and touches do nothing), Escape
// again goes on; paused again, a click on the pause overlay's main-menu control leaves for
// "MainMenu". The recording, made while game time stood still, replays headless to the same
// event log.
TEST_F(Play, EscapePausesTheLevelUnderItsPauseMenuAndTheRecordingReplays) {
    const fs::path dir = tempDir();
    auto o = options(sourceDir() / "scenes", dir);
    o.run.start = "Level1d";
    o.run.display = std::pair{96, 54};
    o.renderSize.reset();
    o.width = 96, o.height = 54;
    o.run.seconds = 44;
    o.run.events = dir / "play.jsonl";
    o.record = dir / "session.txt";
    std::vector<gloam::RenderButton> buttons;
    o.beforePresent = [&](Window&, const SceneRenderer& renderer, int64_t) { buttons = renderer.buttons(); };
    std::map<int64_t, double> time;        // game time before each frame
    std::map<int64_t, gloam::Vec3> where;  // the player's place
    o.beforeFrame = [&](Engine& engine, Window& window, int64_t frame) {
        using K = WindowEvent::Kind;
        time[frame] = engine.clock().time();
        if (auto kit = gloam::FirstPersonKit::find()) where[frame] = kit->object().transform().position();
        const auto press = [&](int64_t at, const char* name) {
            if (frame == at) window.inject(key(K::KeyDown, name));
            if (frame == at + 1) window.inject(key(K::KeyUp, name));
        };
        press(600, "Escape");  // the intro: nothing
        press(2300, "Escape");  // 38.3 s: paused
        if (frame == 2310) window.inject(key(K::KeyDown, "W"));
        if (frame == 2330) window.inject(key(K::KeyUp, "W"));
        press(2335, "Space");
        if (frame == 2340) window.inject(pointer(K::PointerDown, 60, 30)), window.inject(pointer(K::PointerUp, 60, 30));
        press(2400, "Escape");  // going on
        if (frame == 2420) window.inject(key(K::KeyDown, "W"));
        if (frame == 2450) window.inject(key(K::KeyUp, "W"));
        press(2460, "Escape");  // paused again
        if (frame == 2520) {
            // The pause overlay's main-menu control, where the picture shows it.
            const auto it = std::find_if(buttons.begin(), buttons.end(),
                                         [](auto& b) { return b.object && b.object->name() == "MainMenuButton"; });
            ASSERT_NE(it, buttons.end());
            const int x = int((it->x0 + it->x1) * 0.5f * float(window.width()));
            const int y = int((it->y0 + it->y1) * 0.5f * float(window.height()));
            window.inject(pointer(K::PointerDown, x, y)), window.inject(pointer(K::PointerUp, x, y));
        }
    };
    ASSERT_EQ(play(o), 0) << errors;
    const size_t firstPause = timeline.find("> pause");
    ASSERT_NE(firstPause, std::string::npos) << timeline;
    EXPECT_EQ(timeline.substr(timeline.rfind('\n', firstPause) + 1, 8), "  38.333") << "no pause in the intro";
    for (int64_t f = 2302; f <= 2401; ++f) ASSERT_EQ(time[f], time[2302]) << "time stands still, frame " << f;
    EXPECT_GT(time[2403], time[2302]) << "and goes on";
    EXPECT_EQ(where[2401], where[2302]) << "a held key does not walk a paused player";
    EXPECT_GT(where[2452].z - where[2420].z, 0.5f) << "it walks once the game goes on";
    for (const char* line : {"> pause", "> resume", "> tap OVLY/PauseOVLY/MainMenuButton"})
        EXPECT_NE(timeline.find(line), std::string::npos) << line << "\n" << timeline;
    EXPECT_EQ(timeline.find("> accel"), std::string::npos) << "no jolt while paused";
    EXPECT_EQ(timeline.find("> press"), std::string::npos) << "no touch while paused";
    const auto seen = scenes(readLines(dir / "play.jsonl"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().substr(0, 9), "MainMenu ") << "the pause menu's control leaves the level";

    const auto recorded = readLines(dir / "session.txt");
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](auto& l) { return l.find("+100 resume") != std::string::npos; }))
        << "the resume, 100 frames into the standing time:\n" << ::testing::PrintToString(recorded);
    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"run", "--start", "Level1d", "--display", "96x54", "--data", (dir / "replay").string(),
                                     "--input", (dir / "session.txt").string(), "--events", (dir / "run.jsonl").string()},
                                    out, err),
              0)
        << err.str();
    const auto played = readLines(dir / "play.jsonl"), replayed = readLines(dir / "run.jsonl");
    ASSERT_EQ(played.size(), replayed.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], replayed[i]) << "event " << i;
}

// The level's touch controls in the window, as a phone player uses them once the intro hands
// over: the torch button works the torch; the pause button pauses under the pause overlay, which
// shows its own controls alone (the level's others come back with the continue control, which
// goes on); a finger dragged on the stick walks the player; a drag turns the view only when it
// begins in the look area.
TEST_F(Play, TheLevelsTouchControlsWorkTheTorchThePauseTheStickAndTheLook) {
    const fs::path dir = tempDir();
    auto o = options(sourceDir() / "scenes", dir);
    o.run.start = "Level1d";
    o.run.display = std::pair{96, 54};
    o.renderSize.reset();
    o.width = 96, o.height = 54;
    o.run.seconds = 42;
    std::vector<gloam::RenderButton> buttons;
    gloam::RenderArea stick, look;
    o.beforePresent = [&](Window&, const SceneRenderer& renderer, int64_t) {
        buttons = renderer.buttons();
        stick = renderer.stickArea(), look = renderer.lookArea();
    };
    std::map<int64_t, std::vector<std::string>> shown;  // the buttons drawn before a frame
    std::map<int64_t, gloam::Vec3> where;
    std::map<int64_t, float> yaw;
    o.beforeFrame = [&](Engine&, Window& window, int64_t frame) {
        using K = WindowEvent::Kind;
        for (auto& b : buttons) shown[frame].push_back(b.object ? b.object->name() : "");
        if (auto kit = gloam::FirstPersonKit::find()) where[frame] = kit->object().transform().position(), yaw[frame] = kit->yaw();
        const auto at = [&](float u, float v) { return std::pair{int(u * float(window.width())), int(v * float(window.height()))}; };
        const auto click = [&](const char* name) {
            const auto it = std::find_if(buttons.begin(), buttons.end(), [&](auto& b) { return b.object && b.object->name() == name; });
            ASSERT_NE(it, buttons.end()) << name << " is not drawn at frame " << frame;
            const auto [x, y] = at((it->x0 + it->x1) * 0.5f, (it->y0 + it->y1) * 0.5f);
            window.inject(pointer(K::PointerDown, x, y)), window.inject(pointer(K::PointerUp, x, y));
        };
        const auto drag = [&](int64_t from, float u, float v, float du, float dv) {
            const auto [x, y] = at(u, v);
            const auto [x1, y1] = at(u + du, v + dv);
            if (frame == from) window.inject(pointer(K::PointerDown, x, y));
            if (frame == from + 2) window.inject(pointer(K::PointerMove, x1, y1));
            if (frame == from + 40) window.inject(pointer(K::PointerUp, x1, y1));
        };
        if (frame == 2300) click("TorchButton");
        if (frame == 2320) click("PauseButton");
        if (frame == 2340) click("ContinueButton");
        // Up on the stick (its centre, then half its height up): forward, the way the player faces.
        drag(2360, (stick.x0 + stick.x1) * 0.5f, (stick.y0 + stick.y1) * 0.5f, 0, -(stick.y1 - stick.y0) * 0.5f);
        drag(2420, 0.3f, 0.1f, 0.1f, 0);                                               // the upper left: no turn
        drag(2480, (look.x0 + look.x1) * 0.5f, (look.y0 + look.y1) * 0.5f, -0.1f, 0);  // the look area: a turn
    };
    ASSERT_EQ(play(o), 0) << errors;
    for (const char* line : {"> tap OVLY/TorchButton", "light TorchBeam switched on", "> pause", "> resume"})
        EXPECT_NE(timeline.find(line), std::string::npos) << line << "\n" << timeline;
    auto drawn = [&](int64_t frame, const char* name) {
        auto& v = shown[frame];
        return std::find(v.begin(), v.end(), name) != v.end();
    };
    EXPECT_TRUE(drawn(2310, "TorchButton") && drawn(2310, "PauseButton"));
    EXPECT_FALSE(drawn(2310, "MainMenuButton")) << "the pause overlay is closed while the game runs";
    EXPECT_TRUE(drawn(2330, "ContinueButton") && drawn(2330, "MainMenuButton"));
    EXPECT_FALSE(drawn(2330, "TorchButton")) << "paused, the pause overlay's controls alone";
    EXPECT_TRUE(drawn(2350, "TorchButton"));
    EXPECT_GT((where[2400] - where[2362]).length(), 1.5f) << "the finger on the stick walks the player";
    EXPECT_EQ(yaw[2460], yaw[2420]) << "a drag in the upper left turns nothing";
    EXPECT_LT(yaw[2520], yaw[2480] - 1) << "a drag in the look area turns the view left";
}

// Each ending played in the window from the shipped input scripts, on foot as a player does it:
// the film ending after the 24 relics, the cut-scene ending through the totems' shrine, and death
// by the monster. The window's run reaches the ending's screens with the event log of `gloam run`,
// event for event. A small display keeps the software GL's pictures cheap (the event log does not
// depend on the picture).
struct Ending {
    const char* script;
    double seconds;
    const char* screen;  // the scene the ending opens
};

class PlayEndings : public Play, public ::testing::WithParamInterface<Ending> {};

TEST_P(PlayEndings, ReachTheirScreenWithTheEventLogOfTheHeadlessRun) {
    const Ending& ending = GetParam();
    const fs::path dir = tempDir();
    const std::string script = (sourceDir() / "scenes" / "input" / ending.script).string();
    const std::string seconds = fmt::format("{}", ending.seconds);
    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"run", "--start", "Level1d", "--display", "96x54", "--data", (dir / "run").string(),
                                     "--input", script, "--seconds", seconds, "--events", (dir / "run.jsonl").string()},
                                    out, err),
              0)
        << err.str();
    auto o = options(sourceDir() / "scenes", dir);
    o.run.start = "Level1d";
    o.run.display = std::pair{96, 54};
    o.renderSize.reset();  // the display's resolution: the game's own
    o.width = 96, o.height = 54;
    o.run.input = script;
    o.run.seconds = ending.seconds;
    o.run.events = dir / "play.jsonl";
    int pictures = 0;
    o.beforePresent = [&](Window&, const SceneRenderer&, int64_t) { ++pictures; };
    ASSERT_EQ(play(o), 0) << errors;
    const auto played = readLines(dir / "play.jsonl"), ran = readLines(dir / "run.jsonl");
    const auto seen = scenes(played);
    ASSERT_TRUE(std::any_of(seen.begin(), seen.end(), [&](auto& s) { return s.rfind(std::string(ending.screen) + " ", 0) == 0; }))
        << ending.screen << " not reached: " << ::testing::PrintToString(seen);
    ASSERT_EQ(played.size(), ran.size());
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], ran[i]) << "event " << i;
    EXPECT_GT(pictures, int(ending.seconds * 3)) << "the window showed the way";
}

INSTANTIATE_TEST_SUITE_P(ShippedScripts, PlayEndings,
                         ::testing::Values(Ending{"playthrough.txt", 300, "Rezultat"}, Ending{"quests.txt", 115, "Rezultat"},
                                           Ending{"monster-hunt.txt", 122, "DeadL"}),
                         [](const auto& info) {
                             std::string name = info.param.script;
                             name = name.substr(0, name.find('.'));
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(Play, ABadOptionOrNoWindowIsAClearFailure) {
    std::ostringstream out, err;
    EXPECT_EQ(gloam::app::gloamMain({"play", "--size", "0x10"}, out, err), gloam::app::kExitUsage);
    EXPECT_NE(err.str().find("--size"), std::string::npos) << err.str();
}

}  // namespace
