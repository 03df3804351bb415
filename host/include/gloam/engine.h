#pragma once
// The engine: owns the scene graph, runs the frame loop (docs/frame.md), loads scenes from data
// (docs/scene-format.md) and carries the services every script uses. One engine runs at a time;
// scripts reach it through their component (engine()) or gloam::engine().

#include <gloam/clock.h>
#include <gloam/collider.h>
#include <gloam/input.h>
#include <gloam/log.h>
#include <gloam/overlay.h>
#include <gloam/random.h>
#include <gloam/ref.h>
#include <gloam/scene_object.h>
#include <gloam/script_component.h>
#include <gloam/sequence.h>
#include <gloam/settings_store.h>
#include <gloam/signal.h>
#include <gloam/value.h>

#include <gloam/trace_fields.h>

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace gloam {

class ScriptRegistry;
class SoundOutput;
struct SceneData;

/// Screen and rendering settings that scripts read and set. Headless, nothing is drawn; every
/// change made through the setters is traced ("quality", "resolution", "frame-rate") so a run
/// shows it. Sizes are in pixels.
struct Screen {
    int width = 1280, height = 720;         // the screen (what the overlay draws on)
    int displayWidth = 1920, displayHeight = 1080;  // the device's display resolution
    int renderWidth = 1280, renderHeight = 720;     // the rendering resolution
    bool fullScreen = true;
    int refreshRate = 60;                   // Hz, as last asked of setResolution
    int qualityLevel = 5;                   // the engine's ladder, 0 (lowest) to 5
    int targetFrameRate = -1;               // -1: the platform default

    static constexpr int kLowestQuality = 0, kHighestQuality = 5;

    /// Switches the engine's quality level; values outside 0..5 are clamped to the ladder.
    void setQualityLevel(int level);
    /// Renders at `w` x `h` from now on; the screen takes that size too, the display keeps its
    /// own. Sizes below 1 are refused with a warning.
    void setResolution(int w, int h, bool fullScreenMode = true, int preferredRefreshRate = 60);
    /// The frame rate the platform should aim for; -1 (or any value below 1) is its default.
    void setTargetFrameRate(int fps);
    /// The display resolution as text: width, "x", height ("1920x1080").
    std::string displayResolutionText() const;

private:
    friend class Engine;
    Engine* engine_ = nullptr;
};

/// The handheld device: vibration. Headless, each vibration is traced as "vibrate" {} and counted.
struct Device {
    /// Vibrates once with the platform's default pattern.
    void vibrate();
    int vibrationCount() const { return vibrations_; }

private:
    friend class Engine;
    Engine* engine_ = nullptr;
    int vibrations_ = 0;
};

/// A subsystem of the engine (physics, navigation, animation) that the frame loop steps.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// After every PhysicsTick of a fixed step; deliver volume and contact hooks from here.
    virtual void fixedStep(float /*dt*/) {}
    /// Once per frame after Tick, sequences and delayed calls, before LateTick.
    virtual void update(float /*dt*/) {}
    /// The drawing phase: once per frame after the overlay's paint pass (only a renderer draws).
    virtual void draw() {}
    /// A scene finished loading (its objects exist and have run Created and Activated).
    virtual void sceneLoaded() {}
    /// The current scene is about to be unloaded.
    virtual void sceneUnloading() {}
    /// A collider started taking part (enabled on an active object).
    virtual void colliderActivated(Collider&) {}
    /// A collider stopped taking part: disabled, its object switched off, or destroyed (then
    /// handles to it already read none, but the component is still in memory).
    virtual void colliderDeactivated(Collider&) {}
    /// A collider is being destroyed (after colliderDeactivated when it was taking part).
    virtual void colliderDestroyed(Collider&) {}
    /// A collider's shape setting (shape, centre, size, radius, height, trigger flag, mesh) was
    /// written, whether or not it takes part.
    virtual void colliderChanged(Collider&) {}
};

/// An asynchronous scene load that a sequence can wait on: `co_await loadSceneAsync("X")`.
class LoadOperation {
public:
    LoadOperation() = default;
    explicit LoadOperation(uint32_t id) : id_(id) {}
    bool isDone() const;
    uint32_t id() const { return id_; }

    bool await_ready() const noexcept { return isDone(); }
    bool await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}

private:
    uint32_t id_ = 0;
};

enum class MessageMode {
    RequireReceiver,  // no component with the operation: an error in the log
    DontRequireReceiver,
};

struct EngineConfig {
    std::filesystem::path scenesDir;   // the folder of build.json and the scene files
    std::filesystem::path dataDir;     // the settings store's folder; empty: in memory only
    uint64_t seed = 1;
    float frameTime = 1.0f / 60.0f;    // unscaled seconds per frame
    /// Log the checker's findings (scene_check.h) as warnings whenever a scene of the build list
    /// loads. The program does; tests that build scenes from a few lines do not.
    bool checkScenes = false;
};

class Engine {
public:
    explicit Engine(EngineConfig config = {}, const ScriptRegistry* registry = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine, or null.
    static Engine* current();

    // ---- services
    GameClock& clock() { return clock_; }
    /// The engine's own random source, seeded with the run's seed, for draws of the engine's own.
    /// Scripts draw from their component's random(), a stream of their own.
    RandomSource& random() { return random_; }
    /// Makes `seed` the run's seed from now on: the engine's source starts again from it, and the
    /// scripts' streams seeded later derive from it (streams already in use keep theirs).
    void setSeed(uint64_t seed) {
        config_.seed = seed;
        random_.reseed(seed);
    }
    SettingsStore& settings() { return *settings_; }
    Log& log() { return log_; }
    Overlay& overlay() { return overlay_; }
    Input& input() { return input_; }
    Screen& screen() { return screen_; }
    Device& device() { return device_; }
    const EngineConfig& config() const { return config_; }
    /// Where played sounds go (the audio mixer of a window); none headless. Not owned: the
    /// output must outlive its use or be set back to null first.
    void setSoundOutput(SoundOutput* output) { soundOutput_ = output; }
    SoundOutput* soundOutput() const { return soundOutput_; }
    const ScriptRegistry& registry() const { return *registry_; }

    void addSystem(std::unique_ptr<EngineSystem> system);
    const std::vector<std::unique_ptr<EngineSystem>>& systems() const { return systems_; }
    /// The first system that is an `S`, or null. Found once per type until a system is added
    /// (hooks ask for theirs every time an agent or animator is switched on).
    template <class S>
    S* system() const {
        const std::type_info& want = typeid(S);
        for (const SystemLookup& l : systemLookups_)
            if (*l.type == want) return static_cast<S*>(l.system);
        S* found = nullptr;
        for (auto& s : systems_)
            if ((found = dynamic_cast<S*>(s.get()))) break;
        systemLookups_.push_back({&want, found});
        return found;
    }

    // ---- scene graph
    /// A new active root object (or a child of `parent`) in the current scene.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    /// Marks the object and its descendants destroyed: handles read none at once, their
    /// sequences stop; Deactivated and Destroyed run and memory is freed at the end of the frame.
    void destroy(SceneObject& object);
    /// Destroys one component at the end of the frame (handles read none at once).
    void destroy(ScriptComponent& component);
    /// Keeps a root object (and its subtree) alive across scene loads.
    void dontDestroyOnLoad(SceneObject& object);
    /// A deep copy of `original` (fields copied, references inside the copied subtree remapped to
    /// the copies), placed at `position`/`rotation` when given, under `parent` (null: a root).
    SceneObject& instantiate(const SceneObject& original, std::optional<Vec3> position = std::nullopt,
                             std::optional<Quat> rotation = std::nullopt, SceneObject* parent = nullptr);

    /// The first active object with this tag, in scene order; none when there is none.
    Ref<SceneObject> findWithTag(std::string_view tag) const;
    /// The first active object with this name, or a path "A/B/C" from a root; none when absent.
    Ref<SceneObject> find(std::string_view nameOrPath) const;
    /// The first object (active ones first, then inactive) named so, or carrying a component of
    /// that class when `name` starts with ':'.
    Ref<SceneObject> findForTool(std::string_view target) const;
    /// Root objects of the current scene and the kept objects, in scene order.
    std::vector<SceneObject*> roots() const;
    /// Every live object in scene order (depth first), templates excluded.
    void forEachObject(const std::function<void(SceneObject&)>& fn) const;
    /// The objects whose placement changed since the last call: their own transform's values,
    /// their parent or their layer (their descendants moved with them but are listed only for
    /// changes of their own). Each once, in the order of their first change; destroyed ones read
    /// none. For the one system that keeps copies of placements (physics): the first call starts
    /// the listing and returns nothing; until then nothing is listed.
    void takeMovedObjects(std::vector<SlotId>& out);

    // ---- scenes
    /// The headless runner's start: reads the build list and loads `startScene` (empty: the
    /// first scene of the build, the boot scene). Then call step() for each frame.
    bool boot(std::string_view startScene = {});
    /// Reads build.json of the scenes folder. False (with an error logged) when it cannot.
    bool loadBuildList();
    const std::vector<std::string>& buildList() const { return build_; }
    /// Replaces the current scene at the end of this frame. Unknown names are logged and ignored.
    void loadScene(std::string_view name);
    /// As loadScene; the operation is done once the new scene has loaded.
    LoadOperation loadSceneAsync(std::string_view name);
    /// Loads a scene now, outside the frame loop (boot, tests). False when it failed (logged).
    bool loadSceneNow(std::string_view name);
    /// Loads scene data given as JSON text now (tests, tools). `name` names it in messages.
    /// Files listed under "include" are read from the scenes folder and join the scene.
    bool loadSceneFromString(std::string_view json, std::string_view name = "test");
    const std::string& sceneName() const { return sceneName_; }
    /// The file beside the scene being loaded (or last loaded) from the build list that has the
    /// scene's own name and `extension`: "Level1d.navmesh" in the folder "Level1d.json" was read
    /// from. Empty for scenes loaded from text. Scene data cannot steer it anywhere else.
    std::filesystem::path sceneFileBeside(std::string_view extension) const;
    /// Reads that file as scene files are read (a regular file inside its folder, at most 8 MiB).
    /// False, with `problem` saying why, when there is none or it cannot be read.
    bool readSceneFileBeside(std::string_view extension, std::string& out, std::string& problem) const;
    /// Index of the current scene in the build list (-1 for scenes loaded from text).
    int sceneIndex() const { return sceneIndex_; }
    /// Template objects of the current scene, by name; null when absent.
    SceneObject* findTemplate(std::string_view name) const;

    // ---- messages and named calls
    /// Calls `operation` on every component of `target` that has it, with `argument` when set.
    /// Returns whether some component received it. Inactive objects receive nothing.
    bool sendMessage(SceneObject& target, std::string_view operation, const Value& argument = {},
                     MessageMode mode = MessageMode::RequireReceiver);
    /// Calls a named operation on one component; false (logged) when it has none or the
    /// argument does not fit.
    bool callOperation(ScriptComponent& component, std::string_view operation, const Value& argument = {});

    // ---- the frame loop
    /// Runs one frame of `config().frameTime` unscaled seconds.
    void step();
    /// Runs frames until `seconds` more of unscaled time have passed.
    void stepSeconds(double seconds);
    /// Requested by a script or tool: the program stops after this frame.
    void requestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Program exit: destroys every object still alive (Deactivated, then Destroyed) while the
    /// trace sink is still told, so what scripts do on the way out shows. The destructor does the
    /// same, silently, for whatever is left.
    void shutdown();

    // ---- trace (the program's timeline and event log)
    /// Told of each event with its fields typed, as the trace call gave them: nothing is built
    /// for it (the fields view the caller's values and live only for the call, so a sink that
    /// keeps an event copies what it keeps).
    using TraceSink = std::function<void(std::string_view type, TraceFields fields)>;
    void setTraceSink(TraceSink sink) { traceSink_ = std::move(sink); }
    bool tracing() const { return static_cast<bool>(traceSink_); }
    /// Tells the sink of an event (nothing happens when there is none).
    void trace(std::string_view type, TraceFields fields);

    // ---- for host parts
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    friend class SceneObject;
    friend class ScriptComponent;
    void readIncludes(const nlohmann::json& list, std::string_view scene, std::vector<nlohmann::json>& docs,
                      std::vector<std::string>& names);

    EngineConfig config_;
    const ScriptRegistry* registry_;
    GameClock clock_;
    RandomSource random_;
    std::unique_ptr<SettingsStore> settings_;
    Log log_;
    Overlay overlay_;
    Input input_;
    Screen screen_;
    Device device_;
    SoundOutput* soundOutput_ = nullptr;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    struct SystemLookup {
        const std::type_info* type;
        void* system;  // an S*, or null when no system is one
    };
    mutable std::vector<SystemLookup> systemLookups_;  // system<S>()'s answers, forgotten by addSystem
    std::vector<std::string> build_;
    std::string sceneName_;
    int sceneIndex_ = -1;
    bool quitRequested_ = false;
    TraceSink traceSink_;
    std::unique_ptr<Impl> impl_;
};

/// The running engine (asserts that there is one).
Engine& engine();

/// Shorthands for scripts, all on the running engine.
namespace SceneLoader {
void LoadScene(std::string_view name);
LoadOperation LoadSceneAsync(std::string_view name);
}  // namespace SceneLoader

void destroy(const Ref<SceneObject>& object);
Ref<SceneObject> findWithTag(std::string_view tag);
GameClock& gameClock();
SettingsStore& settingsStore();

}  // namespace gloam
