#pragma once
// MeshLibrary: the shapes the renderer draws, as vertex data on the CPU side. Built-in shapes
// exist from the start; capsules (one per proportion), OBJ models (one per file) and collider
// meshes (one per collider) are made on first use and kept until the scene is unloaded. The GL
// side uploads whatever it has not seen yet.

#include <gloam/math.h>
#include <gloam/ref.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gloam::render {

struct MeshData {
    std::vector<float> vertices;   // x, y, z, nx, ny, nz per vertex
    std::vector<uint32_t> indices;  // triangles
    float radius = 0;              // of the bounding sphere about the local origin
};

class MeshLibrary {
public:
    MeshLibrary();
    static constexpr uint32_t kBox = 0;     // 1 m cube about the origin
    static constexpr uint32_t kSphere = 1;  // 1 m across
    static constexpr uint32_t kPlane = 2;   // 1 m square in XZ, facing up

    /// A capsule along Y of `radius` and whole `height` (caps included), in metres.
    uint32_t capsule(float radius, float height);
    /// An OBJ file's triangles; none (false) when it cannot be read, with `error` set once.
    bool model(const std::filesystem::path& file, uint32_t& id, std::string& error);
    /// A collider's own triangles, by the collider's slot; made once per collider.
    uint32_t colliderMesh(SlotId collider, const std::vector<Vec3>& vertices, const std::vector<int>& triangles);

    const MeshData& mesh(uint32_t id) const { return meshes_[id]; }
    uint32_t count() const { return uint32_t(meshes_.size()); }
    /// Drops everything but the built-in shapes (a scene was unloaded).
    void clearScene();
    /// Counts clearScene calls, so the GL side knows to drop its copies.
    uint32_t generation() const { return generation_; }

private:
    uint32_t add(MeshData m);
    std::vector<MeshData> meshes_;
    std::map<std::pair<int, int>, uint32_t> capsules_;  // by millimetres
    std::map<std::string, uint32_t> models_;
    std::map<std::string, std::string> modelErrors_;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> colliderMeshes_;
    uint32_t generation_ = 0;
};

}  // namespace gloam::render
