#include "Play.h"

#include "FramePacer.h"
#include "Session.h"

#include <gloam/audio_device.h>
#include <gloam/audio_mixer.h>
#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/physics_system.h>
#include <gloam/render.h>
#include <gloam/touch_look.h>
#include <gloam/window.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>

namespace gloam::app {

namespace {

// Seconds a vibration shakes the picture.
constexpr double kShakeSeconds = 0.3;

/// Where the game's picture sits in the window: the screen's shape, as large as fits, centred.
struct Viewport {
    int x = 0, y = 0, width = 1, height = 1;  // window pixels, origin top left
};

Viewport fit(int windowWidth, int windowHeight, int pictureWidth, int pictureHeight) {
    Viewport v;
    if (windowWidth <= 0 || windowHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return v;
    const double scale = std::min(double(windowWidth) / pictureWidth, double(windowHeight) / pictureHeight);
    v.width = std::max(1, int(std::lround(pictureWidth * scale)));
    v.height = std::max(1, int(std::lround(pictureHeight * scale)));
    v.x = (windowWidth - v.width) / 2;
    v.y = (windowHeight - v.height) / 2;
    return v;
}

// A number as the input script reads it back to the same float.
std::string num(float v) { return fmt::format("{}", v); }

// Mouse and keyboard as a phone player's hands: each frame's window events become the
// input-script lines of that frame (docs in the README's "Play it").
class LiveControls {
public:
    explicit LiveControls(GameSession& session) : session_(session), engine_(session.engine()) {}

    void take(const WindowEvent& ev, const Window& window) {
        using K = WindowEvent::Kind;
        switch (ev.kind) {
            case K::Quit: quit_ = true; break;
            case K::Resized: break;
            case K::PointerDown: {
                const Vec3 at = toScreen(ev.x, ev.y, window);
                // A button of the overlay takes the touch (the look area under it does not).
                if (Ref<SceneObject> button = overlayButton(ev.x, ev.y)) {
                    // The pause overlay's opening and closing controls are the window's own
                    // pause, as Escape is: no script is told.
                    if (button->name() == kPauseButton || button->name() == kContinueButton) {
                        if (paused() == (button->name() == kContinueButton)) escape();
                    } else if (!paused()) {
                        lines_.push_back("tap " + pathOf(*button));
                    } else if (underPauseOverlay(*button)) {
                        // The pause menu's control: the game runs on for what it starts (a fade).
                        lines_.push_back("resume");
                        lines_.push_back("tap " + pathOf(*button));
                        pending_ = false;
                    }
                    break;
                }
                if (paused()) break;  // a paused game takes no touch but its menu's
                // The walking stick takes the touch as a button does: dragged, it walks the player.
                if (renderer_ && touchControlsOn() && in(renderer_->stickArea(), ev.x, ev.y)) {
                    stickArea_ = renderer_->stickArea();
                    onStick_ = true;
                    dragStick(ev.x, ev.y);
                    break;
                }
                down_ = true;
                pointer_ = at;
                // Only a drag that begins in the look area turns the view (as on the phone).
                // Without the overlay's controls drawn (a scene without one) the whole screen looks.
                {
                    const RenderArea look = renderer_ ? renderer_->lookArea() : RenderArea{};
                    looking_ = look.x1 <= look.x0 || in(look, ev.x, ev.y);
                }
                lines_.push_back(fmt::format("press {} {}", num(at.x), num(at.y)));
                dragX_ = dragY_ = 0;
                boardTap(at);
                break;
            }
            case K::PointerMove: {
                if (onStick_) dragStick(ev.x, ev.y);
                if (!down_) break;
                const Vec3 at = toScreen(ev.x, ev.y, window);
                dragX_ += at.x - pointer_.x;
                dragY_ += at.y - pointer_.y;
                pointer_ = at;
                moved_ = true;
                break;
            }
            case K::PointerUp: {
                onStick_ = false, fingerX_ = fingerY_ = 0;
                if (!down_) break;
                flushDrag();
                const Vec3 at = toScreen(ev.x, ev.y, window);
                lines_.push_back(fmt::format("release {} {}", num(at.x), num(at.y)));
                down_ = false;
                break;
            }
            case K::KeyDown:
            case K::KeyUp: key(ev); break;
        }
    }

    /// The lines of the coming frame, in the order they happened (a drag last).
    std::vector<std::string> lines() {
        flushDrag();
        // Paused, the stick is let go; the keys still held take it again on resuming.
        const bool still = paused();
        if (still) onStick_ = false, fingerX_ = fingerY_ = 0;
        const float x = still ? 0 : std::clamp(float(held("D") || held("Right")) - float(held("A") || held("Left")) + fingerX_, -1.0f, 1.0f);
        const float y = still ? 0 : std::clamp(float(held("W") || held("Up")) - float(held("S") || held("Down")) + fingerY_, -1.0f, 1.0f);
        // Diagonals at full speed, not faster.
        const float len = std::sqrt(x * x + y * y);
        const float sx = len > 1 ? x / len : x, sy = len > 1 ? y / len : y;
        if (sx != stickX_ || sy != stickY_) {
            lines_.push_back(fmt::format("stick {} {}", num(sx), num(sy)));
            stickX_ = sx, stickY_ = sy;
        }
        if (quit_) lines_.push_back("quit");
        pending_.reset();
        return std::exchange(lines_, {});
    }

    /// The picture's place in the window.
    void setViewport(Viewport v) { viewport_ = v; }
    /// The renderer whose picture the window shows (menus are picked through its view), or none.
    void setRenderer(const SceneRenderer* renderer) { renderer_ = renderer; }

private:
    static constexpr std::string_view kPauseButton = "PauseButton", kContinueButton = "ContinueButton";

    bool held(const char* key) const { return held_.count(key) > 0; }

    /// A window pixel as fractions of the picture from its top left.
    std::pair<float, float> fraction(int wx, int wy) const {
        return {(float(wx) - float(viewport_.x)) / float(viewport_.width), (float(wy) - float(viewport_.y)) / float(viewport_.height)};
    }
    bool in(const RenderArea& area, int wx, int wy) const {
        const auto [u, v] = fraction(wx, wy);
        return area.contains(u, v);
    }
    /// The finger on the stick: its push is how far from the stick's centre it is, the square's
    /// half side being a full push (the stick line itself goes out with the frame's lines).
    void dragStick(int wx, int wy) {
        auto [u, v] = fraction(wx, wy);
        const float hx = (stickArea_.x1 - stickArea_.x0) * 0.5f, hy = (stickArea_.y1 - stickArea_.y0) * 0.5f;
        if (hx <= 0 || hy <= 0) return;
        fingerX_ = std::clamp((u - (stickArea_.x0 + hx)) / hx, -1.0f, 1.0f);
        fingerY_ = std::clamp(((stickArea_.y0 + hy) - v) / hy, -1.0f, 1.0f);
        // A light touch near the centre holds the player still, as a stick's dead zone does.
        if (std::abs(fingerX_) < 0.15f && std::abs(fingerY_) < 0.15f) fingerX_ = fingerY_ = 0;
    }
    /// Paused, counting the pause or resume lines of this frame not yet applied.
    bool paused() const { return pending_.value_or(session_.paused()); }

    void key(const WindowEvent& ev) {
        if (ev.kind == WindowEvent::Kind::KeyUp) {
            held_.erase(ev.key);
            return;
        }
        if (ev.repeat) return;
        held_.insert(ev.key);
        if (ev.key == "Escape") return escape();
        if (paused()) return;  // a paused game takes no keys but Escape
        if (ev.key == "E" || ev.key == "F") lines_.push_back("key " + ev.key);
        // A jolt of the phone: the shake counter's threshold is well below 3 g.
        else if (ev.key == "Space") lines_.push_back("accel 0 3 0");
    }

    // Escape does what the scene offers (the README's controls table): in a level with its pause
    // overlay on, the game pauses under the pause menu (the overlay's main-menu control) and
    // Escape again goes on; on a menu's options panel it is the panel's back control; elsewhere
    // (the main menu, the language choice, an intro, the death and results screens) nothing.
    void escape() {
        if (paused()) {
            lines_.push_back("resume");
            pending_ = false;
            return;
        }
        if (Ref<SceneObject> pause = engine_.findForTool(":PauseOVLY"); pause && pause->activeInHierarchy()) {
            // The finger leaves the screen: a paused game holds nothing.
            if (down_) {
                flushDrag();
                lines_.push_back(fmt::format("release {} {}", num(pointer_.x), num(pointer_.y)));
                down_ = false;
            }
            lines_.push_back("pause");
            pending_ = true;
            return;
        }
        if (Ref<SceneObject> back = engine_.findForTool(":OptionsBack"); back && back->activeInHierarchy())
            lines_.push_back("tap " + pathOf(*back));
    }

    // The overlay's button the window pixel is on, as the last picture drew them, or none.
    Ref<SceneObject> overlayButton(int wx, int wy) const {
        if (!renderer_) return {};
        const auto [u, v] = fraction(wx, wy);
        for (const RenderButton& b : renderer_->buttons())
            if (b.object && u >= b.x0 && u <= b.x1 && v >= b.y0 && v <= b.y1) return b.object;
        return {};
    }

    static bool underPauseOverlay(const SceneObject& o) {
        for (const SceneObject* p = &o; p; p = p->parent())
            for (auto& c : p->components())
                if (c->classInfo().name == "PauseOVLY") return true;
        return false;
    }

    // The target an input line names the object by: its path from the scene's root, quoted when
    // it holds a blank.
    static std::string pathOf(const SceneObject& o) {
        std::string path = o.path();
        if (path.find_first_of(" \t#") != std::string::npos) path = "\"" + path + "\"";
        return path;
    }

    // A scene without a camera (a menu, the results) is shown as a board; the engine's taps go
    // through the main camera and reach nothing there. So a click on the board is resolved here,
    // through the view the picture was drawn from, into a tap of the object under the pointer:
    // a recording says which control it was and replays headless without any picture.
    void boardTap(Vec3 at) {
        if (!renderer_ || !renderer_->view().board) return;
        const Screen& screen = engine_.screen();
        const RenderView& view = renderer_->view();
        const Ray ray = screenPointToRay(view.camera, at.x, at.y, float(screen.width), float(screen.height));
        auto hit = Physics::Raycast(ray, view.farClip);
        if (!hit) return;
        if (Ref<SceneObject> object = hit->object()) lines_.push_back("tap " + pathOf(*object));
    }

    // A finger that went down in the look area (drawn over the lower right) and drags turns the
    // view by the TouchLook's sensitivities (a click does not move, so it only taps); elsewhere a
    // drag only moves the finger. Written as the view it leads to, so that a replay faces the
    // same way.
    void flushDrag() {
        if (!moved_) return;
        moved_ = false;
        lines_.push_back(fmt::format("press {} {}", num(pointer_.x), num(pointer_.y)));
        if ((dragX_ != 0 || dragY_ != 0) && looking_ && touchControlsOn()) {
            if (Ref<FirstPersonKit> kit = FirstPersonKit::find(); kit && kit->inputEnabled()) {
                float h = 0.5f, v = 0.5f;
                if (auto look = kit->getComponent<TouchLook>()) h = look->horizontalSensitivity, v = look->verticalSensitivity;
                const float yaw = kit->yaw() + dragX_ * h;
                const float pitch = std::clamp(kit->pitch() - dragY_ * v, -kit->maxPitch, kit->maxPitch);
                lines_.push_back(fmt::format("look {} {}", num(yaw), num(pitch)));
            }
        }
        dragX_ = dragY_ = 0;
    }

    bool touchControlsOn() const {
        bool any = false, on = false;
        engine_.forEachObject([&](SceneObject& o) {
            if (!o.compareTag("OVLY") || o.isDestroyed()) return;
            any = true;
            on = on || o.activeInHierarchy();
        });
        return !any || on;
    }

    // Window pixels (top left) to the game's screen pixels (bottom left), through the picture's place.
    Vec3 toScreen(int wx, int wy, const Window&) const {
        const Screen& screen = engine_.screen();
        const float u = std::clamp(float(wx - viewport_.x) / float(viewport_.width), 0.0f, 1.0f);
        const float v = std::clamp(float(wy - viewport_.y) / float(viewport_.height), 0.0f, 1.0f);
        return {std::round(u * float(screen.width)), std::round((1 - v) * float(screen.height)), 0};
    }

    GameSession& session_;
    Engine& engine_;
    const SceneRenderer* renderer_ = nullptr;
    Viewport viewport_;
    std::vector<std::string> lines_;
    std::set<std::string> held_;
    float stickX_ = 0, stickY_ = 0;  // as last sent
    bool down_ = false, moved_ = false, quit_ = false;
    bool looking_ = false;                 // the finger down went down in the look area
    bool onStick_ = false;                 // the finger is on the walking stick (no press: the stick took it)
    RenderArea stickArea_;                 // where the stick was when the finger went on it
    float fingerX_ = 0, fingerY_ = 0;      // the stick's push by the finger, -1 to 1
    std::optional<bool> pending_;  // a pause (true) or resume line goes out this frame
    Vec3 pointer_{};
    float dragX_ = 0, dragY_ = 0;
};

}  // namespace

int playGame(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    std::string error;
    Window::Options wo;
    wo.title = "gloam";
    wo.width = options.width;
    wo.height = options.height;
    wo.fullscreen = options.fullscreen;
    wo.vsync = !options.unpaced;  // unpaced frames wait for nothing
    std::unique_ptr<Window> window = Window::open(wo, error);
    if (!window) {
        err << "gloam: cannot open a window: " << error
            << " (without a display, set SDL_VIDEODRIVER=offscreen)\n";
        return 1;
    }
    std::ofstream record;
    if (options.record) {
        record.open(*options.record, std::ios::out | std::ios::trunc);
        if (!record) {
            err << "gloam: cannot write the recording " << options.record->string() << "\n";
            return 1;
        }
    }

    // The renderer draws the game into the window's GL context, at the game's rendering resolution.
    RunOptions runOptions = options.run;
    runOptions.render = options.renderSize ? *options.renderSize
                        : options.run.display ? *options.run.display
                                              : std::pair<int, int>{Screen{}.renderWidth, Screen{}.renderHeight};
    GameSession session(runOptions, out);
    session.useCurrentGpuContext();
    session.setOpenEnded(true);
    bool recordFailed = false, quitRecorded = false;
    session.setInputObserver([&](double t, int framesAfter, const std::string& line) {
        if (!record.is_open()) return;
        // While game time stands still (a pause) frames share a time: the frame is said after it.
        if (framesAfter > 0) record << fmt::format("{:.6f}+{} {}\n", t, framesAfter, line);
        else record << fmt::format("{:.6f} {}\n", t, line);
        if (!record) recordFailed = true;
        quitRecorded = quitRecorded || line == "quit";
    });
    double shakeUntil = -1;
    session.setEventObserver([&](const EventView& ev) {
        if (ev.type == "vibrate") shakeUntil = Window::now() + kShakeSeconds;
    });
    if (!session.start(err)) return 1;
    Engine& engine = session.engine();
    const RunOptions& ro = options.run;
    if (record.is_open()) {
        record << "# A session of gloam play, as an input script. Replay it headless with the same options:\n";
        record << fmt::format("#   gloam run --seed {} --fps {}{}{} --input {}\n", ro.seed, ro.fps,
                              ro.start.empty() ? "" : " --start " + ro.start,
                              ro.display ? fmt::format(" --display {}x{}", ro.display->first, ro.display->second) : "",
                              options.record->string());
    }

    AudioMixer mixer(ro.scenes);
    mixer.attach(engine);
    std::unique_ptr<AudioDevice> device;
    if (options.sound) {
        device = AudioDevice::open(mixer, error);
        if (!device) err << "gloam: no sound: " << error << " (set SDL_AUDIODRIVER=dummy to play without a sound card)\n";
    }

    LiveControls controls(session);
    controls.setRenderer(session.renderer());
    FramePacer pacer(engine.config().frameTime, !options.unpaced);
    int64_t presented = 0;
    SceneRenderer* renderer = session.renderer();
    auto present = [&] {
        const Screen& screen = engine.screen();
        const int pw = renderer ? renderer->width() : screen.renderWidth;
        const int ph = renderer ? renderer->height() : screen.renderHeight;
        const Viewport v = fit(window->width(), window->height(), pw, ph);
        int dx = 0, dy = 0;
        if (const double left = shakeUntil - Window::now(); left > 0) {
            // A short, fading jolt of the whole picture.
            const double k = left / kShakeSeconds;
            dx = int(std::lround(std::sin(double(presented) * 2.7) * 12 * k));
            dy = int(std::lround(std::cos(double(presented) * 3.1) * 12 * k));
        }
        window->fill(0, 0, window->width(), window->height(), 0, 0, 0);
        if (renderer) {
            const RenderFrame f = renderer->frame();
            window->blit(f.framebuffer, f.width, f.height, v.x + dx, v.y + dy, v.width, v.height);
        } else {
            window->fill(v.x + dx, v.y + dy, v.width, v.height, 0.05f, 0.05f, 0.07f);
        }
        if (options.beforePresent && renderer) options.beforePresent(*window, *renderer, engine.clock().frameCount());
        window->present();
        ++presented;
    };

    pacer.start(Window::now());
    while (!session.over()) {
        if (options.beforeFrame) options.beforeFrame(engine, *window, engine.clock().frameCount() + 1);
        // The pointer maps through the picture's place in the window as it is now (resized or not).
        const Screen& screen = engine.screen();
        controls.setViewport(fit(window->width(), window->height(), screen.width, screen.height));
        WindowEvent ev;
        while (window->poll(ev)) controls.take(ev, *window);
        // The rendering resolution the game set last (ResolAND, GraphicsInitializator) is what is
        // drawn, from this frame on.
        if (renderer && !options.renderSize &&
            (renderer->width() != screen.renderWidth || renderer->height() != screen.renderHeight)) {
            std::string why;
            if (!renderer->resize(screen.renderWidth, screen.renderHeight, why))
                err << "gloam: drawing at " << screen.renderWidth << "x" << screen.renderHeight << ": " << why << "\n";
        }
        // The game's own frame rate (FPSLow, the options) sets which frames are drawn and shown;
        // the engine still steps at its fixed rate, so a replay runs the same frames.
        const bool show = pacer.pictureDue(screen.targetFrameRate);
        session.setDrawing(show);
        std::string why;
        if (!session.frame(controls.lines(), &why)) {
            err << "gloam: " << why << "\n";  // a line the controls made wrong: a fault of ours
            break;
        }
        mixer.update();
        if (show) present();
        // With vsync the swap has waited for the display already; the limiter keeps the steps on
        // real time either way (a display faster than the game does not speed it up).
        if (!options.unpaced) Window::sleepUntil(pacer.nextStart(Window::now()));
    }
    // A session that ended without a quit line (the time limit) ends the replay on the same frame.
    if (record.is_open() && !quitRecorded && !engine.quitRequested()) {
        record << fmt::format("{:.6f} quit\n", engine.clock().time());
        if (!record) recordFailed = true;
    }
    device.reset();  // the device thread stops pulling before the mixer goes
    mixer.detach();
    const int status = session.finish(err);
    window.reset();
    record.close();
    if (recordFailed) {
        err << "gloam: writing the recording " << options.record->string() << " failed\n";
        return 1;
    }
    return status;
}

}  // namespace gloam::app
