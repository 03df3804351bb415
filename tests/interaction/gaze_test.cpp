// Gaze targeting: Look's checks and the InteractiveItem's activation, reverting and registry.
#include "doors_fixture.h"

#include "InteractiveItem.h"
#include "Look.h"

using namespace gloam;
using namespace doors_test;
using STATE = InteractiveItem::STATE;

namespace {

// Each test builds its scene with begin() from item() strings, turns the eye with face(), lets a
// gaze check pass with check() and reads the outcome through on() and it(). The scenes share two
// marker objects: "On" starts inactive and "Off" starts active, so an activated item that lists
// them flips both and a revert flips them back.
class Gaze : public DoorsTest {
protected:
    /// An item whose pivot is on the floor at `at`, its collider around eye height.
    static std::string item(const std::string& name, Vec3 at, const std::string& fields) {
        // The collider centre is 0.5 above the pivot, level with the eye, so a horizontal ray
        // meets it. An item at z = 1 presents its near face at z = 0.8. The text in `fields` is
        // pasted after the type and has to begin with a comma.
        return R"({"name": ")" + name + R"(", "position": [)" + vec(at) + R"(], "components": [
                  {"type": "Collider", "center": [0, 0.5, 0], "size": [0.4, 0.4, 0.4]},
                  {"type": "InteractiveItem")" + fields + "}]}";
    }
    /// The looker at the origin, its eye half a metre up facing +Z; extra objects after it.
    void begin(const std::string& objects, const std::string& templates = "[]", const std::string& lookFields = "") {
        // `objects` follows a trailing comma and so can't be empty, while `lookFields` brings its
        // own leading comma.
        load(R"({"objects": [{"name": "Player", "components": [{"type": "Look", "m_camera": "Player/Eye")" + lookFields + R"(}],
                              "children": [{"name": "Eye", "position": [0, 0.5, 0]}]},
                             {"name": "On", "active": false}, {"name": "Off"}, )" +
             objects + R"(], "templates": )" + templates + "}");
    }
    // Yaw is in degrees: 0 looks along +Z, 90 along +X and 180 along -Z.
    void face(float yaw) { obj("Eye").transform().setLocalRotation(Quat::euler(0, yaw, 0)); }
    /// Long enough for one more gaze check.
    void check() { seconds(0.55); }
    // Reads the object's own switch through obj(), which also finds inactive objects, so "On" can
    // be asked about before anything has enabled it.
    bool on(const std::string& name) { return obj(name).activeSelf(); }
    InteractiveItem& it(const std::string& name) { return comp<InteractiveItem>(name); }
};

// No case sets activateDistance, so the component's default is what decides between 1.0 and 1.5.
// An item that is in view but too far away stays at None.
TEST_F(Gaze, ActivatesOnlyWithinActivateDistance) {
    struct Case {
        float distance;
        bool applied;
    };
    for (Case c : {Case{1.5f, false}, Case{1.0f, true}, Case{0.6f, true}}) {
        SCOPED_TRACE(c.distance);
        begin(item("Item", {0, 0, c.distance}, R"(, "actionType": 4, "selfDestroy": false, "enable": ["On"])"));
        check();
        EXPECT_EQ(on("On"), c.applied);
        EXPECT_EQ(it("Item").State(), c.applied ? STATE::Activated : STATE::None);
    }
}

// The checks keep to their interval from the first one at load (not every frame), and the ray
// reaches only distanceOfSight.
TEST_F(Gaze, ChecksComeEveryUpdateTimeAlongARayOfDistanceOfSight) {
    struct Case {
        float updateTime, distanceOfSight;
        bool reaches;
    };
    // The item stands at z = 2.2 and is 0.4 deep, so its near face is at 2.0: a ray of 2.5 reaches
    // it and one of 1.8 falls short. activateDistance is 5 here so that it can't be the limit
    // instead.
    for (Case c : {Case{0.5f, 1000, true}, Case{0.3f, 1000, true}, Case{0.5f, 2.5f, true}, Case{0.5f, 1.8f, false}}) {
        SCOPED_TRACE(::testing::Message() << c.updateTime << " s, " << c.distanceOfSight << " m");
        // The recorder outlives each scene, so without this the events of one case would be
        // counted in the next.
        trace.events.clear();
        begin(item("Item", {0, 0, 2.2f}, R"(, "actionType": 5, "selfDestroy": false, "activateDistance": 5, "enable": ["On"])"),
              "[]", R"(, "updateTime": )" + std::to_string(c.updateTime) + R"(, "distanceOfSight": )" + std::to_string(c.distanceOfSight));
        // Taken straight after the load, this is the time of the first check, from which the later
        // ones are counted.
        const double first = e().clock().time();
        seconds(1.3);
        face(180);
        const double away = e().clock().time();
        seconds(1);
        auto events = trace.ofType("item");
        if (!c.reaches) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // One activation while facing the item and one revert after turning away; the checks in
        // between add nothing.
        ASSERT_EQ(events.size(), 2u);
        // The check at load came before the item was in the physics world: the next one sees it.
        EXPECT_NEAR(events[0].t - first, c.updateTime, 1e-6);
        // The first check time at or after the turn. With 0.5 s and a turn at 1.3 s, 2.6 rounds up
        // to 3 and gives 1.5 s; with 0.3 s, 4.33 rounds up to 5 and gives 1.5 s again. The small
        // subtraction keeps rounding noise from pushing an exact multiple to the next step.
        const double onGrid = first + std::ceil((away - first) / c.updateTime - 1e-6) * c.updateTime;
        EXPECT_EQ(events[1].data["state"], "reverted");
        EXPECT_NEAR(events[1].t, onGrid, 1e-6);
    }
}

// The wall stands to the side at eye height, so turning by 90 degrees hits a collider that has no
// item, while 180 hits nothing. Both have to count as the gaze leaving. The second pass of the
// loop also shows that a reverted item can be activated more than once.
TEST_F(Gaze, EveryTimeItemRevertsWhenTheGazeLeavesAndReactsAgain) {
    begin(item("Item", {0, 0, 1}, R"(, "actionType": 5, "selfDestroy": false, "enable": ["On"], "disable": ["Off"])") +
          R"(, {"name": "Wall", "position": [2, 0.5, 0], "components": [{"type": "Collider", "size": [0.2, 2, 2]}]})");
    check();  // the check at load came before the items were in the physics world
    EXPECT_TRUE(on("On"));
    EXPECT_FALSE(on("Off"));
    // Away at nothing, then at a collider that is no item.
    for (float away : {180.0f, 90.0f}) {
        SCOPED_TRACE(away);
        face(away);
        check();
        EXPECT_FALSE(on("On"));
        EXPECT_TRUE(on("Off"));
        EXPECT_EQ(it("Item").State(), STATE::Deactivated);
        face(0);
        check();
        EXPECT_TRUE(on("On"));
        EXPECT_FALSE(on("Off"));
        EXPECT_EQ(it("Item").State(), STATE::Activated);
    }
}

TEST_F(Gaze, PlainItemRevertsAfterItsDelayAndNeverReactsAgain) {
    begin(item("Item", {0, 0, 1}, R"(, "actionType": 4, "selfDestroy": false, "deactivateTime": 3, "enable": ["On"], "disable": ["Off"])"));
    check();
    face(180);
    // Stepping single frames finds the very frame in which the revert is ordered. The 3 s delay
    // can then be bracketed closely: still on after 2.9 s, off after 3.1 s.
    for (int i = 0; i < 60 && it("Item").State() != STATE::Transition; ++i) frames(1);  // the check that tells it to revert
    ASSERT_EQ(it("Item").State(), STATE::Transition);
    seconds(2.9);
    EXPECT_TRUE(on("On"));
    seconds(0.2);
    EXPECT_FALSE(on("On"));
    EXPECT_TRUE(on("Off"));
    face(0);
    check();
    check();
    EXPECT_FALSE(on("On"));
    // The state stays at Transition even after the revert is done, and two more checks facing the
    // item leave "On" off.
    EXPECT_EQ(it("Item").State(), STATE::Transition);
}

TEST_F(Gaze, ADelayedRevertEndsWhenTheItemIsSwitchedOff) {
    begin(item("Item", {0, 0, 1}, R"(, "actionType": 4, "selfDestroy": false, "deactivateTime": 1, "enable": ["On"])"));
    check();
    face(180);
    check();
    // At most 0.55 s of the 1 s delay has passed here, so the revert is still pending when the
    // item goes inactive. The 2 s that follow would be ample for it to happen, yet "On" has to
    // stay on.
    obj("Item").setActive(false);
    seconds(2);
    EXPECT_TRUE(on("On"));
    EXPECT_TRUE(trace.ofType("log").empty()) << logText();
}

// A's actionType of 12 contains the 8 that RegistrationMessages sees removed as the Lock flag. A
// therefore stays activated when the gaze moves on, and B must still be able to activate beside
// it.
TEST_F(Gaze, LockedItemStaysWhileTheNextOneActivates) {
    begin(item("A", {0, 0, 1}, R"(, "actionType": 12, "selfDestroy": false, "enable": ["On"])") + ", " +
          item("B", {1, 0, 0}, R"(, "actionType": 5, "selfDestroy": false, "disable": ["Off"])"));
    check();
    EXPECT_TRUE(on("On"));
    face(90);
    check();
    EXPECT_EQ(it("B").State(), STATE::Activated);
    EXPECT_FALSE(on("Off"));
    EXPECT_EQ(it("A").State(), STATE::Activated);
    EXPECT_TRUE(on("On"));
}

TEST_F(Gaze, MovingFromOneItemToAnotherSwapsThemInOneCheck) {
    begin(item("A", {0, 0, 1}, R"(, "actionType": 5, "selfDestroy": false, "enable": ["On"])") + ", " +
          item("B", {1, 0, 0}, R"(, "actionType": 5, "selfDestroy": false, "disable": ["Off"])"));
    check();
    face(90);
    check();
    // The first event is A's own activation. The other two must come in this order and in the same
    // frame, so that the old item is undone before the new one takes effect, with no check between
    // them.
    auto events = trace.ofType("item");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].data["object"], "A");
    EXPECT_EQ(events[1].data["state"], "reverted");
    EXPECT_EQ(events[2].data["object"], "B");
    EXPECT_EQ(events[2].data["state"], "activated");
    EXPECT_EQ(events[1].frame, events[2].frame);
    EXPECT_FALSE(on("On"));
    EXPECT_FALSE(on("Off"));
}

TEST_F(Gaze, CreateMakesSwitchedOnCopiesAndRevertingDestroysThem) {
    // The enable list names an inactive template and holds a null. The copy has to come out active
    // at the template's position, and the null must be passed over.
    begin(item("Item", {0, 0, 1}, R"(, "actionType": 7, "selfDestroy": false, "enable": ["Ghost", null], "disable": ["Off"])"),
          R"([{"name": "Ghost", "active": false, "position": [4, 0, 2], "components": [{"type": "Collider", "isTrigger": true}]}])");
    check();
    SceneObject* ghost = e().find("Ghost").get();
    ASSERT_TRUE(ghost);
    EXPECT_TRUE(ghost->activeInHierarchy());
    EXPECT_FALSE(ghost->isTemplate());
    EXPECT_EQ(ghost->transform().position(), Vec3(4, 0, 2));
    // The null entry keeps its slot as an empty reference, so the positions in `activated` still
    // match those in `enable`.
    ASSERT_EQ(it("Item").activated.size(), 2u);
    EXPECT_FALSE(it("Item").activated[1]);
    EXPECT_FALSE(on("Off"));
    face(180);
    check();
    EXPECT_FALSE(e().find("Ghost"));
    EXPECT_TRUE(on("Off"));
    EXPECT_TRUE(e().findTemplate("Ghost"));  // the template itself stays
}

// selfDestroy is left out here, and its default removes the item once it has activated. What it
// enabled stays enabled.
TEST_F(Gaze, OneShotItemGoesAtTheEndOfItsFrame) {
    begin(item("Item", {0, 0, 1}, R"(, "actionType": 4, "enable": ["On"])"));
    EXPECT_EQ(Look::registeredCount(), 1u);
    check();
    EXPECT_TRUE(on("On"));
    EXPECT_FALSE(e().find("Item"));
    EXPECT_EQ(Look::registeredCount(), 0u);
    auto activated = trace.ofType("item");
    auto destroyed = trace.ofType("destroyed");
    ASSERT_EQ(activated.size(), 1u);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].data["object"], "Item");
    EXPECT_EQ(destroyed[0].frame, activated[0].frame);
    // Look must have let go of the item as well, because the next check, facing away, would
    // otherwise try to revert an object that is gone.
    EXPECT_FALSE(comp<Look>("Player").selectedItem);
    face(180);
    check();  // nothing left to release
    EXPECT_TRUE(on("On"));
    EXPECT_TRUE(trace.ofType("log").empty()) << logText();
}

// One scene holds each faulty setup: no collider, a collider already taken by another item, no
// activation flag, and two flags that exclude each other. The first two are refused with an error;
// the last two are registered with a warning.
TEST_F(Gaze, RegistrationMessages) {
    begin(R"({"name": "Bare", "components": [{"type": "InteractiveItem", "actionType": 4}]}, )" +
          item("First", {5, 0, 5}, R"(, "actionType": 4)") + ", " +
          R"({"name": "Second", "components": [{"type": "InteractiveItem", "actionType": 4, "m_Collider": "First"}]}, )" +
          item("NoFlags", {6, 0, 6}, R"(, "actionType": 1)") + ", " + item("Both", {7, 0, 7}, R"(, "actionType": 13)"));
    EXPECT_TRUE(logged(LogLevel::Error, "Add component [Collider] at: Bare")) << logText();
    EXPECT_TRUE(logged(LogLevel::Error, "Same component [Collider] for First and Second")) << logText();
    EXPECT_TRUE(logged(LogLevel::Warning, "Doesn't set activation flag(Enable|Create) on NoFlags")) << logText();
    EXPECT_TRUE(logged(LogLevel::Warning, "Use EveryTime or Lock flag. Lock flag was removed.")) << logText();
    // 13 loses the 8 of the Lock flag and becomes 5, so the item goes on reacting every time.
    EXPECT_EQ(int(it("Both").actionType), 5);
    EXPECT_FALSE(it("Bare").Collider());
    EXPECT_EQ(it("Second").Collider(), it("First").Collider());
    EXPECT_EQ(Look::registeredCount(), 3u);  // First, NoFlags, Both
    // The refused second item going away leaves the first one registered.
    destroy(e().find("Second"));
    // Second still refers to First's collider although it was refused. If its removal cleared the
    // entry by collider alone, First would vanish from the registry too.
    frames(1);
    EXPECT_EQ(Look::itemFor(it("First").Collider()), Ref<InteractiveItem>(it("First")));
}

// The registry is reached through static calls and doesn't belong to an engine. Items must
// therefore take themselves out when their scene is replaced and when the whole engine is, or they
// would be counted in the next one.
TEST_F(Gaze, TheRegistryEmptiesWithTheScene) {
    begin(item("A", {0, 0, 5}, R"(, "actionType": 4)") + ", " + item("B", {0, 0, 6}, R"(, "actionType": 4)"));
    EXPECT_EQ(Look::registeredCount(), 2u);
    load(R"({"objects": []})");
    EXPECT_EQ(Look::registeredCount(), 0u);
    begin(item("A", {0, 0, 5}, R"(, "actionType": 4)"));
    start();  // the engine goes, and its items with it
    EXPECT_EQ(Look::registeredCount(), 0u);
}

}  // namespace
