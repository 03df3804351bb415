// Baked navigation meshes on real Recast/Detour: a mesh loaded from its bake is the built mesh byte
// for byte (its Detour tiles, the open mesh's, the tile cache's layers, their references), and it
// keeps behaving as the built one under obstacles and cuts; a bake of other geometry or settings,
// or a damaged one, is refused with the reason.

#include "detour_mesh.h"
#include "nav_levels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace gloam {
namespace {

using namespace gloam::testing;

// The doorway room with a monster door's cut in the east doorway and a low platform (a second
// height in some tiles): cuts, several tiles and layers, obstacles to come.
NavGeometry room() {
    NavGeometry g = doorwayRoom();
    addSlab(g, 20, 20, 26, 26, 0.3f);
    g.cuts.push_back({{35.5f, 1.5f, 15}, {1.5f, 1.5f, 0.1f}, Quat{}});
    return g;
}

// Every tile of a Detour mesh in slot order: its reference and its bytes.
std::vector<std::pair<dtTileRef, std::string>> tilesOf(const dtNavMesh& nm) {
    std::vector<std::pair<dtTileRef, std::string>> out;
    for (int i = 0; i < nm.getMaxTiles(); ++i) {
        const dtMeshTile* t = nm.getTile(i);
        if (!t || !t->header) continue;
        out.emplace_back(nm.getTileRef(t), std::string(reinterpret_cast<const char*>(t->data), size_t(t->dataSize)));
    }
    return out;
}

std::vector<std::pair<dtCompressedTileRef, std::string>> layersOf(const dtTileCache& c) {
    std::vector<std::pair<dtCompressedTileRef, std::string>> out;
    for (int i = 0; i < c.getTileCount(); ++i) {
        const dtCompressedTile* t = c.getTile(i);
        if (!t || !t->header) continue;
        out.emplace_back(c.getTileRef(t), std::string(reinterpret_cast<const char*>(t->data), size_t(t->dataSize)));
    }
    return out;
}

void expectSameBytes(const NavMesh& built, const NavMesh& loaded, const char* when) {
    const NavMesh::Impl &a = built.impl(), &b = loaded.impl();
    EXPECT_EQ(tilesOf(*a.mesh), tilesOf(*b.mesh)) << when;
    EXPECT_EQ(tilesOf(*a.openMesh), tilesOf(*b.openMesh)) << when;
    EXPECT_EQ(layersOf(*a.cache), layersOf(*b.cache)) << when;
}

TEST(NavBake, ALoadedMeshIsTheBuiltOneByteForByte) {
    const NavGeometry g = room();
    const NavBuildSettings s = smallTiles();
    auto built = buildOrDie(g, s);
    const std::string bake = built->bake();
    ASSERT_FALSE(bake.empty());
    std::string error;
    auto loaded = NavMesh::load(g, s, bake, &error);
    ASSERT_NE(loaded, nullptr) << error;
    ASSERT_GT(tilesOf(*built->impl().mesh).size(), 20u);
    expectSameBytes(*built, *loaded, "as made");
    const auto openTiles = tilesOf(*built->impl().openMesh);
    EXPECT_EQ(tilesOf(*built->impl().mesh), openTiles) << "the open mesh is the mesh as built, tile for tile";
    EXPECT_EQ(loaded->bake(), bake) << "a loaded mesh bakes to the same file";
    EXPECT_EQ(loaded->cutCount(), 1);
    EXPECT_EQ(loaded->cutPolygons(0), built->cutPolygons(0));

    // The same obstacles and cut changes leave both the same: the tiles they rebuild, the
    // references into them and the paths through them.
    for (const NavMesh* m : {built.get(), loaded.get()}) {
        m->addObstacle({{4.5f, 1.5f, 15}, {1.5f, 1.5f, 0.1f}, Quat{}});
        m->updateObstacles();
        m->setCut(0, NavCutState::ShutButMonstersPass);
    }
    expectSameBytes(*built, *loaded, "after an obstacle and a cut");
    EXPECT_NE(tilesOf(*built->impl().mesh), openTiles);
    EXPECT_EQ(tilesOf(*built->impl().openMesh), openTiles) << "the open mesh is never rebuilt";
    EXPECT_EQ(built->rebuiltTiles(), loaded->rebuiltTiles());
    const NavPath a = built->findPath({5, 0, 5}, {5, 0, 25}), b = loaded->findPath({5, 0, 5}, {5, 0, 25});
    EXPECT_EQ(a.status, NavPathStatus::Partial) << "both doorways shut to a walker";
    EXPECT_EQ(a.status, b.status);
    ASSERT_EQ(a.corners.size(), b.corners.size());
    for (size_t i = 0; i < a.corners.size(); ++i) EXPECT_EQ(a.corners[i], b.corners[i]) << i;
    const NavPath open = loaded->findPath({5, 0, 5}, {5, 0, 25}, true);
    EXPECT_TRUE(open.complete()) << "the mesh as built, every cut open";
}

TEST(NavBake, ABakeOfOtherInputIsStaleAndADamagedOneIsRefused) {
    const NavGeometry g = room();
    const NavBuildSettings s = smallTiles();
    const std::string bake = buildOrDie(g, s)->bake();
    struct Case {
        const char* name;
        std::function<void(NavGeometry&, NavBuildSettings&, std::string&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"a vertex moved a millimetre", [](NavGeometry& g, NavBuildSettings&, std::string&) { g.vertices[3].x += 0.001f; },
         "it was baked from other geometry or settings"},
        {"a wall turned obstacle to walkable",
         [](NavGeometry& g, NavBuildSettings&, std::string&) { g.triangles[12].surface = NavSurface::Walkable; },
         "it was baked from other geometry or settings"},
        {"a cut added", [](NavGeometry& g, NavBuildSettings&, std::string&) { g.cuts.push_back(g.cuts[0]); },
         "it was baked from other geometry or settings"},
        {"another agent radius", [](NavGeometry&, NavBuildSettings& s, std::string&) { s.agentRadius = 0.5f; },
         "it was baked from other geometry or settings"},
        {"another snap distance", [](NavGeometry&, NavBuildSettings& s, std::string&) { s.snapDistance = 1.5f; },
         "it was baked from other geometry or settings"},
        {"the monotone partition", [](NavGeometry&, NavBuildSettings& s, std::string&) { s.partition = NavPartition::Monotone; },
         "it was baked from other geometry or settings"},
        {"a triangle turned over", [](NavGeometry& g, NavBuildSettings&, std::string&) { std::swap(g.triangles[0].a, g.triangles[0].b); },
         "it was baked from other geometry or settings"},
        {"empty", [](NavGeometry&, NavBuildSettings&, std::string& b) { b.clear(); }, "it is not a navigation bake"},
        {"a scene file", [](NavGeometry&, NavBuildSettings&, std::string& b) { b = R"({"objects": []})"; },
         "it is not a navigation bake"},
        {"another format", [](NavGeometry&, NavBuildSettings&, std::string& b) { b[8] = 9; },
         "it is of another format (9, this build reads 1)"},
        {"cut short", [](NavGeometry&, NavBuildSettings&, std::string& b) { b.resize(b.size() - 10); },
         "it is damaged (its checksum does not match)"},
        {"a byte of a layer flipped", [](NavGeometry&, NavBuildSettings&, std::string& b) { b[b.size() / 2] ^= 0x10; },
         "it is damaged (its checksum does not match)"},
        {"more layers said than there are",
         [](NavGeometry&, NavBuildSettings&, std::string& b) { b[12] = char(b[12] + 1); },
         "it is damaged (its size)"},
    };
    for (const Case& c : cases) {
        NavGeometry g2 = g;
        NavBuildSettings s2 = s;
        std::string b = bake;
        c.change(g2, s2, b);
        std::string error;
        EXPECT_EQ(NavMesh::load(g2, s2, b, &error), nullptr) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_NE(NavMesh::build(g2, s2), nullptr) << c.name << ": the build still works";
    }
}

}  // namespace
}  // namespace gloam
