// NavMesh building and queries on real Recast/Detour meshes.

#include "nav_levels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gloam {
namespace {

using namespace gloam::testing;

// Builds navigation meshes from small made-up levels and checks what they answer. Geometry goes
// through NavMesh::build, directly or by way of buildOrDie, and the resulting mesh is asked for
// paths, heights, nearest points and straight traces. Expected positions carry tolerances, because
// the walkable area ends short of the geometry: a floor edge at 20 is expected at about 19.6.
// Tables of named cases put the name into the failure message, and each test builds the meshes it
// queries, so the tests share no state.
TEST(NavMeshBuild, RefusesGeometryWithoutWalkableArea) {
    struct Case {
        const char* name;
        NavGeometry geometry;
        NavBuildSettings settings;
    };
    NavGeometry onlyObstacle;
    addBlock(onlyObstacle, 0, 0, 5, 5);
    NavGeometry wall;  // a vertical quad: walkable by kind, too steep by slope
    wall.addQuad({0, 0, 0}, {0, 3, 0}, {5, 3, 0}, {5, 0, 0}, NavSurface::Walkable);
    NavGeometry upsideDown;  // wound counter-clockwise from above: faces down
    upsideDown.addQuad({0, 0, 0}, {5, 0, 0}, {5, 0, 5}, {0, 0, 5}, NavSurface::Walkable);
    NavGeometry floor;
    floor.addFloor(0, 0, 10, 10, 0);
    NavBuildSettings badVerts;
    // Detour polygons hold six vertices by default, so nine cannot be carried over into a mesh.
    badVerts.maxVertsPerPoly = 9;
    // 10 m / 0.0001 m is 100000 cells a side, and their product, 10^10, no longer fits a 32-bit
    // int.
    NavBuildSettings tinyCells;  // 100000 x 100000 cells over the floor
    tinyCells.cellSize = 0.0001f;
    NavBuildSettings thinCells;  // 200000 layers for the agent's height
    thinCells.cellHeight = 0.00001f;
    Case cases[] = {
        {"empty", NavGeometry{}, {}},
        {"obstacle only", onlyObstacle, {}},
        {"wall", wall, {}},
        {"upside down floor", upsideDown, {}},
        {"bad settings", floor, badVerts},
        {"cells too small", floor, tinyCells},
        {"cells too thin", floor, thinCells},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(NavMesh::build(c.geometry, c.settings, &error), nullptr) << c.name;
        // A refusal has two parts: the null mesh and a text in error that says why.
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // The same floor builds with default settings, which shows that the last three cases fail by
    // their settings and not by their geometry.
    EXPECT_NE(NavMesh::build(floor), nullptr);
}

TEST(NavMeshBuild, SameGeometryGivesSameMesh) {
    NavGeometry g = bigLevelGeometry();
    auto a = buildOrDie(g);
    auto b = buildOrDie(g);
    EXPECT_EQ(a->polygonCount(), b->polygonCount());
    EXPECT_EQ(a->vertexCount(), b->vertexCount());
    NavPath pa = a->findPath({1, 0, 1}, {98, 0, 97});
    NavPath pb = b->findPath({1, 0, 1}, {98, 0, 97});
    // The sizes must agree before the memcmp below, which reads pa's byte count from both arrays.
    // An ASSERT is used so that a mismatch ends the test here.
    ASSERT_EQ(pa.corners.size(), pb.corners.size());
    // Compares the bits and not a tolerance: two builds of one geometry have to lead to identical
    // corners, down to the last bit of each float.
    EXPECT_EQ(0, std::memcmp(pa.corners.data(), pb.corners.data(), pa.corners.size() * sizeof(Vec3)));
    EXPECT_EQ(pa.status, NavPathStatus::Complete);
}

TEST(NavMeshBuild, ObstaclesAreNotFloorButLowStepsAre) {
    NavGeometry g;
    addSlab(g, 0, 0, 20, 20);
    addBlock(g, 8, 8, 12, 12, 1.0f);     // a crate: too high to climb
    addBlock(g, 2, 2, 6, 6, 0.3f);       // a low step: walked onto
    auto mesh = buildOrDie(g);
    EXPECT_FALSE(mesh->heightAt({10, 1.0f, 10}).has_value()) << "crate top is not walkable";
    // The step's top is floor, walked straight across. Its height is the polygon's, made from
    // the corners of the area about it (tiles rebuilt at run time carry no finer height mesh):
    // within the climb height of the step.
    auto step = mesh->heightAt({4, 0.5f, 4});
    ASSERT_TRUE(step.has_value());
    EXPECT_NEAR(*step, 0.3f, mesh->settings().agentMaxClimb);
    NavPath over = mesh->findPath({1, 0, 1}, {7, 0, 7});
    EXPECT_TRUE(over.complete());
    // The straight line is sqrt(6² + 6²) = 8.5 m and crosses the step, which covers 2 to 6 on both
    // axes. A detour round it would be longer than the tolerance allows at its corners' clearance,
    // so the length shows that the step is crossed.
    EXPECT_NEAR(over.length(), distance(Vec3{1, 0, 1}, Vec3{7, 0, 7}), 0.5f);
    // The path from one side of the crate to the other goes round it.
    NavPath p = mesh->findPath({10, 0, 5}, {10, 0, 15});
    EXPECT_EQ(p.status, NavPathStatus::Complete);
    // Straight across would be 10 m. Even touching the crate's corners the way round is 3.6 + 4 +
    // 3.6 = 11.2 m, so a length over 11 means the path did not cut through.
    EXPECT_GT(p.length(), 11.0f);
}

// Sorts goals by how far they lie from the mesh. A goal 3 m beyond the edge still gives a path
// towards it, while one 3 m above the floor or 50 m out gives none, and a start 5 m off the mesh
// is refused even with a good goal.
TEST(NavMeshQuery, PathStatuses) {
    // These own the meshes and must outlive the table, which keeps raw pointers taken with get().
    auto floor = openFloor();
    auto wall = wallFloor();
    auto isle = islands();
    struct Case {
        const char* name;
        NavMesh* mesh;
        Vec3 from, to;
        NavPathStatus status;
    };
    Case cases[] = {
        {"across open floor", floor.get(), {2, 0, 2}, {18, 0, 18}, NavPathStatus::Complete},
        {"to waist height above the floor", floor.get(), {2, 0, 2}, {10, 1.0f, 10}, NavPathStatus::Complete},
        {"to just beside the eroded edge", floor.get(), {2, 0, 2}, {19.9f, 0, 10}, NavPathStatus::Complete},
        {"to 3 m beyond the edge", floor.get(), {2, 0, 2}, {23, 0, 10}, NavPathStatus::Partial},
        {"to 3 m above the floor", floor.get(), {2, 0, 2}, {10, 3.0f, 10}, NavPathStatus::Invalid},
        {"to 50 m beyond the edge", floor.get(), {2, 0, 2}, {70, 0, 10}, NavPathStatus::Invalid},
        {"from off the mesh", floor.get(), {-5, 0, 2}, {10, 0, 10}, NavPathStatus::Invalid},
        {"round a wall", wall.get(), {10, 0, 5}, {10, 0, 15}, NavPathStatus::Complete},
        {"into the wall", wall.get(), {10, 0, 5}, {10, 0, 10}, NavPathStatus::Complete},
        {"to the other island", isle.get(), {5, 0, 5}, {19, 0, 5}, NavPathStatus::Partial},
        {"on the same island", isle.get(), {1, 0, 1}, {9, 0, 9}, NavPathStatus::Complete},
    };
    for (const Case& c : cases) {
        NavPath p = c.mesh->findPath(c.from, c.to);
        EXPECT_EQ(p.status, c.status) << c.name << ": got " << toString(p.status);
        if (p.status == NavPathStatus::Invalid) {
            // Invalid comes with no corners, whereas Complete and Partial have at least a start
            // and an end, so back() may be used on them.
            EXPECT_TRUE(p.corners.empty()) << c.name;
        } else {
            ASSERT_GE(p.corners.size(), 2u) << c.name;
        }
    }
}

TEST(NavMeshQuery, PathsEndWhereTheyCan) {
    auto wall = wallFloor();
    NavPath round = wall->findPath({10, 0, 5}, {10, 0, 15});
    ASSERT_TRUE(round.complete());
    EXPECT_GT(round.corners.size(), 2u);
    // Going 7 m sideways over the first 5 m and back over the next 5 is 2 x sqrt(49 + 25) = 17.2
    // m, just above the bound.
    EXPECT_GT(round.length(), 17.0f) << "goes round an end of the 14 m wall";
    EXPECT_NEAR(round.corners.back().x, 10, 1e-3);
    EXPECT_NEAR(round.corners.back().z, 15, 1e-3);

    auto isle = islands();
    NavPath gap = isle->findPath({5, 0, 5}, {19, 0, 5});
    ASSERT_EQ(gap.status, NavPathStatus::Partial);
    EXPECT_NEAR(gap.corners.back().x, 9.6f, 0.25f) << "stops at the near island's eroded edge";

    auto floor = openFloor();
    NavPath off = floor->findPath({2, 0, 10}, {23, 0, 10});
    ASSERT_EQ(off.status, NavPathStatus::Partial);
    EXPECT_NEAR(off.corners.back().x, 19.6f, 0.25f);
    // The path ends at the edge point nearest the goal: x is cut from 23 to about 19.6 while z
    // stays at 10.
    EXPECT_NEAR(off.corners.back().z, 10, 0.25f);
}

// The search limit applies to the distance between the asked point and the point found. From x =
// 20 the edge at 19.6 is 0.4 m away and is accepted; from x = 23 it is 3.4 m away and is refused.
TEST(NavMeshQuery, NearestPointComparesTheSnapWithTheAskedPoint) {
    auto floor = openFloor();
    struct Case {
        const char* name;
        Vec3 asked;
        bool found;
        Vec3 expected;
    };
    Case cases[] = {
        {"on the floor", {5, 0, 5}, true, {5, 0, 5}},
        {"a metre above", {5, 1, 5}, true, {5, 0, 5}},
        {"just past the edge", {20, 0, 5}, true, {19.6f, 0, 5}},
        {"3 m past the edge", {23, 0, 5}, false, {}},
        {"3 m above", {5, 3, 5}, false, {}},
    };
    for (const Case& c : cases) {
        auto p = floor->nearestPoint(c.asked);
        ASSERT_EQ(p.has_value(), c.found) << c.name;
        // Cases that find nothing have no position to compare; their expected value is a filler.
        if (!p) continue;
        EXPECT_NEAR(p->x, c.expected.x, 0.25f) << c.name;
        EXPECT_NEAR(p->y, c.expected.y, 0.05f) << c.name;
        EXPECT_NEAR(p->z, c.expected.z, 0.25f) << c.name;
    }
    // The 3.4 m that were too far by default fit within a limit of 4 m.
    EXPECT_TRUE(floor->nearestPoint({23, 0, 5}, 4.0f).has_value()) << "a wider search finds it";
}

// A trace walks straight along the surface and stops at the first edge, unlike findPath, which
// goes round. A start off the mesh leaves the position where it was, with reachedEnd false.
TEST(NavMeshQuery, SurfaceTraces) {
    auto floor = openFloor();
    auto wall = wallFloor();
    NavGeometry raised;
    addSlab(raised, 0, 0, 10, 10, 1.0f);
    auto high = buildOrDie(raised);

    struct Case {
        const char* name;
        NavMesh* mesh;
        Vec3 from, to;
        bool reached;
        float stopX, stopZ;  // where the trace stops
    };
    Case cases[] = {
        {"inside the floor", floor.get(), {2, 0, 2}, {15, 0, 12}, true, 15, 12},
        {"end height is ignored", floor.get(), {2, 0, 2}, {15, 7, 12}, true, 15, 12},
        {"out over the edge", floor.get(), {10, 0, 10}, {25, 0, 10}, false, 19.6f, 10},
        {"into the wall", wall.get(), {10, 0, 5}, {10, 0, 15}, false, 10, 9.4f},
        {"along the wall", wall.get(), {2, 0, 5}, {18, 0, 5}, true, 18, 5},
        {"from off the mesh", floor.get(), {-3, 0, 10}, {5, 0, 10}, false, -3, 10},
        {"from just past the edge", floor.get(), {19.8f, 0, 10}, {15, 0, 10}, false, 19.6f, 10},
        {"on a raised floor", high.get(), {2, 1, 2}, {8, 1, 8}, true, 8, 8},
    };
    for (const Case& c : cases) {
        NavTrace t = c.mesh->trace(c.from, c.to);
        EXPECT_EQ(t.reachedEnd, c.reached) << c.name;
        EXPECT_NEAR(t.position.x, c.stopX, 0.25f) << c.name;
        EXPECT_NEAR(t.position.z, c.stopZ, 0.25f) << c.name;
        if (t.reachedEnd) {
            // A zero normal means that no edge was met, so it is meaningful only when the end was
            // not reached.
            EXPECT_EQ(t.edgeNormal, Vec3{}) << c.name;
        }
    }
    NavTrace edge = floor->trace({10, 0, 10}, {25, 0, 10});
    EXPECT_NEAR(edge.edgeNormal.x, -1, 1e-3) << "the edge faces back onto the mesh";
    // Measured from the start to the stop: 19.6 - 10 = 9.6 m, not the 15 m asked for.
    EXPECT_NEAR(edge.distance, 9.6f, 0.25f);
    NavTrace up = high->trace({2, 1, 2}, {8, 5, 8});
    EXPECT_NEAR(up.position.y, 1.0f, 0.05f) << "heights come from the surface";
}

}  // namespace
}  // namespace gloam
