// SpiderMove on real physics: the set-up, crawling by the four probes over floors and up walls,
// falling when no surface is found, the dice, and the silk descent from a ceiling.
#include "creature_fixture.h"

#include <gloam/clip_player.h>
#include <gloam/overlay.h>
#include <gloam/rigidbody.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gloam;
using namespace creature_test;

namespace {

// A size and speed fixed by their ranges, and a dice that only ever re-rolls the speed.
constexpr const char* kSteady = R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 2, "MaxSpeed": 2, "SpiderChoice": 2)";

std::string floorBox() { return box("Floor", {0, -0.5f, 0}, {20, 1, 20}); }

ClipMixer& clips(SpiderMove& s) { return s.SpiderModel->getComponent<ClipPlayer>()->mixer(); }

float yawOf(SceneObject& o) {
    Vec3 f = o.transform().forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
}

TEST_F(CreatureTest, SetUpRollsSizeAndSpeedAndPacesTheWalk) {
    struct Case {
        const char* fields;
        float minSize, maxSize, minSpeed, maxSpeed;
    };
    const Case cases[] = {
        {R"(, "MinSize": 2, "MaxSize": 2, "MinSpeed": 1.5, "MaxSpeed": 1.5)", 2, 2, 1.5f, 1.5f},
        {"", 0.5f, 4, 0.1f, 3},  // the defaults
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        SetUp();
        SpiderSpec s;
        s.position = {0, 3, 0};  // in the air: the set-up does not depend on a surface
        s.fields = c.fields;
        build(floorBox() + "," + s.json());
        frames(1);
        const float size = access().size(), speed = access().speed();
        EXPECT_GE(size, c.minSize);
        EXPECT_LE(size, c.maxSize);
        EXPECT_GE(speed, c.minSpeed);
        EXPECT_LE(speed, c.maxSpeed);
        EXPECT_EQ(obj("Spider").transform().localScale(), (Vec3{size, size, size}));
        ClipMixer& m = clips(spider());
        EXPECT_TRUE(m.isPlaying("Walk"));
        EXPECT_FALSE(m.isPlaying("Descent"));
        EXPECT_FLOAT_EQ(*m.speed("Walk"), speed / (size * 0.5f));
        expectCleanLog();
    }
}

TEST_F(CreatureTest, MissingClipsAreReportedOnceAndTheSpiderStillCrawls) {
    const std::string walk = "There's no animation attached to the spider model that's called 'Walk'";
    const std::string descent = "There's no animation attached to the spider model that's called 'Descent'";
    struct Case {
        const char* model;
        bool silk;
        bool noWalk, noDescent;
    };
    const Case cases[] = {
        {R"("clips": ["Descent"])", true, true, false},
        {R"("clips": ["Walk"])", true, false, true},
        {R"("clips": ["Walk"])", false, false, false},
        {R"("clips": [])", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        SetUp();
        SpiderSpec s;
        s.position = {0, 0.04f, 0};
        s.model = c.model;
        s.fields = std::string(kSteady) + (c.silk ? R"(, "CanProduceSilk": true)" : "");
        build(floorBox() + "," + s.json());
        seconds(1);
        int walkLines = 0, descentLines = 0;
        for (auto& l : e().log().lines()) {
            walkLines += l.level == LogLevel::Info && l.text == walk;
            descentLines += l.level == LogLevel::Info && l.text == descent;
        }
        EXPECT_EQ(walkLines, c.noWalk ? 1 : 0);
        EXPECT_EQ(descentLines, c.noDescent ? 1 : 0);
        EXPECT_GT(at().z, 1.0f) << "the spider moves whatever its model lacks";
        expectCleanLog();
    }
}

TEST_F(CreatureTest, ModelWithoutClipPlayerAndMissingProbes) {
    // The scene's faults: named once, and the spider goes on without them.
    build(floorBox() + R"(, {"name": "Spider", "position": [0, 0.04, 0], "components": [
        {"type": "Collider", "size": [0.16, 0.08, 0.24]}, {"type": "Rigidbody", "mass": 0.2, "constraints": 56},
        {"type": "SpiderMove", "MinSize": 1, "MaxSize": 1, "SpiderModel": "Spider/Model", "CheckBelow": "Spider/Below"}],
      "children": [{"name": "Model"}, {"name": "Below", "rotation": [90, 0, 0]}]})");
    seconds(1);
    EXPECT_TRUE(logged(LogLevel::Info, "called 'Walk'"));
    for (const char* probe : {"CheckFront", "CheckBackBelow", "CheckFrontBelow"})
        EXPECT_TRUE(logged(LogLevel::Error, std::string("the probe ") + probe + " is not set")) << logText();
    // Missing probes find nothing (so without its front-below probe it keeps tipping forward), and
    // nothing more is said about them.
    seconds(2);
    int errors = 0;
    for (auto& l : e().log().lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 3) << logText();
}

TEST_F(CreatureTest, CrawlsOnAFloorAtOnePointSevenTimesItsSpeed) {
    SpiderSpec s;
    s.position = {0, 0.04f, -5};
    s.fields = kSteady;
    build(floorBox() + "," + s.json());
    frames(1);
    // The dice of 2 re-rolls the speed every tick: 2 m/s × (size × 0.5) = 1 m/s.
    EXPECT_FLOAT_EQ(access().speed(), 1.0f);
    const Vec3 start = at();
    seconds(2);
    const Vec3 end = at();
    EXPECT_NEAR(end.z - start.z, 1.7f * 1.0f * 2, 0.05f);
    EXPECT_NEAR(end.x, start.x, 1e-3f) << "a dice of 2 never turns the spider";
    EXPECT_NEAR(end.y, start.y, 0.02f) << "it stays on the floor";
    EXPECT_TRUE(access().touching());
    EXPECT_FALSE(obj("Spider").getComponent<Rigidbody>()->useGravity) << "gravity is off on a surface";
    EXPECT_FLOAT_EQ(*clips(spider()).speed("Walk"), 1.0f / 0.5f);
}

TEST_F(CreatureTest, ClimbsAWallAheadButNotAnotherSpider) {
    struct Case {
        const char* tag;
        bool climbs;
    };
    for (const Case c : {Case{"Untagged", true}, Case{"Spider", false}}) {
        SCOPED_TRACE(c.tag);
        SetUp();
        SpiderSpec s;
        s.position = {0, 0.04f, 0};
        s.fields = kSteady;
        build(floorBox() + "," + box("Wall", {0, 1, 1}, {4, 2, 0.4f}, fmt::format(R"(, "tag": "{}")", c.tag)) + "," +
              s.json());
        // Until the front probe (0.3 m from 0.08 m ahead of the centre) reaches the wall at z 0.8.
        ASSERT_TRUE(runUntil([&] { return at().z > 0.8f - 0.38f + 0.02f; }, 2));
        const Quat before = obj("Spider").transform().rotation();
        frames(3);
        EXPECT_TRUE(access().touching());
        if (c.climbs) {
            EXPECT_GT(angleBetween(before, obj("Spider").transform().rotation()), 29.0f) << "front up, 15° a tick";
            ASSERT_TRUE(runUntil([&] { return at().y > 1.0f; }, 3)) << "up the wall";
            EXPECT_GT(obj("Spider").transform().forward().y, 0.9f) << "facing up the wall";
            EXPECT_LT(at().z, 0.8f) << "on the wall's near face";
            EXPECT_TRUE(access().touching());
            EXPECT_FALSE(obj("Spider").getComponent<Rigidbody>()->useGravity);
        } else {
            EXPECT_LT(angleBetween(before, obj("Spider").transform().rotation()), 0.5f)
                << "another spider ahead does not make it climb";
            seconds(1);
            EXPECT_LT(at().y, 0.1f);
        }
    }
}

TEST_F(CreatureTest, AFrontProbeHitMarksTheSpiderTouchingEvenWhenItIsAnotherSpider) {
    // In mid-air, with only the front probe on something: that hit alone holds the spider up. A
    // wall turns it 15 degrees front up (less the 8 front down of the empty front-below probe);
    // another spider does not turn it up.
    struct Case {
        const char* tag;
        float pitchUp;  // degrees after one tick
    };
    for (const Case c : {Case{"Untagged", 15 - 8}, Case{"Spider", -8}}) {
        SCOPED_TRACE(c.tag);
        SetUp();
        SpiderSpec s;
        s.position = {0, 3, 0};
        s.fields = kSteady;
        build(floorBox() + "," + box("Ahead", {0, 3, 0.45f}, {2, 6, 0.4f}, fmt::format(R"(, "tag": "{}")", c.tag)) + "," +
              s.json());
        frames(1);
        EXPECT_TRUE(access().touching());
        EXPECT_FALSE(obj("Spider").getComponent<Rigidbody>()->useGravity) << "held up, not falling";
        EXPECT_NEAR(std::asin(obj("Spider").transform().forward().y) * kRadToDeg, c.pitchUp, 0.1f);
    }
}

TEST_F(CreatureTest, DebugDrawingShowsEachProbesReachAndALineUp) {
    SpiderSpec s;
    s.position = {0, 0.08f, 0};
    s.fields = R"(, "MinSize": 2, "MaxSize": 2, "SpiderChoice": 2)";
    build(floorBox() + "," + s.json());
    frames(1);
    Overlay& overlay = e().overlay();
    const size_t before = overlay.commands(overlay.pass()).size();
    spider().DrawLinesAndIcons();
    const auto drawn = overlay.commands(overlay.pass()).subspan(before);
    struct Line {
        const char* from;
        Vec3 direction;
        float length;
    };
    // Scaled by the spider's size of 2: front 0.3, front-below 0.3, back-below 0.25, below 0.4,
    // and 0.3 straight up.
    const Line expected[] = {{"Spider/Front", obj("Spider/Front").transform().forward(), 0.6f},
                             {"Spider/FrontBelow", obj("Spider/FrontBelow").transform().forward(), 0.6f},
                             {"Spider/BackBelow", obj("Spider/BackBelow").transform().forward(), 0.5f},
                             {"Spider/Below", obj("Spider/Below").transform().forward(), 0.8f},
                             {"Spider", Vec3::up(), 0.6f}};
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(expected[i].from);
        EXPECT_EQ(drawn[i].kind, DrawCommand::Kind::Line);
        EXPECT_LT(distance(drawn[i].from, at(expected[i].from)), 1e-4f);
        EXPECT_LT(distance(drawn[i].to, drawn[i].from + expected[i].direction * expected[i].length), 1e-4f);
    }
}

TEST_F(CreatureTest, GoesUpAWallOntoTheCeilingAndHangsThere) {
    SpiderSpec s;
    s.position = {0, 0.04f, 0};
    s.fields = R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 1, "MaxSpeed": 1, "SpiderChoice": 2)";
    build(floorBox() + "," + box("Wall", {0, 1.5f, 1.2f}, {4, 3, 0.4f}) + "," +
          box("Ceiling", {0, 2.5f, -5}, {4, 1, 12}) + "," + s.json());
    // Up the wall's near face, then the front probe meets the ceiling and turns it under it.
    ASSERT_TRUE(runUntil([&] { return spider().CheckBelow->transform().forward().y > 0.95f; }, 10))
        << "upside down under the ceiling";
    seconds(2);
    EXPECT_GT(at().y, 1.9f) << "still under the ceiling (its underside at 2 m)";
    EXPECT_LT(at().z, 1.0f) << "walking away from the wall";
    EXPECT_TRUE(access().touching());
    EXPECT_FALSE(obj("Spider").getComponent<Rigidbody>()->useGravity) << "held by its press, not by gravity";
}

TEST_F(CreatureTest, FallsWhenNoProbeFindsASurfaceAndCrawlsOnceLanded) {
    SpiderSpec s;
    s.position = {0, 3, 0};
    s.fields = kSteady;
    build(floorBox() + "," + s.json());
    frames(2);
    EXPECT_FALSE(access().touching());
    EXPECT_TRUE(obj("Spider").getComponent<Rigidbody>()->useGravity);
    const float high = at().y;
    seconds(0.3);
    EXPECT_LT(at().y, high - 0.2f) << "falling under gravity";
    ASSERT_TRUE(runUntil([&] { return access().touching(); }, 2));
    seconds(0.5);
    EXPECT_LT(at().y, 0.1f);
    EXPECT_FALSE(obj("Spider").getComponent<Rigidbody>()->useGravity);
    const float z = at().z;
    seconds(1);
    EXPECT_GT(at().z, z + 0.5f) << "crawling on after the fall";
}

// Knocked over and thrown forward a metre up: it lands on its feet within a few frames of
// touching and crawls on at its crawl speed (1.7 times its speed on a floor) without skating on
// what it kept of the throw, whatever way up it fell and whatever its size.
TEST_F(CreatureTest, AFallingSpiderLandsUprightAndCrawlsAtItsSpeed) {
    struct Case {
        const char* what;
        Vec3 rotation;
        float size;
    } cases[] = {
        {"on its side", {0, 0, 70}, 1},
        {"on its back", {180, 0, 0}, 1},
        {"nose down", {60, 0, 0}, 1},
        {"small, on its side", {0, 0, -110}, 0.5f},
        {"large, on its back", {170, 30, 0}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpiderSpec s;
        s.position = {0, 1, 0};
        s.rotation = c.rotation;
        s.fields = fmt::format(R"(, "MinSize": {0}, "MaxSize": {0}, "MinSpeed": 2, "MaxSpeed": 2, "SpiderChoice": 2)", c.size);
        build(floorBox() + "," + s.json());
        obj("Spider").getComponent<Rigidbody>()->setVelocity({0, 0, 3});  // thrown forward
        // Down within its free fall's time and a little: it does not bounce about first.
        ASSERT_TRUE(runUntil([&] { return access().touching(); }, std::sqrt(2 * 1 / 9.81) + 0.25));
        frames(10);  // and its body is down on it
        const Vec3 up = obj("Spider").transform().up();
        EXPECT_GT(up.y, 0.99f) << "upright";
        const Vec3 v = obj("Spider").getComponent<Rigidbody>()->velocity();
        EXPECT_LT(std::hypot(v.x, v.z), 0.05f) << "no skating on the fall's speed";
        const Vec3 before = at();
        seconds(1);
        const Vec3 moved = at() - before;
        EXPECT_NEAR(std::hypot(moved.x, moved.z), 1.7f * access().speed(), 0.1f * c.size) << "1.7 times its speed";
        EXPECT_LT(at().y, 0.1f * c.size);
        EXPECT_GT(obj("Spider").transform().up().y, 0.99f) << "still upright";
    }
}

// However it is pushed along its surface (knocked by a prop or another spider), and whatever its
// dice roll, a spider never goes along the floor faster than its size allows.
TEST_F(CreatureTest, AlongItsSurfaceASpiderIsNeverFasterThanItsSizeAllows) {
    for (float size : {0.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(size);
        SpiderSpec s;
        s.position = {0, 0.04f * size, 0};
        s.fields = fmt::format(R"(, "MinSize": {0}, "MaxSize": {0}, "MinSpeed": 0.1, "MaxSpeed": 3, "SpiderChoice": 10)", size);
        build(box("Floor", {0, -0.5f, 0}, {80, 1, 80}) + "," + s.json());
        frames(5);
        const float limit = spider().surfaceSpeedLimit();
        EXPECT_FLOAT_EQ(limit, 1.7f * 3 * std::max(1.0f, size * 0.5f));
        obj("Spider").getComponent<Rigidbody>()->setVelocity({12, 0, 16});  // a knock of 20 m/s along it
        // Over half a second at a time: the body moves in 0.02 s physics steps, the crawl in 1/60 s
        // frames, so a window of 30 frames holds 25 steps, give or take one.
        std::vector<Vec3> trail{at()};
        float fastest = 0;
        for (int i = 0; i < 240; ++i) {
            frames(1);
            trail.push_back(at());
            ASSERT_TRUE(access().touching()) << "frame " << i;
            if (trail.size() > 30) {
                const Vec3 d = trail.back() - trail[trail.size() - 31];
                fastest = std::max(fastest, std::hypot(d.x, d.z) / 0.5f);
            }
        }
        EXPECT_LE(fastest, limit * 1.04f);
        EXPECT_GT(fastest, limit * 0.5f) << "the knock still carries it";
    }
}

TEST_F(CreatureTest, TheDiceTurnsOnlyWhenItIsBigEnough) {
    struct Case {
        int dice;
        bool turns;
    };
    for (const Case c : {Case{2, false}, Case{100, true}}) {
        SCOPED_TRACE(c.dice);
        SetUp();
        SpiderSpec s;
        s.position = {0, 0.04f, 0};
        s.fields = fmt::format(R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 0.2, "MaxSpeed": 0.2, "SpiderChoice": {})",
                               c.dice);
        build(box("Floor", {0, -0.5f, 0}, {200, 1, 200}) + "," + s.json());
        frames(1);
        const float yaw = yawOf(obj("Spider"));
        seconds(10);
        EXPECT_EQ(std::fabs(yawOf(obj("Spider")) - yaw) > 1.0f, c.turns);
    }
}

// A spider hanging upside down under a ceiling at y 3 (its belly probes point up into it).
std::string ceilingRoom(const std::string& spiderFields, float ceiling = 3, bool withSilk = true) {
    SpiderSpec s;
    s.position = {0, ceiling - 0.04f, 0};
    s.rotation = {0, 0, 180};
    s.fields = spiderFields + (withSilk ? R"(, "SilkStringModel": "Silk")" : "");
    return floorBox() + "," + box("Ceiling", {0, ceiling + 0.5f, 0}, {20, 1, 20}) + "," + s.json();
}
constexpr const char* kThread = R"({"name": "Silk", "children": [{"name": "Strand"}]})";

TEST_F(CreatureTest, DescendsFromTheCeilingOnSilkAndLands) {
    build(ceilingRoom(R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 2, "MaxSpeed": 2, "SpiderChoice": 5,
                          "CanProduceSilk": true)"),
          kThread);
    ASSERT_TRUE(runUntil([&] { return access().descending(); }, 5)) << "a 1 in 4 chance each tick";
    expectCleanLog();
    Ref<SceneObject> thread = access().thread();
    ASSERT_TRUE(thread);
    EXPECT_EQ(thread->name(), "SilkString");
    EXPECT_EQ(countNamed("SilkString"), 1);
    const Vec3 top = access().attachment();
    EXPECT_NEAR(top.y, 3 - 0.04f, 0.02f);
    EXPECT_GT(obj("Spider").transform().up().y, 0.99f) << "turned the right way up for the descent";
    EXPECT_TRUE(clips(spider()).isPlaying("Descent"));
    EXPECT_FALSE(clips(spider()).isPlaying("Walk"));
    ASSERT_FALSE(spiderEvents().empty());
    EXPECT_EQ(spiderEvents()[0].rfind("descent: from (", 0), 0u);

    seconds(0.5);
    ASSERT_TRUE(access().descending());
    EXPECT_LT(at().y, top.y - 0.2f) << "lowered at its speed";
    EXPECT_NEAR(at().x, top.x, 0.01f);
    EXPECT_NEAR(at().z, top.z, 0.01f);
    // The thread spans the attachment and the spider as they were at the start of this tick.
    const float d = thread->transform().localScale().y * 2;
    EXPECT_NEAR(d, distance(top, at()), 0.05f);
    EXPECT_NEAR(thread->transform().position().y, (top.y + at().y) / 2, 0.05f);
    EXPECT_FLOAT_EQ(thread->transform().localScale().x, 0.02f);

    ASSERT_TRUE(runUntil([&] { return !access().descending(); }, 6));
    EXPECT_LT(at().y, 0.45f) << "the belly probe met the floor";
    frames(1);
    EXPECT_FALSE(thread) << "the thread goes when the descent ends";
    EXPECT_EQ(countNamed("SilkString"), 0);
    EXPECT_TRUE(clips(spider()).isPlaying("Walk"));
    ASSERT_EQ(spiderEvents().size(), 2u);
    EXPECT_EQ(spiderEvents()[1].rfind("landed: on Floor at (", 0), 0u) << spiderEvents()[1];
    seconds(2);
    EXPECT_LT(at().y, 0.2f) << "down on the floor";
    EXPECT_TRUE(access().touching());
}

TEST_F(CreatureTest, WithoutSilkOrAThreadTemplateTheSpiderKeepsCrawlingUnderTheCeiling) {
    struct Case {
        const char* name;
        bool canProduceSilk, withThread;
        bool warns;  // at each try, a 1 in 4 chance a tick
    };
    const Case cases[] = {{"no thread template", true, false, true}, {"cannot make silk", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        build(ceilingRoom(fmt::format(R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 0.5, "MaxSpeed": 0.5, "SpiderChoice": 5,
                                          "CanProduceSilk": {})",
                                      c.canProduceSilk),
                          3, c.withThread),
              kThread);
        seconds(2);
        // The warning comes at many tries; the log tells it once and then how often it came.
        int warnings = 0, repeats = 0, others = 0;
        const std::string warning = "There is no SilkString model assigned in the SpiderMove script!";
        for (auto& l : e().log().lines()) {
            if (l.level == LogLevel::Info) continue;
            if (l.level == LogLevel::Warning && l.text == warning) ++warnings;
            else if (l.level == LogLevel::Warning && l.text.rfind(warning + " ... repeated ", 0) == 0) repeats += std::stoi(l.text.substr(warning.size() + 13));
            else ++others;
        }
        if (c.warns) {
            EXPECT_EQ(warnings, 1) << logText();
            EXPECT_GT(warnings + repeats, 5) << logText();
        } else {
            EXPECT_EQ(warnings, 0);
        }
        EXPECT_EQ(others, 0) << logText();
        EXPECT_FALSE(access().descending());
        EXPECT_EQ(countNamed("SilkString"), 0);
        EXPECT_GT(at().y, 2.9f) << "still under the ceiling";
        EXPECT_TRUE(access().touching());
    }
}

TEST_F(CreatureTest, AStalledDescentEndsInMidAirAndTheSpiderFalls) {
    // 5 m up and lowered at 1 cm/s: the height changes by less than 0.1 m in 101 ticks.
    build(ceilingRoom(R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 0.01, "MaxSpeed": 0.01, "SpiderChoice": 5,
                          "CanProduceSilk": true)",
                      5),
          kThread);
    ASSERT_TRUE(runUntil([&] { return access().descending(); }, 5));
    const int64_t began = e().clock().frameCount();
    ASSERT_TRUE(runUntil([&] { return !access().descending(); }, 5));
    // The first descending tick takes the height (the watch starts at 0); 101 more end it.
    EXPECT_EQ(e().clock().frameCount() - began, 1 + 101);
    EXPECT_GT(at().y, 4.5f) << "ended in mid-air";
    ASSERT_EQ(spiderEvents().size(), 2u);
    EXPECT_EQ(spiderEvents()[1].rfind("landed: stalled in mid-air at (", 0), 0u) << spiderEvents()[1];
    frames(2);
    EXPECT_FALSE(access().touching()) << "no probe finds a surface";
    EXPECT_TRUE(obj("Spider").getComponent<Rigidbody>()->useGravity);
    ASSERT_TRUE(runUntil([&] { return at().y < 0.2f; }, 3)) << "falls under gravity";
}

}  // namespace
