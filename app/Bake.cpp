/*
 * Loads each requested scene in an engine of its own, takes the bytes of its navigation mesh and
 * stores them next to the scene file. A first, short-lived engine only supplies the build list,
 * which the requested names are checked against. Each scene then ends as baked, up to date, failed
 * or, without a mesh, uncounted, and a failure does not stop the scenes after it.
 */
#include "Bake.h"

#include "GameRegistry.h"

#include <gloam/engine.h>
#include <gloam/navigation_system.h>
#include <gloam/registry.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>

namespace gloam::app {

namespace {

// The first system that casts to NavigationSystem, or null when there is none; the engine keeps
// ownership, so the pointer lasts no longer than the engine.
NavigationSystem* navigationOf(Engine& engine) {
    for (auto& s : engine.systems())
        if (auto* n = dynamic_cast<NavigationSystem*>(s.get())) return n;
    return nullptr;
}

// Writes `bytes` to `file` through a file beside it and a rename, so that a reader never sees
// half a bake. False with the reason when it cannot.
bool writeWhole(const std::filesystem::path& file, const std::string& bytes, std::string& problem) {
    std::filesystem::path part = file;
    // Appends to the name itself: Level1d.navmesh gives Level1d.navmesh.part, so the rename stays
    // within one folder.
    part += ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        if (f) f.write(bytes.data(), std::streamsize(bytes.size()));
        // Flushing here brings a full disk to light while the old bake is still in place; the end
        // of the block then closes the stream before the rename.
        if (!f || !f.flush()) {
            // Read before the removal below, which may change errno.
            problem = std::strerror(errno);
            std::error_code ec;
            std::filesystem::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
    if (ec) {
        // Taken before the removal below, which overwrites ec.
        problem = ec.message();
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace

int bakeScenes(const BakeOptions& options, std::ostream& out, std::ostream& err) {
    ScriptRegistry registry = gameRegistry();
    std::vector<std::string> build;
    {
        EngineConfig config;
        config.scenesDir = options.scenes;
        Engine engine(config, &registry);
        if (!engine.loadBuildList()) {
            for (auto& l : engine.log().lines()) err << l.text << "\n";
            err << "gloam: nothing to bake\n";
            return 1;
        }
        build = engine.buildList();
    }
    int baked = 0, current = 0, failed = 0;
    for (const std::string& name : options.only.empty() ? build : options.only) {
        if (std::find(build.begin(), build.end(), name) == build.end()) {
            out << fmt::format("error: scene '{}' is not in the build list\n", name);
            ++failed;
            continue;
        }
        auto engine = freshGameEngine(options.scenes, registry);
        if (!engine->loadSceneNow(name)) {
            for (auto& l : engine->log().lines())
                if (l.level == LogLevel::Error) out << "error: " << l.text << "\n";
            ++failed;
            continue;
        }
        const NavigationSystem* nav = navigationOf(*engine);
        // Such a scene enters none of the three counts.
        if (!nav || !nav->mesh()) continue;  // nothing to bake
        const std::filesystem::path file = engine->sceneFileBeside(NavigationSystem::kBakeExtension);
        const std::string bytes = nav->mesh()->bake();
        // An old bake that cannot be read or differs leads on to the write, which sets `problem`
        // anew if it fails.
        std::string old, problem;
        if (bytes.empty()) {
            out << fmt::format("error: {}: the bake could not be made (out of memory)\n", file.string());
            ++failed;
        } else if (engine->readSceneFileBeside(NavigationSystem::kBakeExtension, old, problem) && old == bytes) {
            out << fmt::format("{}: up to date\n", file.string());
            ++current;
        } else if (writeWhole(file, bytes, problem)) {
            out << fmt::format("{}: baked ({} bytes)\n", file.string(), bytes.size());
            ++baked;
        } else {
            out << fmt::format("error: {}: cannot be written ({})\n", file.string(), problem);
            ++failed;
        }
    }
    out << fmt::format("gloam bake: {} baked, {} up to date, {} failed\n", baked, current, failed);
    return failed > 0 ? 1 : 0;
}

}  // namespace gloam::app
