// VisualSensor on a real physics world: sight lines swept as spheres against the blocking layers.
#include "perception_fixture.h"

#include "VisualSensor.h"

using namespace gloam;
using namespace perception_test;
using Sensors::VisualSensor;
using Sensors::VisualSensorDataProvider;

namespace {

// The sensor at the origin with a 20 m volume; the player 8 m ahead, kinematic (scripts move it),
// seen at its centre unless a test gives other points. Blockers on layer 8 block by default.
std::string scene(const std::string& extraObjects = "", const std::string& sensorFields = R"(, "visibilityBlockers": [8])",
                  const std::string& points = "[[0, 0, 0]]") {
    // Both extraObjects and sensorFields are pasted in after a complete JSON element, so a
    // non-empty value must begin with a comma. The volume reaches 10 m from the origin on each
    // axis: a player at z = 8 is inside it, one moved to z = 30 is outside.
    return R"({"objects": [
        {"name": "Eye", "components": [{"type": "Collider", "size": [20, 20, 20], "isTrigger": true},
                                       {"type": "Sensors.VisualSensor")" + sensorFields + R"(}]},
        {"name": "Player", "position": [0, 0, 8], "components": [
            {"type": "Collider", "shape": "sphere", "radius": 0.4},
            {"type": "Rigidbody", "isKinematic": true},
            {"type": "Sensors.VisualSensorDataProvider", "visibilityPoints": )" + points + R"(}]})" +
           extraObjects + "]}";
}

// Halfway to the player and reaching 1 m to each side of the sight line, so it hides the centre
// point completely. The leading comma lets it serve as extraObjects.
const char* kWall = R"(,
        {"name": "Wall", "position": [0, 0, 4], "layer": 8, "components": [{"type": "Collider", "size": [2, 2, 0.2]}]})";

// Turns both sensor signals into journal lines, so that a test can check their order as well as
// their number. Tests step the engine, then compare take() with the expected lines.
class Sight : public PerceptionTest {
protected:
    // Looked up by name on each call, so it finds the new sensor after a test has called SetUp()
    // and loaded another scene.
    VisualSensor& sensor() { return comp<VisualSensor>("Eye"); }
    void watch() {
        sensor().OnBecomeVisible().AddListener(
            [this](Ref<VisualSensorDataProvider> p) { note("visible " + (p ? p->object().name() : "none")); }, this);
        sensor().OnBecomeInvisible().AddListener(
            [this](Ref<VisualSensorDataProvider> p) { note("invisible " + (p ? p->object().name() : "none")); }, this);
    }
    // The scene has to exist before its sensor can be listened to, so signals raised during the
    // load itself would not reach the journal.
    void begin(const std::string& json) {
        load(json);
        watch();
    }
};

TEST_F(Sight, ClearLineRaisesVisibleOnce) {
    begin(scene());
    // The player must first enter the volume, which takes a physics step; only then can a sweep
    // find it.
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"visible Player"});
    steps(5);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(sensor().VisibleCount(), 1);
    EXPECT_EQ(sensor().GetVisible(0), obj("Player").getComponent<VisualSensorDataProvider>());
    // An index below zero or equal to the count yields an empty reference, so callers can test the
    // result.
    EXPECT_FALSE(sensor().GetVisible(-1));
    EXPECT_FALSE(sensor().GetVisible(1));
}

TEST_F(Sight, BlockerMovedAcrossTheLineAndAway) {
    begin(scene(R"(,
        {"name": "Wall", "position": [5, 0, 4], "layer": 8, "components": [{"type": "Collider", "size": [2, 2, 0.2]}]})"));
    // At x = 5 the wall covers x from 4 to 6 and leaves the line along x = 0 free. Moved to x = 0
    // it covers -1 to 1 and cuts the line.
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"visible Player"});
    obj("Wall").transform().setPosition({0, 0, 4});
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"invisible Player"});
    EXPECT_EQ(sensor().VisibleCount(), 0);
    // The wall stays in place, and the sweeps that find the player still hidden raise nothing:
    // with a single point, signals mark changes only.
    steps(3);
    EXPECT_TRUE(take().empty());
    obj("Wall").transform().setPosition({5, 0, 4});
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"visible Player"});
}

TEST_F(Sight, OnlyTheBlockingLayersBlock) {
    struct Case {
        const char* what;
        std::string sensorFields;
        int wallLayer;
        bool seen;
    };
    // The layer -1 is no real layer: it selects the wall that is a trigger volume on layer 8, to
    // show that even the blocking layer stops sight only with solid colliders.
    const Case cases[] = {
        {"wall on a blocking layer", R"(, "visibilityBlockers": [8])", 8, false},
        {"wall on another layer", R"(, "visibilityBlockers": [8])", 0, true},
        {"default: no layer blocks", "", 8, true},
        {"trigger volumes do not block", R"(, "visibilityBlockers": [8])", -1, true},
    };
    for (const Case& c : cases) {
        // Gives each case a new engine, so no wall or sensor is carried over. The journal is not
        // reset here; the take() at the end of the loop body empties it for the next case.
        SetUp();
        std::string wall = c.wallLayer >= 0
                               ? R"(, {"name": "Wall", "position": [0, 0, 4], "layer": )" + std::to_string(c.wallLayer) +
                                     R"(, "components": [{"type": "Collider", "size": [2, 2, 0.2]}]})"
                               : R"(, {"name": "Wall", "position": [0, 0, 4], "layer": 8,
                                      "components": [{"type": "Collider", "size": [2, 2, 0.2], "isTrigger": true}]})";
        begin(scene(wall, c.sensorFields));
        steps(2);
        EXPECT_EQ(sensor().VisibleCount(), c.seen ? 1 : 0) << c.what;
        EXPECT_EQ(take(), c.seen ? std::vector<std::string>{"visible Player"} : std::vector<std::string>{}) << c.what;
    }
}

TEST_F(Sight, GapNarrowerThanMinHoleBlocks) {
    struct Case {
        float edge;  // distance of each post's inner face from the line of sight
        bool seen;
    };
    // The edges bracket the default minHole: openings of 0.4 m and 0.58 m stop the swept sphere,
    // one of 0.72 m lets it through. A change of that default can turn these cases round.
    for (Case c : {Case{0.2f, false}, Case{0.29f, false}, Case{0.36f, true}}) {
        SetUp();
        // The default box is 1 m wide, so its centre lies 0.5 m beyond its inner face. An edge of
        // 0.2 puts the posts at x = -0.7 and 0.7.
        float x = c.edge + 0.5f;
        begin(scene(R"(,
            {"name": "L", "position": [)" + std::to_string(-x) + R"(, 0, 4], "layer": 8, "components": [{"type": "Collider"}]},
            {"name": "R", "position": [)" + std::to_string(x) + R"(, 0, 4], "layer": 8, "components": [{"type": "Collider"}]})"));
        steps(2);
        EXPECT_EQ(sensor().VisibleCount(), c.seen ? 1 : 0) << c.edge;
    }
}

TEST_F(Sight, MinHoleOfZeroIsABareLineOfSight) {
    struct Case {
        const char* what;
        std::string extra;
        bool seen;
    };
    // With minHole 0 the posts at 0.52 leave 0.02 m on each side of the line, which is enough,
    // while a wall across it still blocks. The last case repeats the sensor-inside-a-body
    // situation, since a line without width must also get out of the capsule it starts in.
    const Case cases[] = {
        {"a wall across the line", kWall, false},
        {"a gap just wider than nothing", R"(,
            {"name": "L", "position": [-0.52, 0, 4], "layer": 8, "components": [{"type": "Collider"}]},
            {"name": "R", "position": [0.52, 0, 4], "layer": 8, "components": [{"type": "Collider"}]})", true},
        {"the creature's own body around the sensor", R"(,
            {"name": "Body", "layer": 8, "components": [{"type": "Collider", "shape": "capsule", "radius": 0.5}]})", true},
    };
    for (const Case& c : cases) {
        SetUp();
        begin(scene(c.extra, R"(, "visibilityBlockers": [8], "minHole": 0)"));
        steps(2);
        EXPECT_EQ(sensor().VisibleCount(), c.seen ? 1 : 0) << c.what;
    }
}

TEST_F(Sight, SensorInsideABlockerIsNotBlindedByIt) {
    // The creature's own body around the sensor is on the blocking layer.
    begin(scene(R"(,
        {"name": "Body", "layer": 8, "components": [{"type": "Collider", "shape": "capsule", "radius": 0.5}]})"));
    // Unlike the zero minHole case, this sweep has the default width, and it starts overlapping
    // the capsule. That first overlap must not count as a hit.
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"visible Player"});
}

TEST_F(Sight, LeavingTheVolumeWhileSeenRaisesInvisibleAtOnce) {
    begin(scene());
    steps(1);
    take();
    // Moved out: the exit comes with the next physics step, before that frame's sweep.
    obj("Player").transform().setPosition({0, 0, 30});
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"invisible Player"});
    EXPECT_EQ(sensor().VisibleCount(), 0);
    // Switched off while seen: raised inside setActive.
    obj("Player").transform().setPosition({0, 0, 8});
    // Coming back in is a new entry, so the provider is listed and reported visible again.
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"visible Player"});
    SceneObject& player = obj("Player");
    player.setActive(false);
    EXPECT_EQ(take(), std::vector<std::string>{"invisible Player"});
}

TEST_F(Sight, LeavingWhileUnseenRaisesNothing) {
    begin(scene(kWall));
    steps(2);
    EXPECT_TRUE(take().empty());
    // The exit raises invisible only for a provider that was last reported visible; this one was
    // behind the wall from the start.
    obj("Player").transform().setPosition({0, 0, 30});
    steps(2);
    EXPECT_TRUE(take().empty());
}

TEST_F(Sight, CollidersWithoutProviderOrTwiceFromOneProvider) {
    begin(R"({"objects": [
        {"name": "Eye", "components": [{"type": "Collider", "size": [20, 20, 20], "isTrigger": true},
                                       {"type": "Sensors.VisualSensor"}]},
        {"name": "Rock", "position": [2, 0, 2], "components": [{"type": "Collider"}, {"type": "Rigidbody", "isKinematic": true}]},
        {"name": "Player", "position": [0, 0, 8], "components": [
            {"type": "Collider", "shape": "sphere", "radius": 0.4},
            {"type": "Collider", "center": [0, 1, 0]},
            {"type": "Rigidbody", "isKinematic": true},
            {"type": "Sensors.VisualSensorDataProvider", "visibilityPoints": [[0, 0, 0]]}]}]})");
    // Rock is inside the volume but has no provider, so it leaves no trace. The player's two
    // colliders both enter, yet they lead to one listing and one signal.
    steps(2);
    EXPECT_EQ(take(), std::vector<std::string>{"visible Player"});
    EXPECT_EQ(sensor().VisibleCount(), 1);
    // One collider of the two leaving makes the provider leave.
    std::vector<Ref<Collider>> cs;
    obj("Player").getComponents(cs);
    // No frame runs before the next check, so the exit and its signal must come from within
    // setEnabled().
    cs[1]->setEnabled(false);
    EXPECT_EQ(take(), std::vector<std::string>{"invisible Player"});
    steps(2);
    // The other collider is still inside, but it entered before: the provider is not listed again.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(sensor().VisibleCount(), 0);
}

TEST_F(Sight, MixedPointsReportTheLastPointEverySweep) {
    // First point in sight, second behind a wall that covers only its side.
    begin(scene(R"(,
        {"name": "Wall", "position": [2, 0, 6], "layer": 8, "components": [{"type": "Collider", "size": [2, 4, 0.2]}]})",
                R"(, "visibilityBlockers": [8])", "[[-2, 0, 0], [3, 0, 0]]"));
    // A frame is 1/60 s and a physics step 0.02 s, so steps(1) may run more than one frame and
    // more than one sweep. Its signals are dropped, and single frames are counted from here.
    steps(1);
    take();
    frames(1);
    // The lines end at (-2, 0, 8) and (3, 0, 8). At the wall's z = 6 they pass x = -1.5, which is
    // clear, and x = 2.25, inside the wall's span of 1 to 3. Each point is reported in turn, so
    // one sweep gives both signals.
    EXPECT_EQ(take(), (std::vector<std::string>{"visible Player", "invisible Player"}));
    // One visible point is enough to be counted, even though the last signal said invisible.
    EXPECT_EQ(sensor().VisibleCount(), 1);
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"visible Player", "invisible Player"}));
}

TEST_F(Sight, ReEnabledSensorSweepsOncePerFrame) {
    // Mixed points flip the provider in every sweep: a second sweep would show as a second pair.
    begin(scene(R"(,
        {"name": "Wall", "position": [2, 0, 6], "layer": 8, "components": [{"type": "Collider", "size": [2, 4, 0.2]}]})",
                R"(, "visibilityBlockers": [8])", "[[-2, 0, 0], [3, 0, 0]]"));
    steps(1);
    sensor().setEnabled(false);
    frames(1);  // the sweep goes on while the component is disabled
    // The journal also holds the sweeps of steps(1), whose number is not fixed here, so only whole
    // pairs are checked.
    EXPECT_EQ(take().size() % 2, 0u);
    take();
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"visible Player", "invisible Player"}));
    sensor().setEnabled(true);  // runs a sweep at once
    EXPECT_EQ(take(), (std::vector<std::string>{"visible Player", "invisible Player"}));
    // The sweep started by setEnabled(true) must not run beside the one that never stopped; two
    // running together would give four entries here.
    frames(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"visible Player", "invisible Player"}));
}

TEST_F(Sight, ProviderWithoutPointsIsNeverSeen) {
    begin(scene("", R"(, "visibilityBlockers": [8])", "[]"));
    // The collider is inside the volume, but without points there is nothing to sweep towards, so
    // neither signal is raised.
    steps(3);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(sensor().VisibleCount(), 0);
}

TEST_F(Sight, DestroyedProviderIsSkippedAndNeverReportedInvisible) {
    begin(scene());
    steps(1);
    take();
    destroy(e().find("Player"));
    // These frames give a late exit or a sweep over the dead reference the chance to show.
    // Destruction stays silent, whereas switching the object off raises invisible.
    frames(1);
    steps(2);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(sensor().VisibleCount(), 0);
}

TEST_F(Sight, ListenerThatSwitchesTheProviderOffDuringTheSweep) {
    begin(scene());
    SceneObject& player = obj("Player");
    // Added after the journal's own listener, so "visible Player" is noted first. Switching the
    // player off then raises invisible from inside the sweep that is still running.
    sensor().OnBecomeVisible().AddListener([&player](Ref<VisualSensorDataProvider>) { player.setActive(false); }, this);
    steps(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"visible Player", "invisible Player"}));
    EXPECT_EQ(sensor().VisibleCount(), 1);  // it was seen in this sweep
    // The next sweep builds its count without the player, who has left the volume.
    frames(1);
    EXPECT_EQ(sensor().VisibleCount(), 0);
}

TEST_F(Sight, DebugDrawingRecordsPointsAndLines) {
    begin(scene("", R"(, "visibilityBlockers": [8], "drawGizmos": true)"));
    steps(1);
    size_t spheres = 0, lines = 0;
    // Each comparison adds 0 or 1. The scene's single visibility point should give one sphere for
    // the point and one line to it.
    for (const DrawCommand& c : e().overlay().commands(OverlayPass::Paint)) {
        spheres += c.kind == DrawCommand::Kind::Sphere;
        lines += c.kind == DrawCommand::Kind::Line;
    }
    EXPECT_EQ(spheres, 1u);
    EXPECT_EQ(lines, 1u);
}

}  // namespace
