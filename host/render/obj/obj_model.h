#pragma once
// Wavefront OBJ models through tinyobjloader: triangles with normals (made flat where the file
// has none), as the mesh library stores them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gloam::render {

/// Reads `file` into interleaved x, y, z, nx, ny, nz vertices and triangle indices. False with
/// `error` naming the file and the fault when it cannot be read or holds no triangles.
bool loadObjModel(const std::filesystem::path& file, std::vector<float>& vertices, std::vector<uint32_t>& indices,
                  std::string& error);

}  // namespace gloam::render
