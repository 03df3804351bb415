// Spiders in numbers: SpiderSpawn's dice and limit, and CreateSpidersOnKlick's copies where the
// pointer is held, on real physics.
#include "creature_fixture.h"

#include "CreateSpidersOnKlick.h"
#include "SpiderSpawn.h"

#include <gloam/camera.h>

using namespace gloam;
using namespace creature_test;

// Checks that SpiderSpawn and CreateSpidersOnKlick make the right number of copies in the right
// places. Tests join JSON fragments into a scene, hand the template to build separately, run ticks
// and count the objects named like the template, which is not itself counted. The two limits
// differ: a nest counts the spiders it has ever made, a clicker the copies still alive. This
// accessor reads the nest's own count, which can differ from the number of spiders still in the
// scene.
struct SpiderSpawnTestAccess {
    SpiderSpawn& s;
    int amount() const { return s.SpiderAmount; }
};

namespace {

// One metre thick and centred at y = -0.5, so its top lies at y = 0, the height the pointer tests
// expect for their copies.
std::string floorBox() { return box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

// A nest at (3, 2, 4) turned sideways, making copies of the template "Egg".
std::string nest(const std::string& fields, const std::string& spider = "Egg") {
    // The nest is its own SpawnLocation. Its quarter turn matters: a copy that took the location's
    // rotation along with its position would be caught.
    return fmt::format(R"({{"name": "Nest", "position": [3, 2, 4], "rotation": [0, 90, 0], "components": [
        {{"type": "SpiderSpawn", "Spider": "{}", "SpawnLocation": "Nest"{}}}]}})",
                       spider, fields);
}
// Placed and turned unlike the nest, so a copy that kept the template's position or rotation would
// also show. It has no collider, so copies lying on the floor do not catch the pointer's ray.
constexpr const char* kEgg = R"({"name": "Egg", "position": [9, 9, 9], "rotation": [10, 20, 30]})";

TEST_F(CreatureTest, SpawnSpeedOneOrTwoMakesASpiderEveryTickUpToTheLimit) {
    for (int spawnSpeed : {1, 2}) {
        SCOPED_TRACE(spawnSpeed);
        // Called again for each value, on top of the framework's own call before the test. The
        // count must start from nothing each time, since the first tick expects exactly one Egg.
        SetUp();
        build(nest(fmt::format(R"(, "SpawnSpeed": {}, "MaxSpiderAmount": 5)", spawnSpeed)), kEgg);
        for (int tick = 1; tick <= 8; ++tick) {
            frames(1);
            // Grows by one a tick and then holds: 3 at tick 3, 5 at tick 5 and still 5 at tick 8.
            EXPECT_EQ(countNamed("Egg"), std::min(tick, 5));
        }
        SpiderSpawnTestAccess a{*obj("Nest").getComponent<SpiderSpawn>()};
        EXPECT_EQ(a.amount(), 5);
        e().forEachObject([&](SceneObject& o) {
            if (o.name() != "Egg") return;
            EXPECT_EQ(o.transform().position(), (Vec3{3, 2, 4})) << "at the location";
            EXPECT_LT(angleBetween(o.transform().rotation(), Quat::identity()), 1e-3f) << "with no rotation";
        });
        auto events = spiderEvents();
        ASSERT_EQ(events.size(), 5u);
        EXPECT_EQ(events[0], "spawned: 1 of 5 at Nest");
        EXPECT_EQ(events[4], "spawned: 5 of 5 at Nest");
    }
}

TEST_F(CreatureTest, DestroyedSpidersAreNotReplaced) {
    build(nest(R"(, "SpawnSpeed": 1, "MaxSpiderAmount": 3)"), kEgg);
    frames(3);
    // Collected first and destroyed afterwards, so no object is destroyed while the engine is
    // walking its list.
    std::vector<SceneObject*> eggs;
    e().forEachObject([&](SceneObject& o) {
        if (o.name() == "Egg") eggs.push_back(&o);
    });
    ASSERT_EQ(eggs.size(), 3u);
    for (SceneObject* egg : eggs) e().destroy(*egg);
    frames(10);
    // The limit of 3 was used up by the first three ticks. Destroying spiders gives nothing back,
    // even at a SpawnSpeed that otherwise makes one every tick.
    EXPECT_EQ(countNamed("Egg"), 0);
}

TEST_F(CreatureTest, TheDefaultDiceMakesASpiderNowAndThen) {
    build(nest(""), kEgg);
    seconds(20);  // 1200 ticks at 1 in 19
    const int made = countNamed("Egg");
    // 1200 / 19 is about 63 spiders on average. The wide bounds allow for the luck of the dice.
    EXPECT_GT(made, 40);
    EXPECT_LT(made, 100);
    // Brings the total to 7200 ticks, worth about 379 spiders without a limit, so the count is
    // sure to have stopped at 200.
    seconds(100);
    EXPECT_EQ(countNamed("Egg"), 200) << "MaxSpiderAmount 200";
}

TEST_F(CreatureTest, SpawnedSpidersAreWholeCopiesThatCrawl) {
    SpiderSpec s;
    s.name = "Crawler";
    // Equal minimum and maximum leave the dice no choice of size or speed, which makes the
    // distance crawled predictable.
    s.fields = R"(, "MinSize": 1, "MaxSize": 1, "MinSpeed": 1, "MaxSpeed": 1, "SpiderChoice": 2)";
    build(floorBox() + R"(, {"name": "Spot", "position": [0, 0.04, 0]})" +
              R"(, {"name": "Nest", "components": [{"type": "SpiderSpawn", "Spider": "Crawler", "SpawnLocation": "Spot",
                    "SpawnSpeed": 1, "MaxSpiderAmount": 2}]})",
          s.json());
    seconds(2);
    std::vector<SceneObject*> spiders;
    e().forEachObject([&](SceneObject& o) {
        if (o.name() == "Crawler") spiders.push_back(&o);
    });
    ASSERT_EQ(spiders.size(), 2u);
    for (SceneObject* o : spiders) {
        SpiderMove& m = *o->getComponent<SpiderMove>();
        // The template's references point at its own children. In a copy they must point at the
        // copy's children, or every spider would probe and move the template's parts.
        EXPECT_EQ(m.CheckBelow.get(), o->findChild("Below")) << "probes are the copy's own";
        EXPECT_EQ(m.SpiderModel.get(), o->findChild("Model"));
        EXPECT_GT(o->transform().position().z, 1.0f) << "crawling";
    }
    expectCleanLog();
}

// A camera 4 m up looking straight down at the floor, and the clicker.
std::string clickScene(bool camera = true) {
    return floorBox() + (camera ? R"(, {"name": "Eye", "tag": "MainCamera", "position": [0, 4, 0], "rotation": [90, 0, 0],
                                     "components": [{"type": "Camera"}]})"
                                : "") +
           R"(, {"name": "Clicker", "components": [{"type": "CreateSpidersOnKlick", "ObjectToCreate": "Egg"}]})";
}

TEST_F(CreatureTest, HoldingThePointerCreatesACopyEveryTickWhereTheRayMeetsASurface) {
    build(clickScene(), kEgg);
    const Screen& screen = e().screen();
    // The camera is above the origin looking straight down, so a ray through the middle of the
    // screen meets the floor at (0, 0, 0).
    const Vec3 centre{screen.width / 2.0f, screen.height / 2.0f, 0};
    frames(2);
    EXPECT_EQ(countNamed("Egg"), 0) << "nothing while the pointer is up";
    e().input().setPointer(centre, true);
    frames(5);
    EXPECT_EQ(countNamed("Egg"), 5) << "one a tick, not only when it went down";
    e().forEachObject([&](SceneObject& o) {
        if (o.name() != "Egg") return;
        EXPECT_NEAR(o.transform().position().x, 0, 1e-3f);
        EXPECT_NEAR(o.transform().position().y, 0, 1e-3f) << "on the floor's top";
        EXPECT_NEAR(o.transform().position().z, 0, 1e-3f);
        EXPECT_LT(angleBetween(o.transform().rotation(), Quat::identity()), 1e-3f);
    });
    e().input().setPointer(centre, false);
    frames(3);
    EXPECT_EQ(countNamed("Egg"), 5);
    auto events = spiderEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], "created: on Floor at (0.00, 0.00, 0.00)");
}

TEST_F(CreatureTest, AClickerAtItsLimitOfLiveCopiesWaitsUntilOneIsGone) {
    build(clickScene(), kEgg);
    // Set on the live component before the pointer goes down, so it applies from the first copy.
    obj("Clicker").getComponent<CreateSpidersOnKlick>()->MaxLiveCopies = 3;
    const Vec3 centre{e().screen().width / 2.0f, e().screen().height / 2.0f, 0};
    e().input().setPointer(centre, true);
    frames(10);
    EXPECT_EQ(countNamed("Egg"), 3) << "a finger held on makes no more than the limit";
    EXPECT_TRUE(logged(LogLevel::Info, "Clicker:CreateSpidersOnKlick: 3 copies alive, the limit; no more until some are gone"));
    SceneObject* one = nullptr;
    e().forEachObject([&](SceneObject& o) {
        if (o.name() == "Egg" && !one) one = &o;
    });
    ASSERT_NE(one, nullptr);
    // The pointer is still held, so the freed place is filled within the next ticks, and the count
    // then stops at 3 again.
    e().destroy(*one);
    frames(3);
    EXPECT_EQ(countNamed("Egg"), 3) << "one gone, one more made in its place";
    // Three copies before the limit and one replacement. Ticks spent waiting at the limit record
    // no event.
    EXPECT_EQ(spiderEvents().size(), 4u);
}

TEST_F(CreatureTest, APointerOverNothingCreatesNothing) {
    build(clickScene(), kEgg);
    // A pitch of 90 looks straight down, so a negative one tilts the view above the horizon. A
    // miss is an ordinary outcome and must leave the log clean.
    obj("Eye").transform().setLocalEulerAngles({-30, 0, 0});  // looking up, away from the floor
    e().input().setPointer({10, 10, 0}, true);
    frames(5);
    EXPECT_EQ(countNamed("Egg"), 0);
    expectCleanLog();
}

TEST_F(CreatureTest, ANestOrClickerMissingWhatItNeedsSaysSoOnceAndMakesNothing) {
    struct Case {
        std::string scene;
        LogLevel level;
        const char* message;
    };
    // Each scene lacks exactly one thing. The nests use SpawnSpeed 1, which would otherwise make a
    // spider every tick, so a count of 0 comes from the missing reference and not from the dice.
    const Case cases[] = {
        {R"({"name": "Nest", "components": [{"type": "SpiderSpawn", "SpawnLocation": "Nest", "SpawnSpeed": 1}]})",
         LogLevel::Error, "Nest:SpiderSpawn: Spider is not set; no spiders are made"},
        {R"({"name": "Nest", "components": [{"type": "SpiderSpawn", "Spider": "Egg", "SpawnSpeed": 1}]})", LogLevel::Error,
         "Nest:SpiderSpawn: SpawnLocation is not set; no spiders are made"},
        {floorBox() + R"(, {"name": "Eye", "tag": "MainCamera", "position": [0, 4, 0], "rotation": [90, 0, 0],
                            "components": [{"type": "Camera"}]}, {"name": "Clicker", "components": [{"type": "CreateSpidersOnKlick"}]})",
         LogLevel::Warning, "Clicker:CreateSpidersOnKlick: ObjectToCreate is not set; nothing is created"},
        {clickScene(false), LogLevel::Warning,
         "Clicker:CreateSpidersOnKlick: there is no main camera to aim through; nothing is created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        build(c.scene, kEgg);
        // Held down in every case. The nests take no notice of it, but the clickers would create
        // nothing with the pointer up, whatever their setup.
        e().input().setPointer({640, 360, 0}, true);
        frames(5);
        EXPECT_EQ(countNamed("Egg"), 0);
        int problems = 0;
        for (auto& l : e().log().lines()) problems += l.level != LogLevel::Info;
        // Five ticks with the same lack must give one line in total, so the message may not be
        // repeated every tick.
        EXPECT_EQ(problems, 1) << logText();
        EXPECT_TRUE(logged(c.level, c.message)) << logText();
    }
}

}  // namespace
