// NavWalker on real Recast/Detour meshes, stepped with a fixed frame time.

#include <gloam/nav_walker.h>

#include "detour_mesh.h"
#include "nav_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gloam {
namespace {

using namespace gloam::testing;

constexpr float kDt = 1.0f / 60.0f;

float flatDistance(Vec3 a, Vec3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Steps until the walker has no path; returns the number of steps (or -1 past `limit`).
int walkUntilArrived(NavWalker& w, int limit = 10000) {
    for (int i = 0; i < limit; ++i) {
        if (!w.hasPath()) return i;
        w.step(kDt);
    }
    return -1;
}

TEST(NavWalker, WalksAtItsSpeedAndStandsExactlyOnTheDestination) {
    auto mesh = openFloor();
    NavWalker w(mesh, {2, 0, 10});
    w.speed = 4;
    ASSERT_TRUE(w.onMesh());
    ASSERT_TRUE(w.setDestination({12, 0, 10}));
    EXPECT_TRUE(w.hasPath()) << "the path is there at once";
    EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete);
    EXPECT_NEAR(w.remainingDistance(), 10, 1e-3);

    for (int i = 0; i < 60; ++i) w.step(kDt);
    EXPECT_NEAR(w.velocity().length(), 4, 1e-3) << "no inertia: full speed from the first step";
    EXPECT_NEAR(w.position().x, 6, 1e-3);
    EXPECT_NEAR(w.remainingDistance(), 6, 1e-3);

    int steps = walkUntilArrived(w);
    EXPECT_NEAR(60 + steps, 150, 1) << "10 m at 4 m/s is 2.5 s of 60 Hz steps";
    EXPECT_NEAR(w.position().x, 12, 1e-4);
    EXPECT_NEAR(w.position().z, 10, 1e-4);
    EXPECT_NEAR(w.position().y, 0, 1e-3);
    EXPECT_FALSE(w.hasPath());
    EXPECT_EQ(w.remainingDistance(), 0);
    EXPECT_EQ(w.velocity(), Vec3{});
    EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete) << "keeps the status of the path it walked";
    w.step(kDt);
    EXPECT_NEAR(w.position().x, 12, 1e-4);
}

TEST(NavWalker, BrakesInsideItsStoppingDistanceAndStillArrives) {
    auto mesh = corridor();
    NavWalker w(mesh, {2, 0, 3});
    w.speed = 4;
    w.stoppingDistance = 2.5f;
    ASSERT_TRUE(w.setDestination({12, 0, 3}));
    int steps = 0;
    bool sawBrakingWithPath = false;
    while (w.hasPath() && steps < 2000) {
        float before = w.remainingDistance();
        w.step(kDt);
        ++steps;
        float v = w.velocity().length();
        if (before >= 2.5f) {
            EXPECT_NEAR(v, 4, 1e-3) << "full speed outside the stopping distance";
        } else if (before > 0.1f && w.hasPath()) {
            EXPECT_NEAR(v, 4 * std::sqrt(before / 2.5f), 0.02f) << "constant deceleration at " << before;
            sawBrakingWithPath = true;
        }
    }
    EXPECT_TRUE(sawBrakingWithPath) << "inside its stopping distance it keeps its path";
    EXPECT_NEAR(w.position().x, 12, 1e-4) << "it arrives on the destination, not short of it";
    // Cruise 7.5 m at 4 m/s, then brake 2.5 m from 4 m/s to 0: 1.875 s + 1.25 s.
    EXPECT_NEAR(steps * kDt, 3.125f, 0.1f);
}

// The monster's chase: the destination is reset to the target every frame, and the
// chase ends when the walker has no path or is within 1 m, with a stopping distance
// of 2.5 m. Whatever the target does, the chaser must get within 1 m while it still
// has its path, and a target running away slower than the chaser must be caught.
TEST(NavWalker, ChaseWithAStoppingDistanceEndsWithinReach) {
    auto mesh = corridor();
    struct Case {
        const char* name;
        float targetSpeed;
        float stoppingDistance;
        float maxSeconds;
    };
    Case cases[] = {
        {"standing target", 0, 2.5f, 2.0f},
        {"walking away", 2, 2.5f, 3.0f},
        {"running away, a little slower", 5, 2.5f, 12.0f},
        {"walking toward the chaser", -1.5f, 2.5f, 2.0f},
        {"short stopping distance", 5, 0.2f, 12.0f},
    };
    for (const Case& c : cases) {
        NavWalker w(mesh, {5, 0, 3});
        w.speed = 6;
        w.stoppingDistance = c.stoppingDistance;
        Vec3 target{15, 0, 3};
        int frames = 0;
        bool ended = false, hadPath = false;
        while (frames < c.maxSeconds / kDt) {
            w.setDestination(target);
            if (!w.hasPath() || distance(w.position(), target) <= 1.0f) {
                ended = true;
                hadPath = w.hasPath();
                break;
            }
            w.step(kDt);
            target.x += c.targetSpeed * kDt;
            ++frames;
        }
        EXPECT_TRUE(ended) << c.name << ": gap " << distance(w.position(), target);
        EXPECT_TRUE(hadPath) << c.name << ": the chase ended by reach, not by losing the path";
        EXPECT_LE(distance(w.position(), target), 1.0f) << c.name;
    }
}

TEST(NavWalker, HaltKeepsThePathAndResumeGoesOn) {
    auto mesh = openFloor();
    NavWalker w(mesh, {2, 0, 10});
    w.speed = 4;
    ASSERT_TRUE(w.setDestination({12, 0, 10}));
    for (int i = 0; i < 30; ++i) w.step(kDt);
    Vec3 at = w.position();
    float remaining = w.remainingDistance();

    w.halt();
    EXPECT_TRUE(w.halted());
    EXPECT_EQ(w.velocity(), Vec3{}) << "stands at once";
    for (int i = 0; i < 90; ++i) w.step(kDt);
    EXPECT_EQ(w.position(), at);
    EXPECT_EQ(w.velocity(), Vec3{});
    EXPECT_TRUE(w.hasPath());
    EXPECT_FLOAT_EQ(w.remainingDistance(), remaining);

    // A new destination while halted is planned but not walked.
    ASSERT_TRUE(w.setDestination({12, 0, 12}));
    w.step(kDt);
    EXPECT_EQ(w.position(), at);

    w.resume();
    w.step(kDt);
    EXPECT_NEAR(w.velocity().length(), 4, 1e-3) << "full speed on the first step after resuming";
    EXPECT_GT(walkUntilArrived(w), 0);
    EXPECT_NEAR(w.position().x, 12, 1e-4);
    EXPECT_NEAR(w.position().z, 12, 1e-4);
}

TEST(NavWalker, RelativeMoveStaysOnTheMesh) {
    NavGeometry g;
    addSlab(g, 0, 0, 20, 20, 1.0f);  // floor top at y = 1
    auto mesh = buildOrDie(g);
    struct Case {
        const char* name;
        Vec3 start, offset;
        Vec3 expected;
    };
    Case cases[] = {
        {"inside", {10, 1, 10}, {1, 0, 0.5f}, {11, 1, 10.5f}},
        {"out over the edge", {19, 1, 10}, {2, 0, 0}, {19.6f, 1, 10}},
        {"slides along the edge", {19, 1, 10}, {2, 0, 1}, {19.6f, 1, 11}},
        {"upward offset keeps the floor height", {10, 1, 10}, {0, 3, 0}, {10, 1, 10}},
        {"downward offset too, at the edge", {19, 1, 10}, {2, -4, 0}, {19.6f, 1, 10}},
    };
    for (const Case& c : cases) {
        NavWalker w(mesh, c.start);
        ASSERT_TRUE(w.onMesh()) << c.name;
        w.move(c.offset);
        EXPECT_NEAR(w.position().x, c.expected.x, 0.25f) << c.name;
        EXPECT_NEAR(w.position().y, c.expected.y, 1e-3) << c.name;
        EXPECT_NEAR(w.position().z, c.expected.z, 0.25f) << c.name;
        auto onMesh = mesh->nearestPoint(w.position(), 0.01f);
        ASSERT_TRUE(onMesh.has_value()) << c.name;
        EXPECT_LT(flatDistance(*onMesh, w.position()), 1e-3) << c.name;
    }
}

TEST(NavWalker, RelativeMoveKeepsThePathAndTheVelocity) {
    auto mesh = openFloor();
    NavWalker w(mesh, {2, 0, 10});
    w.speed = 4;
    ASSERT_TRUE(w.setDestination({12, 0, 10}));
    w.step(kDt);
    Vec3 v = w.velocity();
    w.move({0, 0, 1});
    EXPECT_EQ(w.velocity(), v);
    EXPECT_TRUE(w.hasPath());
    EXPECT_NEAR(w.remainingDistance(), std::sqrt(1 + (10 - 4 * kDt) * (10 - 4 * kDt)), 1e-3);
    walkUntilArrived(w);
    EXPECT_NEAR(w.position().x, 12, 1e-4);
    EXPECT_NEAR(w.position().z, 10, 1e-4);
}

TEST(NavWalker, DestinationsOffTheMeshSnapOrFail) {
    auto floor = openFloor();
    auto isle = islands();
    struct Case {
        const char* name;
        NavMesh* mesh;
        Vec3 start, destination;
        bool accepted;
        NavPathStatus status;
        float endX;  // where the walker ends up
    };
    Case cases[] = {
        {"just off the edge", floor.get(), {10, 0, 10}, {20.2f, 0, 10}, true, NavPathStatus::Complete, 19.6f},
        {"5 m off the edge", floor.get(), {10, 0, 10}, {25, 0, 10}, true, NavPathStatus::Partial, 19.6f},
        {"far away", floor.get(), {10, 0, 10}, {60, 0, 10}, false, NavPathStatus::Invalid, 10},
        {"other island", isle.get(), {5, 0, 5}, {19, 0, 5}, true, NavPathStatus::Partial, 9.6f},
    };
    for (const Case& c : cases) {
        NavWalker w(std::shared_ptr<NavMesh>(c.mesh, [](NavMesh*) {}), c.start);
        w.speed = 5;
        EXPECT_EQ(w.setDestination(c.destination), c.accepted) << c.name;
        EXPECT_EQ(w.pathStatus(), c.status) << c.name;
        EXPECT_EQ(w.hasPath(), c.accepted) << c.name;
        walkUntilArrived(w);
        EXPECT_NEAR(w.position().x, c.endX, 0.25f) << c.name;
        EXPECT_NEAR(w.position().z, c.start.z, 0.25f) << c.name;
        EXPECT_FALSE(w.hasPath()) << c.name;
        EXPECT_EQ(w.pathStatus(), c.status) << c.name;
    }
}

TEST(NavWalker, DisabledWalkerIgnoresEverythingAndEnablingSnaps) {
    auto mesh = openFloor();
    NavWalker w(mesh, {2, 0, 10});
    ASSERT_TRUE(w.setDestination({12, 0, 10}));
    w.step(kDt);
    w.setEnabled(false);
    EXPECT_FALSE(w.hasPath());
    EXPECT_EQ(w.velocity(), Vec3{});
    Vec3 at = w.position();
    EXPECT_FALSE(w.setDestination({5, 0, 5}));
    w.move({1, 0, 0});
    w.step(kDt);
    EXPECT_EQ(w.position(), at);

    w.setEnabled(true);
    EXPECT_TRUE(w.onMesh());
    EXPECT_FALSE(w.hasPath());
    EXPECT_TRUE(w.setDestination({5, 0, 5}));

    NavWalker off(mesh, {-10, 0, 10});
    EXPECT_FALSE(off.onMesh());
    EXPECT_FALSE(off.setDestination({5, 0, 5}));
    EXPECT_TRUE(off.warp({5, 2, 5}));
    EXPECT_TRUE(off.onMesh());
    EXPECT_NEAR(off.position().y, 0, 1e-3) << "warped onto the surface";
}

// The remaining path up to a length is the remaining path's minimum with it, bit for bit, all the
// way along walks round a wall and back, and on their last centimetres (each limit on its own
// walker, so that no answer is one remembered from an earlier question).
TEST(NavWalker, RemainingDistanceUpToALengthIsTheMinimumWithIt) {
    auto mesh = wallFloor();
    const Vec3 from{10, 0, 5}, to{10, 0, 15};  // round the wall's east end, about 15 m
    for (float limit : {-1.0f, 0.0f, 0.005f, 0.5f, 3.0f, 9.99f, 10.0f, 12.0f, 100.0f}) {
        SCOPED_TRACE(limit);
        NavWalker asked(mesh, from), told(mesh, from);
        for (Vec3 goal : {to, from, Vec3{16, 0, 15}}) {
            ASSERT_TRUE(asked.setDestination(goal));
            ASSERT_TRUE(told.setDestination(goal));
            for (int i = 0; i < 2000 && told.hasPath(); ++i) {
                const float upTo = asked.remainingDistanceUpTo(limit);
                const float whole = std::min(told.remainingDistance(), limit);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(upTo), std::bit_cast<std::uint32_t>(whole)) << "step " << i;
                asked.step(kDt);
                told.step(kDt);
            }
            EXPECT_FALSE(told.hasPath());
            EXPECT_EQ(asked.remainingDistanceUpTo(limit), std::min(0.0f, limit)) << "arrived";
        }
    }
}

TEST(NavWalker, TurnsAlongItsPathOnlyWhenAsked) {
    auto mesh = openFloor();
    for (bool turning : {true, false}) {
        NavWalker w(mesh, {2, 0, 10});
        w.speed = 2;
        w.updateRotation = turning;
        w.angularSpeed = 120;
        ASSERT_TRUE(w.setDestination({18, 0, 10}));  // due right (+x) of a walker facing +z
        for (int i = 0; i < 30; ++i) w.step(kDt);
        Vec3 f = w.rotation() * Vec3::forward();
        float yaw = std::atan2(f.x, f.z) * kRadToDeg;
        EXPECT_NEAR(yaw, turning ? 60.0f : 0.0f, 0.5f) << "half a second at 120 deg/s";
        for (int i = 0; i < 60; ++i) w.step(kDt);
        f = w.rotation() * Vec3::forward();
        yaw = std::atan2(f.x, f.z) * kRadToDeg;
        EXPECT_NEAR(yaw, turning ? 90.0f : 0.0f, 0.5f) << "stops turning when it faces the way";
    }
}

TEST(NavWalker, WalksRoundAWallWithoutCrossingIt) {
    auto mesh = wallFloor();
    NavWalker w(mesh, {10, 0, 5});
    w.speed = 5;
    ASSERT_TRUE(w.setDestination({10, 0, 15}));
    EXPECT_EQ(w.pathStatus(), NavPathStatus::Complete);
    for (int i = 0; i < 2000 && w.hasPath(); ++i) {
        w.step(kDt);
        Vec3 p = w.position();
        // Never within a quarter metre of the wall (the mesh keeps 0.4 m, less the 1.3 cells its
        // outline may cut corners by).
        const float dx = std::max({3 - p.x, 0.0f, p.x - 17}), dz = std::max({9.8f - p.z, 0.0f, p.z - 10.2f});
        ASSERT_GT(std::sqrt(dx * dx + dz * dz), 0.25f) << "at " << p.x << ", " << p.z;
    }
    EXPECT_FALSE(w.hasPath());
    EXPECT_NEAR(w.position().z, 15, 1e-4);
}

TEST(NavWalker, SpeedAndDestinationChangesTakeEffectAtOnce) {
    auto mesh = openFloor();
    NavWalker w(mesh, {2, 0, 10});
    w.speed = 3;
    ASSERT_TRUE(w.setDestination({18, 0, 10}));
    w.step(kDt);
    EXPECT_NEAR(w.velocity().length(), 3, 1e-3);
    w.speed = 6;
    w.step(kDt);
    EXPECT_NEAR(w.velocity().length(), 6, 1e-3);
    // Setting the same destination again changes nothing.
    NavWalker twin(mesh, {2, 0, 10});
    twin.speed = 6;
    ASSERT_TRUE(twin.setDestination({18, 0, 10}));
    NavWalker once(mesh, {2, 0, 10});
    once.speed = 6;
    ASSERT_TRUE(once.setDestination({18, 0, 10}));
    for (int i = 0; i < 100; ++i) {
        twin.setDestination({18, 0, 10});
        twin.step(kDt);
        once.step(kDt);
    }
    EXPECT_EQ(twin.position(), once.position());
}

// Fifty walkers wandering a level give the same positions, bit for bit, on a fresh
// mesh built from the same geometry.
// A step asks for its first few corners and for the longer list only when those do not decide it.
// Walks made so are the walks made with the full list every step, bit for bit, whatever the first
// count: on a level of rooms with random goals, speeds and braking distances, after the target moves
// every frame (the corridor planned a frame ago is stale), while a door's obstacle cuts the mesh
// under the walkers and goes again, and with the walkers switched off and on mid-walk.
TEST(NavWalker, StepsFromTheFirstCornersAreThoseFromTheFullList) {
    enum class Scene { RandomGoals, MovingTarget, DoorComesAndGoes, SwitchedOffAndOn };
    auto run = [](Scene scene, int firstCorners) {
        const int kept = g_walkerFirstCorners;
        g_walkerFirstCorners = firstCorners;
        auto mesh = buildOrDie(bigLevelGeometry(4));  // 40 m x 40 m
        std::uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        std::vector<NavWalker> walkers;
        for (int i = 0; i < 12; ++i) {
            walkers.emplace_back(mesh, Vec3{5 + 10.0f * (i % 4), 0, 5 + 10.0f * (i / 4) + 1.5f});
            walkers.back().speed = 1 + next() * 5;
            walkers.back().stoppingDistance = i % 3 == 0 ? 0.0f : next() * 3;
        }
        NavObstacleId door = 0;
        std::vector<std::uint32_t> trail;
        auto keep = [&trail](Vec3 v) {
            for (float f : {v.x, v.y, v.z}) trail.push_back(std::bit_cast<std::uint32_t>(f));
        };
        for (int frame = 0; frame < 600; ++frame) {
            if (scene == Scene::DoorComesAndGoes && frame == 120) door = mesh->addObstacle({{15, 0.5f, 15}, {6, 0.5f, 6}});
            if (scene == Scene::DoorComesAndGoes && frame == 360) mesh->removeObstacle(door);
            mesh->updateObstacles();
            for (size_t i = 0; i < walkers.size(); ++i) {
                NavWalker& w = walkers[i];
                if (scene == Scene::MovingTarget) {
                    const float a = float(frame) / 40 + float(i);
                    w.setDestination({20 + 12 * std::cos(a), 0, 20 + 12 * std::sin(a)});
                } else if (!w.hasPath()) {
                    w.setDestination({next() * 40, 0, next() * 40});
                }
                if (scene == Scene::SwitchedOffAndOn && (frame + int(i)) % 97 == 0) {
                    w.setEnabled(false);
                    w.setEnabled(true);
                    w.setDestination({next() * 40, 0, next() * 40});
                }
                w.step(kDt);
                keep(w.position());
                keep(w.velocity());
                trail.push_back(w.hasPath());
            }
        }
        g_walkerFirstCorners = kept;
        return trail;
    };
    for (Scene scene : {Scene::RandomGoals, Scene::MovingTarget, Scene::DoorComesAndGoes, Scene::SwitchedOffAndOn}) {
        const std::vector<std::uint32_t> full = run(scene, 8);
        for (int first : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "scene " << int(scene) << ", first " << first << " corners");
            const std::vector<std::uint32_t> fromFirst = run(scene, first);
            ASSERT_EQ(fromFirst.size(), full.size());
            const auto [a, b] = std::mismatch(fromFirst.begin(), fromFirst.end(), full.begin());
            EXPECT_TRUE(a == fromFirst.end()) << "differs at entry " << (a - fromFirst.begin());
        }
    }
}

// The height after a move is the one the corridor's move found, where the walker ends inside its
// polygon, and asked for again on its edges. Walks over ramps, steps and a tilted platform (heights
// that change under the walker, polygon edges where they meet), pushed sideways by moves as the
// monster's sway pushes, are the walks that ask for the height after every move, bit for bit.
TEST(NavWalker, HeightsAfterMovesAreThoseAskedForAgain) {
    NavGeometry g = bigLevelGeometry(3);  // 30 m x 30 m of rooms
    g.addBox({5, 0.2f, 15}, {3, 0.3f, 2}, Quat::angleAxis(8, Vec3::right()), NavSurface::Walkable);  // a ramp
    for (int i = 0; i < 4; ++i)  // steps of 0.15 m
        addSlab(g, 12 + float(i), 3, 13 + float(i), 7, 0.15f * float(i + 1));
    g.addBox({25, 0.3f, 25}, {3, 0.2f, 3}, Quat::angleAxis(6, Vec3::forward()), NavSurface::Walkable);
    auto run = [&g](bool keep) {
        const bool kept = g_walkerKeepsMoveHeight;
        g_walkerKeepsMoveHeight = keep;
        auto mesh = buildOrDie(g);
        std::uint32_t seed = 4242;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        std::vector<NavWalker> walkers;
        for (int i = 0; i < 9; ++i) {
            walkers.emplace_back(mesh, Vec3{5 + 10.0f * float(i % 3), 0, 5 + 10.0f * float(i / 3) + 1.5f});
            walkers.back().speed = 1 + next() * 4;
            walkers.back().stoppingDistance = i % 2 ? 0.0f : next() * 2;
        }
        std::vector<std::uint32_t> trail;
        for (int frame = 0; frame < 900; ++frame) {
            for (NavWalker& w : walkers) {
                if (!w.hasPath()) w.setDestination({next() * 30, 0, next() * 30});
                if (frame % 3 == 0) w.move({(next() - 0.5f) * 0.2f, 0, (next() - 0.5f) * 0.2f});
                w.step(kDt);
                for (float f : {w.position().x, w.position().y, w.position().z}) trail.push_back(std::bit_cast<std::uint32_t>(f));
            }
        }
        g_walkerKeepsMoveHeight = kept;
        return trail;
    };
    const std::vector<std::uint32_t> asked = run(false), kept = run(true);
    ASSERT_EQ(asked.size(), kept.size());
    const auto [a, b] = std::mismatch(kept.begin(), kept.end(), asked.begin());
    EXPECT_TRUE(a == kept.end()) << "differs at entry " << (a - kept.begin());
    float lowest = 0, highest = 0;  // the walks went up and down
    for (size_t i = 1; i < kept.size(); i += 3) {
        lowest = std::min(lowest, std::bit_cast<float>(kept[i]));
        highest = std::max(highest, std::bit_cast<float>(kept[i]));
    }
    EXPECT_GT(highest - lowest, 0.3f);
}

TEST(NavWalker, RunsAreDeterministic) {
    auto run = [] {
        auto mesh = buildOrDie(bigLevelGeometry());
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        std::vector<NavWalker> walkers;
        for (int i = 0; i < 50; ++i) {
            walkers.emplace_back(mesh, Vec3{5 + 10.0f * (i % 10), 0, 5 + 10.0f * (i / 10) + 1.5f});
            walkers.back().speed = 2 + next() * 3;
            walkers.back().stoppingDistance = next() * 2;
        }
        std::vector<Vec3> trail;
        for (int frame = 0; frame < 600; ++frame) {
            for (auto& w : walkers) {
                if (!w.hasPath()) w.setDestination({next() * 100, 0, next() * 100});
                w.step(kDt);
            }
            if (frame % 50 == 0)
                for (auto& w : walkers) trail.push_back(w.position());
        }
        for (auto& w : walkers) trail.push_back(w.position());
        return trail;
    };
    std::vector<Vec3> a = run();
    std::vector<Vec3> b = run();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)));
}

}  // namespace
}  // namespace gloam
