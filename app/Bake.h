#pragma once
// `gloam bake`: loads scenes of the build list as the game does, and writes each navigation mesh's
// bake beside its scene ("Level1d.navmesh" beside "Level1d.json"), so that a load reads the mesh's
// tile layers instead of voxelising the level (docs/navigation.md, "Baked meshes").

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace gloam::app {

struct BakeOptions {
    std::filesystem::path scenes;   // the folder of build.json
    std::vector<std::string> only;  // scenes to bake; empty: every scene of the build list
};

/// Bakes the scenes that have a navigation mesh, one line each to `out`, with a summary line. A
/// bake that is already what the build gives is left alone. Returns 0 when every named scene
/// loaded and every bake was written, 1 otherwise (the reasons to `out`).
int bakeScenes(const BakeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gloam::app
