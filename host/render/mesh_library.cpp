/*
 * Builds mesh data in memory and hands out ids, which are places in one growing list. Box, sphere
 * and plane are made up front; capsules, model files and collider shapes are made at the first
 * request and found again by key. clearScene() empties the list and the keys together and raises
 * the generation, so ids from before it must not be used afterwards; GlRenderer::syncMeshes()
 * drops its copies on that sign.
 */
#include "mesh_library.h"

#include "obj/obj_model.h"

#include <cmath>

namespace gloam::render {

namespace {

void vertex(MeshData& m, Vec3 p, Vec3 n) {
    m.vertices.insert(m.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
}

MeshData box() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes across the face.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 v{n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
        const uint32_t base = uint32_t(m.vertices.size() / 6);
        for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            vertex(m, n * 0.5f + u * (0.5f * float(a)) + v * (0.5f * float(b)), n);
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // The distance from centre to corner, the root of 0.75 (0.86603), rounded up so that the
    // corners stay inside.
    m.radius = 0.8661f;
    return m;
}

// A sphere of `radius` whose upper half is lifted by `lift` and lower half lowered by it: with
// lift 0 a sphere, otherwise a capsule.
MeshData roundShape(float radius, float lift) {
    MeshData m;
    constexpr int kRings = 12, kSegments = 20;
    for (int half = 0; half < 2; ++half) {
        // Each half has 7 rings, and ring 6, the equator, is made twice, once lifted and once
        // lowered. Without lift the two coincide and the band between them has no height.
        for (int r = 0; r <= kRings / 2; ++r) {
            const int ring = half == 0 ? r : r + kRings / 2;
            const float phi = float(ring) / kRings * kPi;  // 0 at the top
            const float y = std::cos(phi), s = std::sin(phi);
            // The last column repeats the first place, so a ring has 21 vertices for 20 segments
            // and a + 1 below never has to wrap.
            for (int seg = 0; seg <= kSegments; ++seg) {
                const float theta = float(seg) / kSegments * 2 * kPi;
                const Vec3 n{s * std::cos(theta), y, s * std::sin(theta)};
                vertex(m, n * radius + Vec3{0, half == 0 ? lift : -lift, 0}, n);
            }
        }
    }
    // Rings of both halves, one after the other: the band between the halves joins them.
    const uint32_t perRing = kSegments + 1;
    const uint32_t rings = uint32_t(m.vertices.size() / 6) / perRing;
    for (uint32_t r = 0; r + 1 < rings; ++r)
        for (uint32_t s = 0; s < uint32_t(kSegments); ++s) {
            const uint32_t a = r * perRing + s, b = a + perRing;
            m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    m.radius = radius + lift;
    return m;
}

MeshData plane() {
    MeshData m;
    for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
        vertex(m, {x, 0, z}, {0, 1, 0});
    m.indices = {0, 1, 2, 0, 2, 3};
    m.radius = 0.7072f;
    return m;
}

}  // namespace

MeshLibrary::MeshLibrary() { clearScene(); }

uint32_t MeshLibrary::add(MeshData m) {
    meshes_.push_back(std::move(m));
    return uint32_t(meshes_.size() - 1);
}

void MeshLibrary::clearScene() {
    meshes_.clear();
    capsules_.clear();
    models_.clear();
    modelErrors_.clear();
    colliderMeshes_.clear();
    // The order fixes the ids: box 0, sphere 1, plane 2.
    add(box());
    add(roundShape(0.5f, 0));
    add(plane());
    ++generation_;
}

uint32_t MeshLibrary::capsule(float radius, float height) {
    radius = std::max(radius, 0.001f);
    // Half the height minus the round cap. Radius 0.5 and height 2 give a lift of 0.5; a height
    // below twice the radius gives 0, a plain sphere.
    const float lift = std::max(0.0f, height * 0.5f - radius);
    // Sizes are compared in thousandths, so capsules that round to the same numbers share the mesh
    // made first.
    const std::pair key{int(std::lround(radius * 1000)), int(std::lround(lift * 1000))};
    if (auto it = capsules_.find(key); it != capsules_.end()) return it->second;
    return capsules_[key] = add(roundShape(radius, lift));
}

bool MeshLibrary::model(const std::filesystem::path& file, uint32_t& id, std::string& error) {
    const std::string key = file.string();
    if (auto it = models_.find(key); it != models_.end()) return id = it->second, true;
    // A file that failed is not read again until clearScene().
    if (auto it = modelErrors_.find(key); it != modelErrors_.end()) return false;
    MeshData m;
    std::string why;
    if (!loadObjModel(file, m.vertices, m.indices, why)) {
        modelErrors_[key] = why;
        error = why;
        return false;
    }
    for (size_t i = 0; i + 5 < m.vertices.size(); i += 6)
        m.radius = std::max(m.radius, Vec3{m.vertices[i], m.vertices[i + 1], m.vertices[i + 2]}.length());
    return id = models_[key] = add(std::move(m)), true;
}

uint32_t MeshLibrary::colliderMesh(SlotId collider, const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
    // The slot's generation is part of the key, so a new collider in a reused slot gets its own
    // mesh. For the same collider the first shape is kept, even if other vertices are passed
    // later.
    const std::pair key{collider.index, collider.generation};
    if (auto it = colliderMeshes_.find(key); it != colliderMeshes_.end()) return it->second;
    MeshData m;
    // Flat-shaded: each triangle its own three vertices with the face's normal. Bad indices
    // (the collider reports them itself) are skipped.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        const int n = int(vertices.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        const Vec3 p[3] = {vertices[size_t(a)], vertices[size_t(b)], vertices[size_t(c)]};
        const Vec3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        const Vec3 normal = Vec3{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x}.normalized();
        for (const Vec3& q : p) {
            m.indices.push_back(uint32_t(m.vertices.size() / 6));
            vertex(m, q, normal);
            m.radius = std::max(m.radius, q.length());
        }
    }
    return colliderMeshes_[key] = add(std::move(m));
}

}  // namespace gloam::render
