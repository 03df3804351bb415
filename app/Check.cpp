/*
 * Loads scenes one after another, each in a fresh engine, and gathers what the engine's log and
 * the scene checker say into one tally that prints and counts. The build list is read first by a
 * separate engine, because the names to check must be in it. The tally is shared by that first
 * read and by every scene, so a message that comes up again is neither printed nor counted twice.
 */
#include "Check.h"

#include "GameRegistry.h"

#include <gloam/engine.h>
#include <gloam/registry.h>
#include <gloam/scene_check.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <set>

namespace gloam::app {

namespace {

struct Tally {
    int errors = 0, warnings = 0;
    std::set<std::string> told;  // build-list problems repeat for every scene: each told once
    void tell(std::ostream& out, CheckFinding::Level level, const std::string& text) {
        const bool error = level == CheckFinding::Level::Error;
        // The text alone is the key: a message already told at one level is dropped if it comes
        // back at the other.
        if (!told.insert(text).second) return;
        (error ? errors : warnings) += 1;
        out << (error ? "error: " : "warning: ") << text << "\n";
    }
};

// Callers filter out Info lines first, as everything but Error becomes a warning here.
CheckFinding::Level levelOf(LogLevel l) { return l == LogLevel::Error ? CheckFinding::Level::Error : CheckFinding::Level::Warning; }

}  // namespace

int checkScenes(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    ScriptRegistry registry = gameRegistry();
    Tally tally;
    // The build list, read once to know what there is to check.
    std::vector<std::string> build;
    {
        EngineConfig config;
        config.scenesDir = options.scenes;
        Engine engine(config, &registry);
        // The result is held until the log has been told, so that the reasons for a failed read
        // are printed before the return.
        const bool read = engine.loadBuildList();
        for (auto& l : engine.log().lines())
            if (l.level != LogLevel::Info) tally.tell(out, levelOf(l.level), l.text);
        if (!read) {
            err << "gloam: nothing to check\n";
            return 1;
        }
        build = engine.buildList();
    }
    std::vector<std::string> scenes = options.only.empty() ? build : options.only;
    int checked = 0;
    for (const std::string& name : scenes) {
        if (std::find(build.begin(), build.end(), name) == build.end()) {
            tally.tell(out, CheckFinding::Level::Error,
                       fmt::format("{}: scene '{}' is not in the build list", (options.scenes / "build.json").string(), name));
            continue;
        }
        // Each scene as the game starts it, the settings in memory. Loading runs the scripts'
        // Created and Activated; no frame runs.
        auto engine = freshGameEngine(options.scenes, registry);
        const bool loaded = engine->loadSceneNow(name);
        for (auto& l : engine->log().lines())
            if (l.level != LogLevel::Info) tally.tell(out, levelOf(l.level), l.text);
        if (loaded)
            for (const CheckFinding& f : checkScene(*engine)) tally.tell(out, f.level, f.text);
        // Reached after a failed load too, but not for a name outside the build list. A scene
        // named twice counts twice, though its findings print once.
        ++checked;
    }
    out << fmt::format("gloam check: {} scene{}, {} error{}, {} warning{}\n", checked, checked == 1 ? "" : "s",
                       tally.errors, tally.errors == 1 ? "" : "s", tally.warnings, tally.warnings == 1 ? "" : "s");
    // With 0 errors and 2 warnings the status is 0, or 1 under strict.
    if (tally.errors > 0 || (options.strict && tally.warnings > 0)) return 1;
    return 0;
}

}  // namespace gloam::app
