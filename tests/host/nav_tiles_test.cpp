// The tiled navigation mesh on real Recast/Detour: built tile by tile, cut by obstacles that
// rebuild only the tiles they touch, and by cuts whose flags live through those rebuilds.

#include <gloam/nav_walker.h>

#include "nav_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace gloam {
namespace {

using namespace gloam::testing;

// A door standing in the west doorway.
constexpr NavBox kWestDoor{{4.5f, 1.5f, 15}, {1.5f, 1.5f, 0.1f}, Quat{}};

// The tiles a box grown by the agent radius and a cell overlaps, as expected from the grid alone.
std::vector<NavTile> tilesUnder(const NavMesh& mesh, Vec3 lo, Vec3 hi) {
    const float grow = mesh.settings().agentRadius + mesh.settings().cellSize;
    const NavTile a = mesh.tileAt(lo - Vec3{grow, 0, grow}), b = mesh.tileAt(hi + Vec3{grow, 0, grow});
    std::vector<NavTile> out;
    for (int z = a.z; z <= b.z; ++z)
        for (int x = a.x; x <= b.x; ++x) out.push_back({x, z});
    return out;
}

TEST(NavMeshTiles, AMultiTileRoomIsBuiltTileByTileAndPathsCrossTheSeams) {
    auto tiled = buildOrDie(doorwayRoom(), smallTiles());
    NavBuildSettings one;
    one.tileSize = 200;  // 40 m: the room in one tile
    auto whole = buildOrDie(doorwayRoom(), one);
    EXPECT_FLOAT_EQ(tiled->tileWidth(), 6.4f);
    EXPECT_EQ(tiled->tilesX(), 7);
    EXPECT_EQ(tiled->tilesZ(), 5);
    EXPECT_EQ(whole->tilesX() * whole->tilesZ(), 1);
    EXPECT_GT(tiled->polygonCount(), whole->polygonCount()) << "tile edges split polygons";

    // Across many seams the ways are those of the one-tile mesh: straight where nothing stands
    // between, round the wall's ends through the doorways.
    struct Case {
        const char* name;
        Vec3 from, to;
    };
    const Case cases[] = {
        {"along the south half", {1, 0, 1}, {39, 0, 13}},
        {"through the west doorway", {1, 0, 5}, {2, 0, 28}},
        {"through either doorway", {20, 0, 10}, {20, 0, 20}},
    };
    for (const Case& c : cases) {
        NavPath a = tiled->findPath(c.from, c.to), b = whole->findPath(c.from, c.to);
        ASSERT_TRUE(a.complete()) << c.name;
        ASSERT_TRUE(b.complete()) << c.name;
        EXPECT_NEAR(a.length(), b.length(), 0.02f * b.length()) << c.name;
    }
    EXPECT_NEAR(tiled->findPath({1, 0, 1}, {39, 0, 13}).length(), distance(Vec3{1, 0, 1}, Vec3{39, 0, 13}), 0.01f);
    EXPECT_TRUE(tiled->trace({1, 0, 1}, {39, 0, 13}).reachedEnd) << "no edge along the seams";
    // Heights and snapping on a seam (x = 6.4) as anywhere.
    ASSERT_TRUE(tiled->heightAt({6.4f, 0.5f, 3.2f}));
    EXPECT_NEAR(*tiled->heightAt({6.4f, 0.5f, 3.2f}), 0, 1e-3);
}

TEST(NavMeshTiles, TilesAndTheirIdsHaveLimits) {
    NavGeometry g = doorwayRoom();
    NavBuildSettings small;
    small.tileSize = 4;
    std::string error;
    EXPECT_EQ(NavMesh::build(g, small, &error), nullptr);
    EXPECT_EQ(error, "tile size must be in 8..200 cells");
    // A floor of 700 m x 700 m in 8-cell tiles (1.6 m): far more tiles than ids for them.
    NavGeometry vast;
    addSlab(vast, 0, 0, 700, 700);
    NavBuildSettings tiny;
    tiny.tileSize = 8;
    EXPECT_EQ(NavMesh::build(vast, tiny, &error), nullptr);
    EXPECT_NE(error.find("too many"), std::string::npos) << error;
    EXPECT_NE(error.find("raise the tile size"), std::string::npos) << error;
}

// The door cuts the doorway where it stands: only its tiles are rebuilt, paths go round by the
// other doorway while it stands, and through once it is taken away (the same tiles again).
TEST(NavMeshObstacles, ADoorCutRebuildsOnlyItsTilesAndShutsItsDoorway) {
    auto mesh = buildOrDie(doorwayRoom(), smallTiles());
    const Vec3 from{4.5f, 0, 5}, to{4.5f, 0, 25};
    ASSERT_LT(mesh->findPath(from, to).length(), 21.0f);
    const int before = mesh->polygonCount();

    const NavObstacleId door = mesh->addObstacle(kWestDoor);
    ASSERT_NE(door, 0u);
    EXPECT_LT(mesh->findPath(from, to).length(), 21.0f) << "nothing is cut before the update";
    const std::uint32_t changes = mesh->cutChanges();
    EXPECT_GT(mesh->updateObstacles(), 0);
    EXPECT_EQ(mesh->cutChanges(), changes + 1);
    const std::vector<NavTile> doorTiles = tilesUnder(*mesh, {3, 0, 14.9f}, {6, 0, 15.1f});
    EXPECT_EQ(mesh->rebuiltTiles(), doorTiles);
    EXPECT_EQ(mesh->obstacleCount(), 1);
    NavPath round = mesh->findPath(from, to);
    EXPECT_EQ(round.status, NavPathStatus::Complete);
    EXPECT_GT(round.length(), 60.0f) << "round by the east doorway";
    EXPECT_NE(mesh->polygonCount(), before);

    EXPECT_EQ(mesh->updateObstacles(), 0) << "nothing more to do";
    EXPECT_TRUE(mesh->rebuiltTiles().empty());

    mesh->removeObstacle(door);
    mesh->removeObstacle(door);  // twice, and unknown ids, are ignored
    mesh->removeObstacle(12345);
    EXPECT_GT(mesh->updateObstacles(), 0);
    EXPECT_EQ(mesh->rebuiltTiles(), doorTiles);
    EXPECT_EQ(mesh->obstacleCount(), 0);
    EXPECT_LT(mesh->findPath(from, to).length(), 21.0f);
    EXPECT_EQ(mesh->polygonCount(), before) << "the tiles come back as they were built";

    // Added and taken away before an update: nothing is rebuilt.
    mesh->removeObstacle(mesh->addObstacle(kWestDoor));
    EXPECT_EQ(mesh->updateObstacles(), 0);
}

// A bar across the whole room (a fallen beam, a row of crates), straight or turned, spans far more
// tiles than one obstacle of the cache can cut: it is cut in pieces that leave no gap.
TEST(NavMeshObstacles, ALongBlockerAcrossManyTilesLeavesNoGap) {
    NavGeometry g;
    addSlab(g, 0, 0, 60, 60);
    auto mesh = buildOrDie(g, smallTiles());
    struct Case {
        const char* name;
        NavBox bar;
    };
    const Case cases[] = {
        {"straight", {{30, 0.5f, 30}, {30, 0.5f, 0.1f}, Quat{}}},
        {"turned 20 degrees", {{30, 0.5f, 30}, {32, 0.5f, 0.1f}, Quat::angleAxis(20, Vec3::up())}},
        {"turned 45 degrees", {{30, 0.5f, 30}, {43, 0.5f, 0.1f}, Quat::angleAxis(45, Vec3::up())}},
    };
    for (const Case& c : cases) {
        const NavObstacleId id = mesh->addObstacle(c.bar);
        ASSERT_NE(id, 0u) << c.name;
        mesh->updateObstacles();
        EXPECT_GT(mesh->rebuiltTiles().size(), 8u) << c.name;
        // From every tile's width along the south side to the far corner of the north side.
        for (float x = 1; x < 60; x += 6.4f) {
            NavPath p = mesh->findPath({x, 0, 3}, {59 - x, 0, 57});
            EXPECT_EQ(p.status, NavPathStatus::Partial) << c.name << " from x " << x << ", length " << p.length();
        }
        mesh->removeObstacle(id);
        mesh->updateObstacles();
        EXPECT_TRUE(mesh->findPath({1, 0, 3}, {58, 0, 57}).complete()) << c.name;
    }
}

// A turned box cuts along its own length, not along the world's axes.
TEST(NavMeshObstacles, TurnedBoxesCutAlongTheirOwnAxes) {
    NavGeometry g;
    addSlab(g, 0, 0, 30, 30);
    auto mesh = buildOrDie(g);
    const Quat turn = Quat::angleAxis(30, Vec3::up());
    const Vec3 centre{15, 0.5f, 15};
    mesh->addObstacle({centre, {6, 0.5f, 0.1f}, turn});
    mesh->updateObstacles();
    const Vec3 along = turn * Vec3{1, 0, 0}, across = turn * Vec3{0, 0, 1};
    for (float d : {-5.0f, -2.0f, 0.0f, 3.0f, 5.0f}) {
        const Vec3 p = Vec3{centre.x, 0, centre.z} + along * d;
        auto snapped = mesh->nearestPoint(p);
        ASSERT_TRUE(snapped) << d;
        EXPECT_GT(distance(*snapped, p), 0.4f) << "cut " << d << " m along the box";
    }
    for (float d : {-2.0f, 2.0f}) {
        const Vec3 p = Vec3{centre.x, 0, centre.z} + across * d;
        auto snapped = mesh->nearestPoint(p);
        ASSERT_TRUE(snapped) << d;
        EXPECT_LT(distance(*snapped, p), 0.01f) << "free " << d << " m across it";
    }
}

// A box hanging above the floor higher than a step leaves it walkable; one that reaches below
// the climb height cuts.
TEST(NavMeshObstacles, OnlyWhatReachesDownToTheWayCuts) {
    NavGeometry g;
    addSlab(g, 0, 0, 20, 20);
    auto mesh = buildOrDie(g);
    const NavObstacleId raised = mesh->addObstacle({{10, 3.0f, 10}, {2, 1.0f, 2}, Quat{}});  // bottom 2 m up
    mesh->updateObstacles();
    EXPECT_TRUE(mesh->heightAt({10, 0.5f, 10})) << "a shutter raised out of the way";
    mesh->removeObstacle(raised);
    mesh->addObstacle({{10, 1.5f, 10}, {2, 1.2f, 2}, Quat{}});  // bottom 0.3 m up
    mesh->updateObstacles();
    EXPECT_FALSE(mesh->heightAt({10, 0.5f, 10})) << "a shutter half down";
}

// The doors a level opens for its monster shut by their polygons' flags; an obstacle rebuilding
// their tiles keeps them shut, and open to the monster.
TEST(NavMeshObstacles, ACutsFlagsLiveThroughTheRebuildOfItsTiles) {
    NavGeometry g = doorwayRoom();
    g.cuts.push_back(kWestDoor);
    auto mesh = buildOrDie(g, smallTiles());
    ASSERT_EQ(mesh->cutCount(), 1);
    EXPECT_GT(mesh->cutPolygons(0), 0);
    mesh->setCut(0, NavCutState::ShutButMonstersPass);
    const Vec3 from{4.5f, 0, 5}, to{4.5f, 0, 25};
    ASSERT_GT(mesh->findPath(from, to).length(), 60.0f);

    mesh->addObstacle({{2, 0.5f, 13}, {0.5f, 0.5f, 0.5f}, Quat{}});  // a crate beside the door, in its tiles
    mesh->updateObstacles();
    ASSERT_NE(std::find(mesh->rebuiltTiles().begin(), mesh->rebuiltTiles().end(), mesh->tileAt({4.5f, 0, 15})),
              mesh->rebuiltTiles().end());
    EXPECT_GT(mesh->cutPolygons(0), 0);
    EXPECT_GT(mesh->findPath(from, to).length(), 60.0f) << "still shut";
    NavWalker monster(mesh, from);
    monster.setPassesMonsterDoors(true);
    ASSERT_TRUE(monster.setDestination(to));
    EXPECT_LT(monster.remainingDistance(), 21.0f) << "and still open to the monster";
    mesh->setCut(0, NavCutState::Open);
    EXPECT_LT(mesh->findPath(from, to).length(), 21.0f);
}

// A walker on its way finds its path again when a door is put in its way, walks round, and never
// crosses the door's line; a walker standing where an obstacle appears stands at its edge.
TEST(NavMeshObstacles, WalkersReplanRoundAnObstacleAndStepOffOneThatAppearsUnderThem) {
    auto mesh = buildOrDie(doorwayRoom(), smallTiles());
    NavWalker w(mesh, {4.5f, 0, 5});
    ASSERT_TRUE(w.setDestination({4.5f, 0, 25}));
    for (int i = 0; i < 60; ++i) w.step(1.0f / 60);  // 3.5 m towards the west doorway
    const NavObstacleId door = mesh->addObstacle(kWestDoor);
    mesh->updateObstacles();
    EXPECT_GT(w.remainingDistance(), 55.0f) << "round by the east doorway";
    float crossedAt = -1;  // x where it crossed the wall's line
    for (int i = 0; i < 60 * 30 && w.hasPath(); ++i) {
        const Vec3 before = w.position();
        w.step(1.0f / 60);
        if (before.z < 15 && w.position().z >= 15) crossedAt = w.position().x;
    }
    EXPECT_GT(crossedAt, 33.0f) << "through the east doorway";
    EXPECT_LT(distance(w.position(), Vec3{4.5f, 0, 25}), 0.05f);
    mesh->removeObstacle(door);
    mesh->updateObstacles();

    NavWalker standing(mesh, {20, 0, 5});
    mesh->addObstacle({{20, 0.5f, 5}, {0.5f, 0.5f, 0.5f}, Quat{}});
    mesh->updateObstacles();
    ASSERT_TRUE(standing.setDestination({20, 0, 10}));
    EXPECT_GT(distance(standing.position(), Vec3{20, 0, 5}), 0.9f) << "put on the ground left beside the crate";
    for (int i = 0; i < 240; ++i) standing.step(1.0f / 60);
    EXPECT_LT(distance(standing.position(), Vec3{20, 0, 10}), 0.05f);
}

// Asks repeated bit for bit are answered without searching again (an idle chaser asks for the same
// path every frame, and reads nothing of it), but always as the mesh stands when they are asked: a
// door shut or opened between two identical asks gives the new answer, and an ask whose answer
// nobody read before the door moved keeps the answer of the mesh it was asked on.
TEST(NavMeshRepeatedAsks, ADoorMovedBetweenTwoIdenticalAsksGivesTheNewAnswer) {
    // One doorway only, the west one, with a cut in it: shut, the far side cannot be reached.
    NavGeometry g;
    addSlab(g, 0, 0, 40, 30);
    addBlock(g, 0, 14.8f, 3, 15.2f);
    addBlock(g, 6, 14.8f, 40, 15.2f);
    g.cuts.push_back(kWestDoor);
    const Vec3 from{4.5f, 0, 5}, to{4.5f, 0, 25};
    NavObstacleId obstacle = 0;
    struct Case {
        const char* door;
        std::function<void(const NavMesh&)> shut, open;
    };
    const Case cases[] = {
        {"a cut's flags", [](const NavMesh& m) { m.setCut(0, NavCutState::Shut); },
         [](const NavMesh& m) { m.setCut(0, NavCutState::Open); }},
        {"an obstacle's rebuilt tiles",
         [&](const NavMesh& m) {
             obstacle = m.addObstacle(kWestDoor);
             m.updateObstacles();
         },
         [&](const NavMesh& m) {
             m.removeObstacle(obstacle);
             m.updateObstacles();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.door);
        auto mesh = buildOrDie(g, smallTiles());
        const NavPath open = mesh->findPath(from, to);
        ASSERT_TRUE(open.complete());
        c.shut(*mesh);
        const NavPath shut = mesh->findPath(from, to);
        ASSERT_EQ(shut.status, NavPathStatus::Partial);
        ASSERT_LT(shut.corners.back().z, 15.0f);
        c.open(*mesh);
        ASSERT_EQ(mesh->findPath(from, to).corners, open.corners) << "the one-shot query asked again";

        // A walker placed in the doorway, and one that asks for it, again as the door shuts and opens.
        const Vec3 doorway{4.5f, 0, 15};
        NavWalker v(mesh, from);
        auto offDoorway = [&](bool placing) {
            auto flat = [&](Vec3 p) { return std::hypot(p.x - doorway.x, p.z - doorway.z); };
            if (placing) return v.warp(doorway) ? flat(v.position()) : 99.0f;
            v.warp(from);
            return v.setDestination(doorway) ? flat(v.destination()) : 99.0f;
        };
        for (bool placing : {true, false}) {
            EXPECT_LT(offDoorway(placing), 1e-4f);
            EXPECT_LT(offDoorway(placing), 1e-4f);
            c.shut(*mesh);
            EXPECT_GT(offDoorway(placing), 0.3f) << "the door stands on it";
            c.open(*mesh);
            EXPECT_LT(offDoorway(placing), 1e-4f);
        }

        // The idle chaser's ask: switched on where it stands, a destination, switched off.
        NavWalker w(mesh, from);
        auto ask = [&] {
            w.setEnabled(true);
            EXPECT_TRUE(w.setDestination(to));
            w.setEnabled(false);
        };
        ask();
        EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete);
        EXPECT_EQ(w.destination(), open.corners.back());
        ask();
        c.shut(*mesh);
        EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete) << "asked and answered before the door shut";
        EXPECT_EQ(w.destination(), open.corners.back());
        ask();
        EXPECT_EQ(w.pathStatus(), NavPathStatus::Partial) << "the same ask once the door has shut";
        EXPECT_EQ(w.destination(), shut.corners.back());
        ask();
        c.open(*mesh);
        ask();
        EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete) << "and once it has opened again";
        EXPECT_EQ(w.destination(), open.corners.back());

        // A walker that walks its path next: asked, the door shuts before its first step.
        w.setEnabled(true);
        ASSERT_TRUE(w.setDestination(to));
        c.shut(*mesh);
        EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete) << "found on the open mesh, then found again on its step";
        w.step(1.0f / 60);
        EXPECT_EQ(w.pathStatus(), NavPathStatus::Partial);
        EXPECT_EQ(w.destination(), shut.corners.back());
        c.open(*mesh);
    }
}

// A start or destination moved by one ulp, along either axis of the floor, is a new ask, not the
// remembered answer to the old one.
TEST(NavMeshRepeatedAsks, APointMovedByOneUlpIsANewAsk) {
    auto mesh = openFloor();
    for (int axis : {0, 2}) {
        SCOPED_TRACE(axis == 0 ? "x" : "z");
        auto nudged = [axis](Vec3 v) {
            float& c = axis == 0 ? v.x : v.z;
            c = std::nextafter(c, 100.0f);
            return v;
        };
        auto along = [axis](Vec3 v) { return axis == 0 ? v.x : v.z; };
        const Vec3 p{5, 0, 5}, q = nudged(p);
        const Vec3 goal{12, 0, 12}, goal2 = nudged(goal);
        ASSERT_NE(along(p), along(q));

        NavWalker w(mesh, p);
        EXPECT_EQ(along(w.position()), along(p));
        for (Vec3 at : {q, p, q}) {
            ASSERT_TRUE(w.warp(at));
            EXPECT_EQ(along(w.position()), along(at)) << "the start";
        }
        for (Vec3 to : {goal, goal2, goal}) {
            ASSERT_TRUE(w.setDestination(to));
            EXPECT_EQ(along(w.destination()), along(to)) << "the destination";
        }
        EXPECT_TRUE(w.hasPath());
        EXPECT_NEAR(w.remainingDistance(), distance(q, goal), 1e-4);
    }
}
}  // namespace
}  // namespace gloam
