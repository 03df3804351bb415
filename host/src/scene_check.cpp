/*
 * Gathers findings about a loaded scene, each with a text that says where the problem lies.
 * checkScene begins with those the loader left in loadFindings, then runs the CheckScene hook of
 * the components and last the checks registered for the scene as a whole. The walk behind it
 * covers inactive objects as well, but not destroyed ones or those kept from an earlier scene.
 */
#include "engine_impl.h"

#include <gloam/scene_check.h>

namespace gloam {

SceneCheck::SceneCheck(Engine& engine) : engine_(engine) {}

std::string SceneCheck::where(const SceneObject& o) {
    // One arm is a temporary, so the whole expression is a new string; the const reference keeps
    // it alive until the function ends.
    const std::string& file = o.sourceFile().empty() ? std::string("(made by a script)") : o.sourceFile();
    return fmt::format("{}: {} '{}': ", file, o.isTemplate() ? "template" : "object", o.path());
}

std::string SceneCheck::where(const ScriptComponent& c, std::string_view field) {
    // Extends the object's prefix, for example to "level.json: object 'House/Door': component
    // 'Door': field 'speed': ".
    std::string w = where(c.object()) + fmt::format("component '{}': ", c.classInfo().name);
    if (!field.empty()) w += fmt::format("field '{}': ", field);
    return w;
}

void SceneCheck::error(const ScriptComponent& c, std::string_view field, std::string_view message) {
    add({CheckFinding::Level::Error, where(c, field) + std::string(message)});
}
void SceneCheck::warning(const ScriptComponent& c, std::string_view field, std::string_view message) {
    add({CheckFinding::Level::Warning, where(c, field) + std::string(message)});
}
void SceneCheck::error(const SceneObject& o, std::string_view message) {
    add({CheckFinding::Level::Error, where(o) + std::string(message)});
}
void SceneCheck::warning(const SceneObject& o, std::string_view message) {
    add({CheckFinding::Level::Warning, where(o) + std::string(message)});
}
void SceneCheck::sceneError(std::string_view message) {
    add({CheckFinding::Level::Error, fmt::format("{}: {}", engine_.impl().sceneFile, message)});
}
void SceneCheck::sceneWarning(std::string_view message) {
    add({CheckFinding::Level::Warning, fmt::format("{}: {}", engine_.impl().sceneFile, message)});
}

void SceneCheck::forEachComponent(const std::function<void(const ScriptComponent&)>& fn) const {
    forEachObject([&](const SceneObject& o) {
        for (auto& c : o.components()) fn(*c);
    });
}

const SceneObject* SceneCheck::firstTagged(std::string_view tag) const {
    const SceneObject* found = nullptr;
    // The walk cannot be stopped early, so the test on found makes later matches pass without
    // effect. The result is null if no object has the tag.
    forEachObject([&](const SceneObject& o) {
        if (!found && o.compareTag(tag)) found = &o;
    });
    return found;
}

void SceneCheck::forEachObject(const std::function<void(const SceneObject&)>& fn) const {
    std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
        // Skips a destroyed object together with its children. A parent is visited before its
        // children.
        if (o.isDestroyed()) return;
        fn(o);
        for (SceneObject* child : o.children()) walk(*child);
    };
    // Objects kept from an earlier scene were checked with it.
    for (SceneObject* r : engine_.roots())
        if (!r->keptAcrossLoads()) walk(*r);
}

std::vector<CheckFinding> checkScene(Engine& engine) {
    SceneCheck check(engine);
    for (const CheckFinding& f : engine.impl().loadFindings) check.add(f);
    check.forEachComponent([&](const ScriptComponent& c) {
        // The hook is empty for a class without a check of its own.
        if (auto fn = c.classInfo().hooks.CheckScene) fn(c, check);
    });
    for (auto& fn : engine.registry().sceneChecks()) fn(check);
    return check.findings();
}

}  // namespace gloam
