#include "Run.h"

#include "FadeInOut.h"
#include "GameRegistry.h"
#include "InteractionScripts.h"
#include "InputScript.h"
#include "Timeline.h"

#include <gloam/engine.h>
#include <gloam/light.h>
#include <gloam/occlusion_portal.h>
#include <gloam/renderer.h>
#include <gloam/text_label.h>
#include <gloam/first_person_kit.h>
#include <gloam/nav_agent.h>
#include <gloam/player_damage_receiver.h>

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <tuple>
#include <ostream>
#include <nlohmann/json.hpp>

namespace gloam::app {

namespace {

// Applies one input-script line to the running game. Inputs of the frame (taps, keys,
// accelerometer) are fed just before the frame runs; the others act at once.
class InputPlayer {
public:
    InputPlayer(Engine& engine, std::string file, std::ostream& timeline)
        : engine_(engine), file_(std::move(file)), timeline_(timeline) {}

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
            Input& input = engine_.input();
            input.setPointer(c.verb == Verb::Press ? Vec3{c.x, c.y, 0} : input.pointerPosition(), c.verb == Verb::Press);
            return true;
        }
        if (c.verb == Verb::Quit) return false;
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
        auto cm = [](float v) { return std::round(double(v) * 100) / 100; };
        engine_.traceJson("inspect", {{"object", o.name()},
                                  {"active", o.activeSelf()},
                                  {"visible", o.activeInHierarchy()},
                                  {"components", std::move(components)},
                                  {"position", {cm(at.x), cm(at.y), cm(at.z)}}});
        // Where it stands is the first thing asked of anything that walks.
        timeline_ << timelineNote(frameTime_, fmt::format("  {} at ({:.2f}, {:.2f}, {:.2f})", o.name(), at.x, at.y, at.z))
                  << "\n";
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
    double frameTime_ = 0;  // the game time of the frame the input belongs to
};

// The line as written, without its time.
std::string inputText(const InputCommand& c) {
    size_t verb = c.text.find_first_of(" \t");
    verb = c.text.find_first_not_of(" \t", verb);
    return verb == std::string::npos ? c.text : c.text.substr(verb);
}

}  // namespace

int runGame(const RunOptions& options, std::ostream& out, std::ostream& err) {
    // The whole input script is checked before anything runs.
    InputScript script;
    std::string inputName;
    if (options.input) {
        inputName = options.input->string();
        std::ifstream in(*options.input);
        if (!in) {
            err << "gloam: cannot open the input script " << inputName << "\n";
            return 1;
        }
        std::string error;
        auto parsed = parseInputScript(in, inputName, error);
        if (!parsed) {
            err << "gloam: " << error << "\n";
            return 1;
        }
        script = std::move(*parsed);
    }
    std::ofstream events;
    if (options.events) {
        events.open(*options.events, std::ios::out | std::ios::trunc);
        if (!events) {
            err << "gloam: cannot write the event log " << options.events->string() << "\n";
            return 1;
        }
    }

    // A run is a program start: the class-wide values (the fader's, the quest counters) begin at
    // their defaults.
    FadeInOut::resetClassValues();
    resetQuestCounters();
    ScriptRegistry registry = gameRegistry();
    EngineConfig config;
    config.scenesDir = options.scenes;
    config.dataDir = options.data;
    config.seed = options.seed;
    config.frameTime = 1.0f / float(options.fps);
    config.checkScenes = true;  // the checker's findings are warnings on the timeline
    auto owned = std::make_unique<Engine>(config, &registry);
    Engine& engine = *owned;
    if (options.display) {
        // A device starts out rendering at its display's own resolution.
        Screen& screen = engine.screen();
        screen.displayWidth = screen.width = screen.renderWidth = options.display->first;
        screen.displayHeight = screen.height = screen.renderHeight = options.display->second;
    }
    installGameSystems(engine);

    bool eventsFailed = false;
    bool exiting = false;
    // Inputs are applied between frames, as part of the frame about to run; what they cause is
    // stamped with that frame.
    std::optional<std::pair<double, int64_t>> inputStamp;
    SwitchFilter switches;
    auto write = [&](const TraceEvent& ev) {
        out << timelineLine(ev) << "\n";
        if (events.is_open() && !eventsFailed) {
            events << eventLine(ev) << "\n";
            if (!events) eventsFailed = true;
        }
    };
    engine.setTraceSink([&](std::string_view type, nlohmann::json&& data) {
        // At exit every object goes; what scripts do then (a count stored) is still worth telling.
        if (exiting && (type == "destroyed" || type == "active")) return;
        TraceEvent ev{engine.clock().time(), engine.clock().frameCount(), std::string(type), std::move(data)};
        if (inputStamp) std::tie(ev.t, ev.frame) = *inputStamp;
        if (switches.pass(ev)) write(ev);
    });

    // What the engine logged before the timeline listened (the settings store is opened with the
    // engine: a file kept aside, values dropped, a file left unread) is told now, on the timeline,
    // in the event log and on standard error.
    for (const LogLine& line : engine.log().lines()) {
        engine.trace("log", {{"level", toString(line.level)}, {"text", line.text}});
        if (line.level != LogLevel::Info) err << "gloam: " << toString(line.level) << ": " << line.text << "\n";
    }

    if (!engine.boot(options.start)) {
        err << "gloam: the run could not start";
        if (!engine.log().lines().empty()) err << ": " << engine.log().lines().back().text;
        err << "\n";
        return 1;
    }

    const double limit = options.seconds.value_or(script.lastTime() + kSecondsAfterLastInput);
    // Game time stands still at a time scale of 0; a run must still end.
    const double unscaledLimit = 2 * limit + 60;
    InputPlayer player(engine, inputName, out);
    GameClock& clock = engine.clock();
    size_t next = 0;
    bool stopped = false;
    constexpr double kEpsilon = 1e-6;
    while (!stopped && clock.time() + kEpsilon < limit) {
        if (clock.unscaledTime() > unscaledLimit) {
            engine.log().warning("game time stood still at {:.3f} s; the run stops", clock.time());
            break;
        }
        // The game time the coming frame will have: inputs due by then belong to it.
        const double frameTime = clock.time() + double(float(config.frameTime) * clock.timeScale());
        inputStamp.emplace(frameTime, clock.frameCount() + 1);
        while (next < script.commands.size() && script.commands[next].time <= frameTime + kEpsilon) {
            const InputCommand& c = script.commands[next++];
            out << timelineNote(frameTime, "> " + inputText(c)) << "\n";
            if (!player.apply(c, frameTime)) {
                stopped = true;  // quit: this frame is the last
                break;
            }
        }
        inputStamp.reset();
        engine.step();
        switches.settle(clock.time(), clock.frameCount(), write);
        if (stopped) break;
        if (engine.quitRequested()) break;
    }
    const double endTime = clock.time();
    const int64_t endFrame = clock.frameCount();
    exiting = true;
    engine.shutdown();  // program exit: the objects still alive are destroyed
    owned.reset();
    out << timelineNote(endTime, fmt::format("run ended (frame {})", endFrame)) << "\n";
    out.flush();
    if (events.is_open() && !eventsFailed) {
        // The last lines sit in the buffer until here: a full disk shows only now.
        events.flush();
        events.close();
        eventsFailed = events.fail();
    }
    if (eventsFailed) {
        err << "gloam: writing the event log " << options.events->string() << " failed (is the disk full?)\n";
        return 1;
    }
    return 0;
}

}  // namespace gloam::app
