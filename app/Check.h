#pragma once
// `gloam check`: loads scenes of the build list with their parts, builds their navigation meshes,
// runs nothing, and prints every problem the loader and the scene checker (gloam/scene_check.h)
// find, one line each.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace gloam::app {

struct CheckOptions {
    std::filesystem::path scenes;  // the folder of build.json
    std::vector<std::string> only;  // scenes to check; empty: every scene of the build list
    bool strict = false;           // warnings fail too
};

/// Checks the scenes. Findings go to `out` ("error: ..." or "warning: ..."), with a summary line.
/// Returns 0 when clean (warnings alone are clean unless strict), 1 otherwise.
int checkScenes(const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gloam::app
