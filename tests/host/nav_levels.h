#pragma once
// Small triangle-soup levels for navigation tests and benchmarks.

#include <gloam/navigation.h>

#include <memory>

namespace gloam::testing {

// A floor slab whose top lies at `y`, from (minX, minZ) to (maxX, maxZ).
inline void addSlab(NavGeometry& g, float minX, float minZ, float maxX, float maxZ, float y = 0) {
    g.addBox({(minX + maxX) / 2, y - 0.1f, (minZ + maxZ) / 2}, {(maxX - minX) / 2, 0.1f, (maxZ - minZ) / 2},
             Quat::identity(), NavSurface::Walkable);
}

// A wall or crate standing on the floor at y = 0, 3 m high unless told otherwise.
inline void addBlock(NavGeometry& g, float minX, float minZ, float maxX, float maxZ, float height = 3) {
    g.addBox({(minX + maxX) / 2, height / 2, (minZ + maxZ) / 2}, {(maxX - minX) / 2, height / 2, (maxZ - minZ) / 2},
             Quat::identity(), NavSurface::Obstacle);
}

inline std::shared_ptr<NavMesh> buildOrDie(const NavGeometry& g, const NavBuildSettings& s = {}) {
    std::string error;
    auto mesh = NavMesh::build(g, s, &error);
    if (!mesh) throw std::runtime_error("nav mesh build failed: " + error);
    return mesh;
}

// 20 m x 20 m open floor from (0, 0) to (20, 20).
inline std::shared_ptr<NavMesh> openFloor() {
    NavGeometry g;
    addSlab(g, 0, 0, 20, 20);
    return buildOrDie(g);
}

// The open floor with a wall across its middle, from x = 3 to x = 17 at z = 10.
inline std::shared_ptr<NavMesh> wallFloor() {
    NavGeometry g;
    addSlab(g, 0, 0, 20, 20);
    addBlock(g, 3, 9.8f, 17, 10.2f);
    return buildOrDie(g);
}

// Two 10 m x 10 m floors with a 4 m gap between them (x 0..10 and 14..24).
inline std::shared_ptr<NavMesh> islands() {
    NavGeometry g;
    addSlab(g, 0, 0, 10, 10);
    addSlab(g, 14, 0, 24, 10);
    return buildOrDie(g);
}

// A long corridor 120 m by 6 m, for chases.
inline std::shared_ptr<NavMesh> corridor() {
    NavGeometry g;
    addSlab(g, 0, 0, 120, 6);
    return buildOrDie(g);
}

// A 40 m x 30 m room with a wall across at z = 15 and two 3 m doorways in it, at x 3 to 6 (west)
// and x 34 to 37 (east); in smallTiles() 7 x 5 tiles.
inline NavGeometry doorwayRoom() {
    NavGeometry g;
    addSlab(g, 0, 0, 40, 30);
    addBlock(g, 0, 14.8f, 3, 15.2f);
    addBlock(g, 6, 14.8f, 34, 15.2f);
    addBlock(g, 37, 14.8f, 40, 15.2f);
    return g;
}

// 32 cells of 0.2 m: tiles of 6.4 m.
inline NavBuildSettings smallTiles() {
    NavBuildSettings s;
    s.tileSize = 32;
    return s;
}

// A 100 m x 100 m level: rooms of 10 m with walls and doorways, and crates (or `rooms` x `rooms`
// of them).
inline NavGeometry bigLevelGeometry(int rooms = 10) {
    NavGeometry g;
    addSlab(g, 0, 0, 10.0f * float(rooms), 10.0f * float(rooms));
    for (int i = 1; i < rooms; ++i) {
        float c = i * 10.0f;
        for (int j = 0; j < rooms; ++j) {
            float lo = j * 10.0f, hi = lo + 10.0f;
            // Walls along x = c and z = c, each 10 m piece with a 2 m doorway.
            float door = lo + 2.0f + static_cast<float>((i * 7 + j * 3) % 6);
            addBlock(g, c - 0.15f, lo, c + 0.15f, door);
            addBlock(g, c - 0.15f, door + 2.0f, c + 0.15f, hi);
            float door2 = lo + 2.0f + static_cast<float>((i * 5 + j * 11) % 6);
            addBlock(g, lo, c - 0.15f, door2, c + 0.15f);
            addBlock(g, door2 + 2.0f, c - 0.15f, hi, c + 0.15f);
        }
    }
    for (int i = 0; i < rooms; ++i)
        for (int j = 0; j < rooms; ++j) {
            float x = i * 10.0f + 3.0f + static_cast<float>((i * 3 + j) % 4);
            float z = j * 10.0f + 3.0f + static_cast<float>((j * 3 + i) % 4);
            addBlock(g, x, z, x + 1.2f, z + 0.8f, 1.0f);
        }
    return g;
}

}  // namespace gloam::testing
