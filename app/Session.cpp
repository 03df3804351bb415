#include "Session.h"

#include "FadeInOut.h"
#include "GameLooks.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"

#include <gloam/camera_effects.h>
#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/gpu_context.h>
#include <gloam/light.h>
#include <gloam/nav_agent.h>
#include <gloam/occlusion_portal.h>
#include <gloam/player_damage_receiver.h>
#include <gloam/pose_animator.h>
#include <gloam/registry.h>
#include <gloam/render.h>
#include <gloam/renderer.h>
#include <gloam/state_hash.h>
#include <gloam/text_label.h>
#include <gloam/touch_look.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <tuple>
#include <utility>
#include <ostream>

namespace gloam::app {

// Applies one input-script line to the running game. Inputs of the frame (taps, keys,
// accelerometer) are fed just before the frame runs; the others act at once.
class InputPlayer {
public:
    /// `tell` writes an event built as JSON (inspect's) on the timeline and in the event log.
    using TellJson = std::function<void(std::string_view type, const nlohmann::json& data)>;
    InputPlayer(Engine& engine, std::string file, std::ostream& timeline, TellJson tell)
        : engine_(engine), file_(std::move(file)), timeline_(timeline), tell_(std::move(tell)) {}

    /// Returns false when the line asks the run to stop after the coming frame.
    bool apply(const InputCommand& c, double frameTime) {
        frameTime_ = frameTime;
        using Verb = InputCommand::Verb;
        if (c.verb == Verb::Key) {
            engine_.input().pressKey(c.key);
            return true;
        }
        if (c.verb == Verb::Accel) {
            engine_.input().addAcceleration({c.x, c.y, c.z});
            return true;
        }
        if (c.verb == Verb::Press || c.verb == Verb::Release) {
            // Held from this frame until a release; the pointer stays where it was let go.
            // A press while held moves the finger (a drag); a release may say where it left.
            Input& input = engine_.input();
            const bool at = c.verb == Verb::Press || c.hasPosition;
            input.setPointer(at ? Vec3{c.x, c.y, 0} : input.pointerPosition(), c.verb == Verb::Press);
            return true;
        }
        if (c.verb == Verb::Quit) return false;
        if (c.verb == Verb::Pause || c.verb == Verb::Resume) {
            // From the next frame on: this frame keeps the time it was stamped with.
            if ((c.verb == Verb::Pause) == paused()) warn(c, paused() ? "the game is paused already" : "the game is not paused");
            else pauseNext_ = c.verb == Verb::Pause;
            return true;
        }
        if (c.verb == Verb::Stick) {
            // Held until the next stick line; applied to the player every frame (holdStick).
            stickX_ = c.x;
            stickY_ = c.y;
            if ((c.x != 0 || c.y != 0) && touchControlsOff())
                warn(c, "the touch controls (the overlay tagged \"OVLY\") are switched off; the player does not move");
            return true;
        }
        if (c.verb == Verb::Walk || c.verb == Verb::Look || c.verb == Verb::Place) {
            Ref<FirstPersonKit> kit = FirstPersonKit::find();
            if (!kit) {
                warn(c, fmt::format("no player (an object tagged \"Player\" with a FirstPersonKit) in scene {}",
                                    engine_.sceneName()));
                return true;
            }
            // walk and look stand for the on-screen touch controls: while the level keeps its
            // overlay switched off (a cut-scene), they reach nothing. place is a tool and always works.
            if (c.verb != Verb::Place && touchControlsOff()) {
                warn(c, "the touch controls (the overlay tagged \"OVLY\") are switched off; the player does not move");
                return true;
            }
            if (c.verb == Verb::Walk) kit->walkTo(c.x, c.y);
            else if (c.verb == Verb::Look) kit->look(c.x, c.y);
            else kit->place({c.x, c.y, c.z});
            return true;
        }
        Ref<SceneObject> target = engine_.findForTool(c.target);
        if (!target) {
            warn(c, fmt::format("no object '{}' in scene {}", c.target, engine_.sceneName()));
            return true;
        }
        SceneObject& o = *target;
        switch (c.verb) {
            case Verb::Tap:
                if (!o.activeInHierarchy()) warn(c, fmt::format("'{}' is switched off; the touch reaches nothing", o.path()));
                else if (!hasEnabledCollider(o)) warn(c, fmt::format("'{}' has no enabled collider; the touch reaches nothing", o.path()));
                engine_.input().tap(target);
                break;
            case Verb::Send: {
                if (!o.activeInHierarchy()) {
                    warn(c, fmt::format("'{}' is switched off; it receives no messages", o.path()));
                    break;
                }
                Value arg;
                if (c.number) arg = c.integer ? Value(int(*c.number)) : Value(float(*c.number));
                // Delivered in the frame's input phase, so what it starts runs on that frame's clock.
                engine_.input().send(target, c.operation, arg);
                break;
            }
            case Verb::Activate: o.setActive(true); break;
            case Verb::Deactivate: o.setActive(false); break;
            case Verb::Inspect: inspect(o); break;
            default: break;
        }
        return true;
    }

    /// Before each frame: the stick held (or let go) reaches the player, while the touch
    /// controls are on. Nothing to do for a run that never touched the stick.
    void holdStick() {
        const bool held = stickX_ != 0 || stickY_ != 0;
        if (!held && !stickApplied_) return;
        Ref<FirstPersonKit> kit = FirstPersonKit::find();
        if (!kit) return;
        const bool on = held && !touchControlsOff();
        kit->setStick(on ? stickX_ : 0, on ? stickY_ : 0);
        stickApplied_ = on;
    }

    /// After each frame: a pause or resume asked during it takes effect. Paused, game time stands
    /// still (time scale 0); resumed, it runs at the scale it had before.
    void settlePause() {
        if (!pauseNext_) return;
        if (*pauseNext_ == paused_) {  // paused and resumed within one frame
            pauseNext_.reset();
            return;
        }
        GameClock& clock = engine_.clock();
        if (*pauseNext_) {
            scaleBefore_ = clock.timeScale();
            clock.setTimeScale(0);
        } else {
            clock.setTimeScale(scaleBefore_);
        }
        paused_ = *pauseNext_;
        pauseNext_.reset();
    }
    /// Paused by a pause line (or about to be, from the next frame on).
    bool paused() const { return pauseNext_.value_or(paused_); }

private:
    /// The scene has an overlay tagged "OVLY" and none of them is on. A scene without one (a test
    /// level) has no touch controls to switch off.
    bool touchControlsOff() const {
        bool any = false, on = false;
        engine_.forEachObject([&](SceneObject& o) {
            if (!o.compareTag("OVLY") || o.isDestroyed()) return;
            any = true;
            on = on || o.activeInHierarchy();
        });
        return any && !on;
    }
    static bool hasEnabledCollider(const SceneObject& o) {
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->participates()) return true;
        return false;
    }
    void warn(const InputCommand& c, const std::string& what) {
        engine_.log().warning("{}:{}: {}: {}", file_, c.line, verbName(c.verb), what);
    }
    void inspect(SceneObject& o) {
        nlohmann::json components = nlohmann::json::array();
        for (auto& c : o.components()) components.push_back(c->classInfo().name);
        const Vec3 at = o.transform().position();
        const Vec3 turn = o.transform().rotation().eulerAngles();
        auto cm = [](float v) { return std::round(double(v) * 100) / 100; };
        nlohmann::json ev = {{"object", o.name()},
                             {"active", o.activeSelf()},
                             {"visible", o.activeInHierarchy()},
                             {"components", std::move(components)},
                             {"position", {cm(at.x), cm(at.y), cm(at.z)}},
                             {"rotation", {cm(turn.x), cm(turn.y), cm(turn.z)}}};
        // What unit tests alone checked before: the animator's state, the camera effects, the
        // fader and the look sensitivity in force.
        std::vector<std::string> notes;
        for (auto& c : o.components()) {
            if (auto* animator = dynamic_cast<PoseAnimator*>(c.get())) {
                const AnimatorStateInfo now = animator->currentState();
                nlohmann::json a = {{"state", now.name}, {"time", cm(now.normalizedTime)}};
                std::string note = fmt::format("animator in {} ({:.2f})", now.name.empty() ? "no state" : now.name,
                                               now.normalizedTime);
                if (animator->isInTransition()) {
                    a["next"] = animator->nextState().name;
                    note += fmt::format(", going to {}", a["next"].get<std::string>());
                }
                if (!ev.contains("animator")) ev["animator"] = std::move(a);  // the first one, as scripts find it
                notes.push_back(std::move(note));
            } else if (auto* effect = dynamic_cast<const CameraEffect*>(c.get())) {
                nlohmann::json e = {{"effect", effect->classInfo().name}, {"enabled", effect->enabled()}};
                std::string note = fmt::format("effect {} {}", effect->classInfo().name, effect->enabled() ? "on" : "off");
                for (auto& f : effect->classInfo().fields) {
                    f.write(*effect, e[f.name]);
                    note += fmt::format(", {} {}", f.name, e[f.name].dump());
                }
                ev["effects"].push_back(std::move(e));
                notes.push_back(std::move(note));
            } else if (dynamic_cast<const FadeInOut*>(c.get())) {
                const char* way = FadeInOut::fadeDir < 0 ? "clearing" : "covering";
                ev["fader"] = {{"opacity", std::round(double(FadeInOut::alpha) * 1000) / 1000}, {"direction", FadeInOut::fadeDir}};
                notes.push_back(fmt::format("fader opacity {:.3f}, {}", FadeInOut::alpha, way));
            }
        }
        // The look control may sit on a child of the player.
        if (Ref<TouchLook> look = o.getComponentInChildren<TouchLook>(true)) {
            auto milli = [](float v) { return std::round(double(v) * 1000) / 1000; };
            ev["look"] = {{"horizontal", milli(look->horizontalSensitivity)}, {"vertical", milli(look->verticalSensitivity)}};
            notes.push_back(fmt::format("look sensitivity {:g} x {:g}", look->horizontalSensitivity, look->verticalSensitivity));
        }
        tell_("inspect", ev);
        // Where it stands is the first thing asked of anything that walks.
        timeline_ << timelineNote(frameTime_, fmt::format("  {} at ({:.2f}, {:.2f}, {:.2f})", o.name(), at.x, at.y, at.z))
                  << "\n";
        timeline_ << timelineNote(frameTime_, fmt::format("  {} turned ({:.2f}, {:.2f}, {:.2f})", o.name(), turn.x, turn.y, turn.z))
                  << "\n";
        for (auto& note : notes) timeline_ << timelineNote(frameTime_, fmt::format("  {} {}", o.name(), note)) << "\n";
        // What a label shows is what a designer inspects it for; the timeline tells it.
        for (auto& c : o.components())
            if (auto* label = dynamic_cast<const TextLabel*>(c.get()))
                timeline_ << timelineNote(frameTime_,
                                          fmt::format("  {} shows \"{}\"", o.name(), label->text))
                          << "\n";
        // So are the rendering switches, which the timeline stops telling while they flicker.
        for (auto& c : o.components()) {
            std::string what;
            if (auto* light = dynamic_cast<const Light*>(c.get()))
                what = fmt::format("light {}, intensity {:g}", light->enabled() ? "on" : "off", light->intensity);
            else if (auto* r = dynamic_cast<const Renderer*>(c.get())) {
                what = fmt::format("renderer {}", r->enabled() ? "on" : "off");
                if (const Material* m = r->sharedMaterial()) {
                    what += fmt::format(", shader {}", m->shader);
                    for (auto& [p, v] : m->floats) what += fmt::format(", {} {:g}", p, v);
                }
            } else if (auto* portal = dynamic_cast<const OcclusionPortal*>(c.get()))
                what = fmt::format("portal {}", portal->open() ? "open" : "shut");
            else if (auto* agent = dynamic_cast<const NavAgent*>(c.get())) {
                const Vec3 to = agent->destination();
                if (!agent->enabled() || !o.activeInHierarchy()) what = "agent switched off";
                else if (!agent->isOnNavMesh()) what = "agent off the navigation mesh";
                else if (!agent->hasPath()) what = "agent standing (no path)";
                else
                    what = fmt::format("agent {} to ({:.2f}, {:.2f}, {:.2f}), {:.2f} m left, speed {:g}",
                                       agent->isStopped() ? "halted on its way" : "walking", to.x, to.y, to.z,
                                       agent->remainingDistance(), agent->speed);
            } else if (auto* body = dynamic_cast<const PlayerDamageReceiver*>(c.get()))
                what = fmt::format("health {:g}{}", body->health, body->dead() ? " (dead)" : "");
            if (!what.empty()) timeline_ << timelineNote(frameTime_, fmt::format("  {} {}", o.name(), what)) << "\n";
        }
    }

    Engine& engine_;
    std::string file_;
    std::ostream& timeline_;
    TellJson tell_;
    double frameTime_ = 0;  // the game time of the frame the input belongs to
    float stickX_ = 0, stickY_ = 0;  // the stick as the last stick line left it
    bool stickApplied_ = false;      // the player was last given a stick off centre
    bool paused_ = false;
    std::optional<bool> pauseNext_;  // a pause (true) or resume asked this frame
    float scaleBefore_ = 1;          // the time scale a pause stopped
};



std::string inputText(const InputCommand& c) {
    size_t verb = c.text.find_first_of(" \t");
    verb = c.text.find_first_not_of(" \t", verb);
    return verb == std::string::npos ? c.text : c.text.substr(verb);
}

namespace {
constexpr double kEpsilon = 1e-6;

// Over the picture while the game is paused, in the language the player chose (the stored
// "NewLeng": 1 Russian, 3 Portuguese, else English).
const char* pausedBanner(Engine& engine) {
    switch (engine.settings().getInt("NewLeng")) {
        case 1: return "Пауза\nEscape: продолжить";
        case 3: return "Pausa\nEscape: continuar";
        default: return "Paused\nEscape: go on";
    }
}
}

GameSession::GameSession(const RunOptions& options, std::ostream& timeline) : options_(options), out_(timeline) {}

GameSession::~GameSession() {
    engine_.reset();  // the renderer goes before its GL context
}

void GameSession::useCurrentGpuContext() { gpu_ = GpuContext::adoptCurrent(); }

bool GameSession::start(std::ostream& err) {
    // The whole input script is checked before anything runs.
    if (options_.input) {
        inputName_ = options_.input->string();
        std::ifstream in(*options_.input);
        if (!in) {
            err << "gloam: cannot open the input script " << inputName_ << "\n";
            return false;
        }
        std::string error;
        auto parsed = parseInputScript(in, inputName_, error);
        if (!parsed) {
            err << "gloam: " << error << "\n";
            return false;
        }
        script_ = std::move(*parsed);
        // A picture needs a renderer: the first shot of a run that draws nothing is an error.
        if (!options_.render)
            for (const InputCommand& c : script_.commands)
                if (c.verb == InputCommand::Verb::Shot) {
                    err << "gloam: " << inputName_ << ":" << c.line << ": shot needs --render WxH (without it nothing is drawn)\n";
                    return false;
                }
    }
    if (options_.render && !gpu_) {
        std::string error;
        gpu_ = GpuContext::createHeadless(error);
        if (!gpu_) {
            err << "gloam: --render: cannot draw: " << error << "\n";
            return false;
        }
    }
    if (options_.events) {
        events_.open(*options_.events, std::ios::out | std::ios::trunc);
        if (!events_) {
            err << "gloam: cannot write the event log " << options_.events->string() << "\n";
            return false;
        }
    }

    // A run is a program start: the class-wide values (the fader's, the quest counters) begin at
    // their defaults.
    FadeInOut::resetClassValues();
    resetQuestCounters();
    registry_ = std::make_unique<ScriptRegistry>(gameRegistry());
    EngineConfig config;
    config.scenesDir = options_.scenes;
    config.dataDir = options_.data;
    config.seed = options_.seed;
    config.frameTime = 1.0f / float(options_.fps);
    config.checkScenes = true;  // the checker's findings are warnings on the timeline
    engine_ = std::make_unique<Engine>(config, registry_.get());
    Engine& engine = *engine_;
    if (options_.display) {
        // A device starts out rendering at its display's own resolution.
        Screen& screen = engine.screen();
        screen.displayWidth = screen.width = screen.renderWidth = options_.display->first;
        screen.displayHeight = screen.height = screen.renderHeight = options_.display->second;
    }
    installGameSystems(engine);
    if (options_.render) {
        std::string error;
        auto r = SceneRenderer::create(engine, options_.render->first, options_.render->second, error);
        if (!r) {
            err << "gloam: --render: cannot draw: " << error << "\n";
            return false;
        }
        installGameLooks(*r);
        renderer_ = r.get();
        engine.addSystem(std::move(r));
    }

    engine.setTraceSink([this](std::string_view type, TraceFields fields) { tell(type, fields); });

    // What the engine logged before the timeline listened (the settings store is opened with the
    // engine: a file kept aside, values dropped, a file left unread) is told now, on the timeline,
    // in the event log and on standard error.
    for (const LogLine& line : engine.log().lines()) {
        engine.trace("log", {{"level", toString(line.level)}, {"text", line.text}});
        if (line.level != LogLevel::Info) err << "gloam: " << toString(line.level) << ": " << line.text << "\n";
    }

    if (!engine.boot(options_.start)) {
        err << "gloam: the run could not start";
        if (!engine.log().lines().empty()) err << ": " << engine.log().lines().back().text;
        err << "\n";
        return false;
    }

    limit_ = options_.seconds.value_or(openEnded_ ? std::numeric_limits<double>::infinity()
                                                  : script_.lastTime() + kSecondsAfterLastInput);
    // Game time stands still at a time scale of 0; a run must still end. A script's pauses (lines
    // frames after a time) are allowed for.
    double pausedFrames = 0;
    for (size_t i = 0; i < script_.commands.size(); ++i)
        if (i + 1 == script_.commands.size() || script_.commands[i + 1].time != script_.commands[i].time)
            pausedFrames += script_.commands[i].frames;
    unscaledLimit_ = 2 * limit_ + 60 + pausedFrames * engine.config().frameTime;
    player_ = std::make_unique<InputPlayer>(engine, inputName_, out_, [this](std::string_view type, const nlohmann::json& data) {
        const auto [t, frame] = stamp();
        write(EventView{t, frame, type, {}, &data});  // no filter looks at it
    });
    return true;
}

std::pair<double, int64_t> GameSession::stamp() const {
    if (inputStamp_) return *inputStamp_;
    return {engine_->clock().time(), engine_->clock().frameCount()};
}

void GameSession::tell(std::string_view type, TraceFields fields) {
    // At exit every object goes; what scripts do then (a count stored) is still worth telling.
    if (exiting_ && (type == "destroyed" || type == "active")) return;
    const auto [t, frame] = stamp();
    if (admit(t, frame, type, fields)) write(EventView{t, frame, type, fields});
}

bool GameSession::admit(double t, int64_t frame, std::string_view type, TraceFields fields) {
    const bool switching = SwitchFilter::isSwitch(type);
    if (!switching && type != "scene" && type != "destroyed" && type != "ai") return true;  // no filter looks at it
    // The filters key on the object and the action as the timeline shows them.
    const std::string_view object = shownText(fields, "object", objectText_);
    const std::string_view action = type == "ai" ? shownText(fields, "action", actionText_) : std::string_view();
    if (switching) {
        // Its state is its "active" field, or "enabled" for lights and renderers.
        const std::string_view stateKey = type == "active" ? "active" : "enabled";
        bool on = false;
        for (const TraceField& f : fields)
            if (f.key == stateKey) on = f.value.kind() == TraceValue::Kind::Bool && f.value.boolean();
        switch (switches_.admitSwitch(t, type, object, on)) {
            case SwitchFilter::Verdict::Drop: return false;
            case SwitchFilter::Verdict::Flicker: {
                const TraceField flicker[] = {{"object", object}, {"switch", type}, {"on", on}};
                write(EventView{t, frame, "flickering", flicker});
                return false;
            }
            case SwitchFilter::Verdict::Pass: return true;  // the repeat filter folds only "ai" events
        }
    }
    switches_.admit(t, type, object, false);  // a scene or a destroyed object: its gates go
    return repeats_.admit(t, type, object, action);
}

void GameSession::write(const EventView& ev) {
    out_ << writer_.timelineLine(ev) << '\n';
    if (events_.is_open() && !eventsFailed_) {
        events_ << writer_.eventLine(ev) << '\n';
        if (!events_) eventsFailed_ = true;
    }
    if (eventObserver_) eventObserver_(ev);
}

bool GameSession::paused() const { return player_ && player_->paused(); }

double GameSession::nextFrameTime() const {
    const GameClock& clock = engine_->clock();
    return clock.time() + double(float(engine_->config().frameTime) * clock.timeScale());
}

bool GameSession::apply(const InputCommand& c, double frameTime, int framesAfter) {
    out_ << timelineNote(frameTime, "> " + inputText(c)) << "\n";
    if (inputObserver_) inputObserver_(frameTime, framesAfter, inputText(c));
    if (c.verb == InputCommand::Verb::Shot) {
        // Relative to the input script's folder (a live line's: the working folder).
        const std::filesystem::path file(c.target);
        const std::filesystem::path folder = options_.input ? options_.input->parent_path() : std::filesystem::path();
        shots_.emplace_back((file.is_absolute() ? file : folder / file).string(), c.line);
        return true;
    }
    return player_->apply(c, frameTime);
}

bool GameSession::frame(const std::vector<std::string>& live, std::string* error) {
    if (over_ || !engine_) return true;
    GameClock& clock = engine_->clock();
    if (!(clock.time() + kEpsilon < limit_)) {
        over_ = true;
        return true;
    }
    if (clock.unscaledTime() > unscaledLimit_) {
        engine_->log().warning("game time stood still at {:.3f} s; the run stops", clock.time());
        over_ = true;
        return true;
    }
    // Live lines are read as a script would read them, so a recording replays them alike.
    InputScript liveScript;
    if (!live.empty()) {
        std::string text;
        for (auto& l : live) text += "0 " + l + "\n";
        std::istringstream in(text);
        std::string why;
        auto parsed = parseInputScript(in, "live input", why);
        if (!parsed) {
            if (error) *error = why;
            return false;
        }
        liveScript = std::move(*parsed);
    }
    // The game time the coming frame will have: inputs due by then belong to it.
    const double frameTime = nextFrameTime();
    const int64_t frameNo = clock.frameCount() + 1;
    inputStamp_.emplace(frameTime, frameNo);
    // While game time stands still frames share a time; a line says which by its frames after
    // the first frame at its time.
    if (anchorFrame_ < 0 || frameTime > anchorTime_ + kEpsilon) anchorTime_ = frameTime, anchorFrame_ = frameNo;
    const int framesAfter = int(frameNo - anchorFrame_);
    auto due = [&](const InputCommand& c) {
        if (c.time > frameTime + kEpsilon) return false;
        // An older time is overdue. The clock's time drifts from the lines' round times as its
        // float steps add up (frame 2400 at 60 fps is at 40.000002 s), so "40+5" belongs to the
        // frame at 40.000002 and the standing frames after it: older means by half a frame.
        const double older = 0.5 * engine_->config().frameTime;
        return c.frames == 0 || c.time < anchorTime_ - older || framesAfter >= c.frames;
    };
    bool stopped = false;
    while (!stopped && next_ < script_.commands.size() && due(script_.commands[next_]))
        stopped = !apply(script_.commands[next_++], frameTime, framesAfter);  // quit: this frame is the last
    for (size_t i = 0; !stopped && i < liveScript.commands.size(); ++i)
        stopped = !apply(liveScript.commands[i], frameTime, framesAfter);
    player_->holdStick();
    inputStamp_.reset();
    if (renderer_) {
        renderer_->setEnabled(drawing_ || !shots_.empty());
        // The pause overlay is a panel the pause opens: its controls and task text show while the
        // game is paused, under a banner, the level's other controls and labels while it runs.
        renderer_->setPausePanel(engine_->findForTool(":PauseOVLY"), paused());
        if (paused() != bannerShown_) {
            bannerShown_ = paused();
            renderer_->setBanner(bannerShown_ ? pausedBanner(*engine_) : "");
        }
    }
    engine_->step();
    player_->settlePause();
    switches_.settle(clock.time(), clock.frameCount(), [this](const EventView& ev) { write(ev); });
    repeats_.settle(clock.time(), clock.frameCount(), [this](const EventView& ev) { write(ev); });
    if (options_.hashEvery > 0 && clock.frameCount() % options_.hashEvery == 0)
        engine_->trace("hash", {{"frame", clock.frameCount()}, {"hash", StateHasher::hex(stateHash(*engine_))}});
    if (!shots_.empty()) saveShots();
    if (stopped || engine_->quitRequested()) over_ = true;
    return true;
}

void GameSession::saveShots() {
    Image picture;
    if (renderer_) renderer_->readPixels(picture);
    for (auto& [file, line] : shots_) {
        std::string error;
        if (!savePng(picture, file, error)) {
            shotErrors_.push_back(fmt::format("{}:{}: shot: {}", inputName_, line, error));
        } else {
            out_ << timelineNote(engine_->clock().time(), fmt::format("  shot {} ({}x{})", file, picture.width, picture.height))
                 << "\n";
        }
    }
    shots_.clear();
}

int GameSession::finish(std::ostream& err) {
    if (!engine_) return 1;
    const double endTime = engine_->clock().time();
    const int64_t endFrame = engine_->clock().frameCount();
    if (renderer_ && renderer_->stats().glErrors > 0)
        err << "gloam: drawing met " << renderer_->stats().glErrors << " GL errors (the last: " << renderer_->stats().lastGlError
            << ")\n";
    exiting_ = true;
    engine_->shutdown();  // program exit: the objects still alive are destroyed
    player_.reset();
    engine_.reset();
    out_ << timelineNote(endTime, fmt::format("run ended (frame {})", endFrame)) << "\n";
    out_.flush();
    if (events_.is_open() && !eventsFailed_) {
        // The last lines sit in the buffer until here: a full disk shows only now.
        events_.flush();
        events_.close();
        eventsFailed_ = events_.fail();
    }
    if (eventsFailed_) {
        err << "gloam: writing the event log " << options_.events->string() << " failed (is the disk full?)\n";
        return 1;
    }
    for (const std::string& e : shotErrors_) err << "gloam: " << e << "\n";
    if (!shotErrors_.empty()) return 1;
    return 0;
}

}  // namespace gloam::app
