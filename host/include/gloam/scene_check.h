#pragma once
// The scene checker: what a loaded scene gets wrong that loading alone does not show (a reference
// the script needs left unset, a waypoint off the navigation mesh, a level that can never be won).
// `gloam check` prints every finding; `gloam run` logs them as warnings when a scene loads.
//
// Findings come from three places, in this order:
//  - the loader: needed references left unset and list entries left empty (class_info.h says which
//    references are optional);
//  - each script class that has `void CheckScene(SceneCheck&) const`, once per component of a
//    scene object (templates are not checked: their copies are made by scripts);
//  - the scene-wide checks of the registry (`ScriptRegistry::addSceneCheck`).
// A finding is one line naming file, object, component and field, as the loader's messages do.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

class Engine;
class SceneObject;
class ScriptComponent;

struct CheckFinding {
    enum class Level { Warning, Error };
    Level level;
    std::string text;  // "file: object 'Path': component 'Class': field 'name': message"
};

class SceneCheck {
public:
    explicit SceneCheck(Engine& engine);

    Engine& engine() const { return engine_; }

    /// A problem of one field of a component (`field` empty: of the component as a whole).
    void error(const ScriptComponent& c, std::string_view field, std::string_view message);
    void warning(const ScriptComponent& c, std::string_view field, std::string_view message);
    /// A problem of an object.
    void error(const SceneObject& o, std::string_view message);
    void warning(const SceneObject& o, std::string_view message);
    /// A problem of the scene as a whole, named by its file.
    void sceneError(std::string_view message);
    void sceneWarning(std::string_view message);

    void add(CheckFinding finding) { findings_.push_back(std::move(finding)); }
    const std::vector<CheckFinding>& findings() const { return findings_; }

    /// Every component of type T on the scene's objects (active or not; templates left out), in
    /// scene order. The pointers are valid until the scene changes.
    template <class T>
    std::vector<const T*> all() const {
        std::vector<const T*> out;
        forEachComponent([&](const ScriptComponent& c) {
            if (auto* t = dynamic_cast<const T*>(&c)) out.push_back(t);
        });
        return out;
    }
    void forEachComponent(const std::function<void(const ScriptComponent&)>& fn) const;
    void forEachObject(const std::function<void(const SceneObject&)>& fn) const;
    /// The first scene object (active or not) with this tag, or null.
    const SceneObject* firstTagged(std::string_view tag) const;

    /// "file: object 'Path': component 'Class': " for a component (the prefix of its findings).
    static std::string where(const ScriptComponent& c, std::string_view field = {});
    static std::string where(const SceneObject& o);

private:
    Engine& engine_;
    std::vector<CheckFinding> findings_;
};

/// Runs the checks of the loaded scene (the loader's findings of its last load first). Nothing
/// runs: no frame is stepped, no script is told.
std::vector<CheckFinding> checkScene(Engine& engine);

}  // namespace gloam
