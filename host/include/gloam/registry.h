#pragma once
// The script classes that scene data can name. Each subsystem registers its classes once at
// start-up (a register function per subsystem; the program calls them all).

#include <gloam/class_info.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

class SceneCheck;

class ScriptRegistry {
public:
    /// Registers T under `name` (e.g. "FadeInOut", "Sensors.VisualSensor"). Scene data may name
    /// a class by its full name or, when no other class shares it, by the part after the last dot.
    template <class T>
    void add(std::string name) {
        ClassInfo& info = ClassInfo::of<T>();
        info.name = name;
        add(info);
    }
    void add(ClassInfo& info);

    /// The class named so, or null; `ambiguous` is set when a short name fits several classes.
    const ClassInfo* find(std::string_view name, bool* ambiguous = nullptr) const;
    const std::map<std::string, const ClassInfo*, std::less<>>& classes() const { return byName_; }

    /// A check of a whole scene (one that no single component can make: "a level with no fader"),
    /// run by `gloam check` and when a scene loads in `gloam run` (scene_check.h).
    void addSceneCheck(std::function<void(SceneCheck&)> check) { sceneChecks_.push_back(std::move(check)); }
    const std::vector<std::function<void(SceneCheck&)>>& sceneChecks() const { return sceneChecks_; }

    /// The registry with the host's own components (Collider, SoundEmitter, ...).
    static ScriptRegistry withHostComponents();

private:
    std::map<std::string, const ClassInfo*, std::less<>> byName_;
    std::vector<std::function<void(SceneCheck&)>> sceneChecks_;
};

}  // namespace gloam
