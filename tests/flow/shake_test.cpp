// The shake counter: measurement windows, the threshold, the single instance across scene loads
// and the stored count.
#include "flow_fixture.h"

#include "GameSettings.h"
#include "Shake.h"

#include <gloam/text_label.h>

#include <limits>

using namespace gloam;
using gloam::testing::FlowTest;

namespace {

// The label starts as "-", which tells a label the counter never wrote to from one showing "0".
const char* kCounterScene = R"({"objects": [
  {"name": "Counter", "components": [{"type": "Shake", "view": {"counter": "Label"}}]},
  {"name": "Label", "components": [{"type": "TextLabel", "text": "-"}]}]})";

class ShakeCounter : public FlowTest {
protected:
    /// Starts at a frame time of 1/64 s, which sums exactly, so window edges fall on known frames.
    void startExact(std::filesystem::path data = {}) {
        EngineConfig config;
        config.frameTime = 1.0f / 64;
        config.dataDir = std::move(data);
        // 1/64 is a power of two, so adding it up gives no rounding error. With 1/60 a window
        // could close a frame earlier or later than the tests expect.
        start(config);
    }
    // Dereferences the single instance, so call it only while a loaded scene has provided one.
    int count() const { return Shake::Instance()->AccelerationCounter(); }
    std::string label() { return object("Label").getComponent<TextLabel>()->text; }
    // Queues the events for the next frame to process. One frame can carry several, as the tests
    // with more than one jolt need.
    void feed(std::initializer_list<Vec3> events) {
        for (Vec3 g : events) e().input().addAcceleration(g);
    }
    void frameWith(std::initializer_list<Vec3> events) {
        feed(events);
        frames(1);
    }
};

TEST_F(ShakeCounter, AMovementCountsOnlyWhenItsLengthExceedsTheThreshold) {
    struct Case {
        Vec3 g;
        int counted;
    } cases[] = {{{0, 1, 0}, 0}, {{0, 0.6f, 0.8f}, 0}, {{0, 1.2f, 0}, 0}, {{0, 1.21f, 0}, 1}, {{2, 2, 2}, 1}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.g.y);
        startExact();
        load(kCounterScene);
        frameWith({c.g});
        // A window closes on its 33rd frame, and a jolt is counted only then. Forty more frames go
        // past that close but not as far as the second one, in frame 66.
        frames(40);
        EXPECT_EQ(count(), c.counted);
    }
}

TEST_F(ShakeCounter, ADeviceLyingStillNeverCounts) {
    startExact();
    load(kCounterScene);
    // Five seconds is 320 frames, enough for nine windows to close. Both events have a length of
    // about 1, below the threshold.
    for (int i = 0; i < 64 * 5; ++i) frameWith({{0.01f, -0.99f, 0.02f}, {0, -1.0f, 0}});
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(label(), "0");
}

TEST_F(ShakeCounter, AWindowCountsOnceHoweverManyJoltsItHolds) {
    startExact();
    load(kCounterScene);
    // Exactly one window: 33 frames with two jolts each make 66 jolts but a single count.
    for (int i = 0; i < 33; ++i) frameWith({{3, 0, 0}, {0, 4, 0}});
    EXPECT_EQ(count(), 1);
}

TEST_F(ShakeCounter, AStrongFirstEventAmongManyWeakOnesStillCounts) {
    startExact();
    load(kCounterScene);
    // The strong event comes first and weaker ones follow in the same frame, so a counter that
    // looked only at the latest reading would miss it.
    frameWith({{0, 2.0f, 0}, {0, 1, 0}, {0, 1, 0}});
    for (int i = 0; i < 40; ++i) frameWith({{0, 1, 0}, {0, 1.1f, 0}});
    EXPECT_EQ(count(), 1);
}

TEST_F(ShakeCounter, WindowsCloseOnTheFirstFrameBeyondHalfASecond) {
    // At 1/64 s per frame: 32 frames make exactly 0.5 s, which does not close a window (the test
    // is strictly greater); the 33rd does. The next window starts from 0 at that frame.
    startExact();
    load(kCounterScene);
    frames(32);
    frameWith({{0, 3, 0}});  // frame 33: in the first window, which closes now
    EXPECT_EQ(count(), 1);
    frameWith({{0, 3, 0}});  // frame 34: the second window
    frames(31);
    EXPECT_EQ(count(), 1) << "frame 65: 32 frames into the second window, still open";
    frames(1);
    EXPECT_EQ(count(), 2) << "frame 66 closes it";
    EXPECT_EQ(label(), "2");
}

TEST_F(ShakeCounter, JoltsLeftInAClosedWindowAreDiscarded) {
    startExact();
    load(kCounterScene);
    frames(32);
    frameWith({{0, 3, 0}, {0, 3, 0}});  // closes the first window with two jolts in it
    // Runs to frame 73, beyond frame 66 where the second window closes. A jolt carried over would
    // have made the count 2 by then.
    frames(40);
    EXPECT_EQ(count(), 1) << "the second jolt did not spill into the next window";
}

TEST_F(ShakeCounter, PausedGameTimeKeepsTheWindowOpen) {
    startExact();
    load(kCounterScene);
    e().clock().setTimeScale(0);
    // Events keep arriving for 100 frames, three times the length of a window, but no game time
    // passes, so the window cannot close and nothing is counted yet.
    for (int i = 0; i < 100; ++i) frameWith({{0, 3, 0}});
    EXPECT_EQ(count(), 0);
    e().clock().setTimeScale(1);
    // No new jolts are fed after the pause. The single count comes from those received during it,
    // which the open window kept.
    frames(40);
    EXPECT_EQ(count(), 1);
}

TEST_F(ShakeCounter, StartsFromTheStoredCountAndShowsIt) {
    startExact();
    // Must be written before the scene loads, because the counter takes its starting value from
    // the settings as it starts.
    e().settings().setInt(game::Keys::AccelerationCounter, 7);
    load(kCounterScene);
    EXPECT_EQ(count(), 7);
    EXPECT_EQ(label(), "7");
}

// A count at the top of its range stays there: it neither wraps to a large negative count (which
// would rate "calm") nor overflows.
TEST_F(ShakeCounter, ACountAtTheTopOfItsRangeStaysThere) {
    startExact();
    e().settings().setInt(game::Keys::AccelerationCounter, std::numeric_limits<int>::max() - 1);
    load(kCounterScene);
    // Each pass takes 41 frames, so the jolts fall in frames 1, 42 and 83 and the windows close in
    // frames 33, 66 and 99, one jolt in each. The first count reaches the maximum and the next two
    // would go beyond it.
    for (int window = 0; window < 3; ++window) {
        frameWith({{0, 3, 0}});
        frames(40);
    }
    EXPECT_EQ(count(), std::numeric_limits<int>::max());
    EXPECT_EQ(label(), std::to_string(std::numeric_limits<int>::max()));
    e().destroy(object("Counter"));
    frames(1);
    EXPECT_EQ(e().settings().getInt(game::Keys::AccelerationCounter), std::numeric_limits<int>::max());
}

TEST_F(ShakeCounter, ResetShowsZeroAndLeavesTheKeyAbsentUntilTheNextSave) {
    startExact();
    e().settings().setInt(game::Keys::AccelerationCounter, 7);
    load(kCounterScene);
    ASSERT_TRUE(e().sendMessage(object("Counter"), "ResetCounter"));
    EXPECT_EQ(label(), "0");
    // Resetting removes the key instead of writing 0. The 0 is stored only when the instance is
    // destroyed.
    EXPECT_FALSE(e().settings().hasKey(game::Keys::AccelerationCounter));
    e().destroy(object("Counter"));
    frames(1);
    EXPECT_TRUE(e().settings().hasKey(game::Keys::AccelerationCounter));
    EXPECT_EQ(e().settings().getInt(game::Keys::AccelerationCounter), 0);
}

TEST_F(ShakeCounter, DestroyingTheInstanceStoresTheCountDurably) {
    auto data = tempDir();
    // A data folder is needed here so that the count reaches the disk, where a second store can
    // read it.
    startExact(data);
    load(kCounterScene);
    frameWith({{0, 3, 0}});
    frames(40);
    e().destroy(object("Counter"));
    EXPECT_FALSE(e().settings().hasKey(game::Keys::AccelerationCounter)) << "stored when the object goes, at frame end";
    frames(1);
    EXPECT_FALSE(Shake::Instance());
    SettingsStore reopened(data);  // what a new run of the program would read
    EXPECT_EQ(reopened.getInt(game::Keys::AccelerationCounter), 1);
}

TEST_F(ShakeCounter, TheInstanceSurvivesSceneLoadsAndACopyRemovesItself) {
    // The label is a child of the counter, so it is kept together with it. In kCounterScene the
    // two are separate objects and the label goes with its scene.
    const char* kept = R"({"objects": [
      {"name": "Counter", "components": [{"type": "Shake", "view": {"counter": "Counter/Label"}}],
       "children": [{"name": "Label", "components": [{"type": "TextLabel"}]}]}]})";
    boot({{"First", kept},
          {"Second", R"({"objects": [
             {"name": "Counter2", "components": [{"type": "Shake", "view": {"counter": "Label2"}}]},
             {"name": "Label2", "components": [{"type": "TextLabel", "text": "-"}]}]})"}});
    Ref<Shake> first = Shake::Instance();
    ASSERT_TRUE(first);
    e().input().addAcceleration({0, 3, 0});
    // boot() uses the default 60 frames a second, so 40 frames are 0.67 s: enough to close one
    // window but not two.
    frames(40);
    ASSERT_EQ(first->AccelerationCounter(), 1);
    e().loadScene("Second");
    frames(1);
    ASSERT_EQ(e().sceneName(), "Second");
    EXPECT_TRUE(first) << "kept across the load";
    EXPECT_EQ(Shake::Instance(), first);
    EXPECT_FALSE(e().findForTool("Counter2")) << "the copy removed its own object";
    EXPECT_EQ(object("Label2").getComponent<TextLabel>()->text, "-") << "the copy shows nothing";
    e().input().addAcceleration({0, 3, 0});
    frames(40);
    EXPECT_EQ(first->AccelerationCounter(), 2);
    EXPECT_EQ(object("Label").getComponent<TextLabel>()->text, "2") << "the first view still listens";
    // The instance stores its count when it is destroyed. A copy doing the same while removing
    // itself would overwrite the stored count with its own.
    EXPECT_FALSE(e().settings().hasKey(game::Keys::AccelerationCounter)) << "the copy stored nothing";
}

TEST_F(ShakeCounter, CountingGoesOnWhenTheViewsLabelWentWithItsScene) {
    boot({{"First", kCounterScene}, {"Second", emptyScene()}});
    e().loadScene("Second");
    frames(1);
    ASSERT_FALSE(e().findForTool("Label"));
    e().input().addAcceleration({0, 3, 0});
    frames(40);
    ASSERT_TRUE(Shake::Instance());
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(logged(LogLevel::Error, "MeasureAcceleration")) << logText();
}

TEST_F(ShakeCounter, AfterTheInstanceIsDestroyedTheNextSceneMakesANewOneFromTheStore) {
    boot({{"First", kCounterScene}, {"Second", kCounterScene}});
    e().input().addAcceleration({0, 3, 0});
    frames(40);
    // Both requests take effect in the same frame. The old instance has to store its count and be
    // gone before the new counter starts, or the new one would remove itself as a copy.
    e().destroy(object("Counter"));
    e().loadScene("Second");
    frames(1);
    ASSERT_TRUE(Shake::Instance());
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(label(), "1");
}

}  // namespace

namespace {

TEST_F(ShakeCounter, MeasuringResumesWhenItsObjectIsSwitchedOnAgain) {
    startExact();
    load(kCounterScene);
    object("Counter").setActive(false);  // a cut-scene may switch the player off for a while
    frames(10);
    object("Counter").setActive(true);
    // Fed only after the object is active again, so the count proves that measuring restarted and
    // is not left over from before the switch.
    frameWith({{0, 3, 0}});
    frames(40);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(Shake::Instance()->runningSequenceCount(), 1) << "one measuring sequence, not two";
}

}  // namespace
