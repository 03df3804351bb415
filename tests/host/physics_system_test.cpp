// The physics system in a running engine: volume and contact hooks, leaving colliders, rigid
// bodies written back, queries, taps picked through the main camera, a fresh world per scene.
#include "engine_fixture.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <functional>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Runs scenes written as JSON in an engine with physics installed, then checks what scripts,
// queries and transforms show after whole physics steps. Watcher scripts report their hook calls
// through note() into the fixture's journal, which g_journal points at from SetUp to TearDown.
// Tests drain it with take() and compare both content and order. Time is moved on by frames() and
// steps(), and a test that repeats its scenario calls start(), installPhysics() and load() again,
// in that order.
std::vector<std::string>* g_journal = nullptr;
void note(const std::string& s) {
    if (g_journal) g_journal->push_back(s);
}

// An entry reads "Vol.Entered(Ball)": the object that owns the script first, then the object of
// the collider it sensed.
struct VolumeWatcher : ScriptComponent {
    void VolumeEntered(Collider& o) { note(object().name() + ".Entered(" + o.object().name() + ")"); }
    void VolumeStaying(Collider& o) { note(object().name() + ".Staying(" + o.object().name() + ")"); }
    void VolumeExited(Collider& o) { note(object().name() + ".Exited(" + o.object().name() + ")"); }
};

// Destroys whatever enters its volume.
struct Crusher : ScriptComponent {
    void VolumeEntered(Collider& o) {
        note(object().name() + ".Entered(" + o.object().name() + ")");
        // This requests the destruction, which runs at the end of the frame. The ball still exists
        // when the hook returns, and other volumes may have hooks about it waiting in the same
        // step.
        engine().destroy(o.object());
    }
};

// Switches off whatever enters its volume.
struct Switcher : ScriptComponent {
    void VolumeEntered(Collider& o) {
        note(object().name() + ".Entered(" + o.object().name() + ")");
        // Unlike destroy(), this takes effect inside the call, so the ball's exits are delivered
        // while the enter hook is still running.
        o.object().setActive(false);
    }
};

// Adds engine systems from an exit hook (as a first animator switched on there would).
struct SystemAdder : ScriptComponent {
    void VolumeExited(Collider& o) {
        note(object().name() + ".Exited(" + o.object().name() + ")");
        // One more system might fit into spare room in the engine's list. Eight make it likely
        // that a contiguous list has to move its storage while a loop further up the call stack is
        // still walking it.
        for (int i = 0; i < 8; ++i) engine().addSystem(std::make_unique<EngineSystem>());
    }
};

// Keeps a copy of each contact, so that a test can count impacts as well as look at the other
// collider and the speed.
struct ContactWatcher : ScriptComponent {
    std::vector<Contact> contacts;
    void ContactBegan(const Contact& c) { contacts.push_back(c); }
};

struct TapWatcher : ScriptComponent {
    void Tapped() { note(object().name() + ".Tapped"); }
    void PointerEntered() { note(object().name() + ".PointerEntered"); }
    void PointerExited() { note(object().name() + ".PointerExited"); }
};

struct LayerHolder : ScriptComponent {
    LayerMask blockers;
    // Names the field for scene data. The parameter is generic, so the same function serves
    // whatever kind of describer passes through it.
    static void describe(auto& c) { c.field("blockers", &LayerHolder::blockers); }
};

class PhysicsSystemTest : public EngineTest {
protected:
    // Component types are registered before a scene is loaded, since scenes name them by string.
    // Tests that call start() again do not register again and rely on the registry being kept. The
    // journal is hooked up before the engine starts, so that no early hook is missed.
    void SetUp() override {
        registerPhysicsComponents(registry);
        registry.add<VolumeWatcher>("VolumeWatcher");
        registry.add<Crusher>("Crusher");
        registry.add<Switcher>("Switcher");
        registry.add<ContactWatcher>("ContactWatcher");
        registry.add<SystemAdder>("SystemAdder");
        registry.add<TapWatcher>("TapWatcher");
        registry.add<LayerHolder>("LayerHolder");
        g_journal = &journal;
        start();
        installPhysics(e());
    }
    void TearDown() override {
        // The base goes first, while the journal still exists and g_journal still points at it, so
        // a hook that runs during shutdown writes into a live vector. Clearing the pointer
        // afterwards turns later calls of note() into no-ops.
        EngineTest::TearDown();
        g_journal = nullptr;
    }
    // Hands over the entries and leaves the journal empty, so the next take() returns just what
    // happened since. The vector itself stays in place, which keeps g_journal valid.
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    // Runs frames until `n` physics steps have run (3 frames of 1/60 s hold 2.5 steps).
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            // Steps are counted by the whole multiples of 0.02 s in the clock. From time 0 the
            // first frame ends at 0.0167 (0.83, still 0) and the second at 0.0333 (1.67, now 1),
            // so the first step takes two frames. The 1e-6 keeps a multiple that rounds to just
            // below a whole number from counting one too low. A frame is shorter than a step, so
            // the count cannot jump by two.
            double before = e().clock().time();
            do frames(1);
            while (int(e().clock().time() / 0.02 + 1e-6) == int(before / 0.02 + 1e-6));
        }
    }
    // Dereferences the result of find() unchecked: the name must belong to an object of the loaded
    // scene.
    SceneObject& obj(const char* name) { return *e().find(name); }
    std::vector<std::string> journal;
};

// The volume spans -1 to 1 on each axis. The ball, of radius 0.5, starts outside at x = -5, and
// tests move it to 0 to enter and to 5 to leave.
const char* kVolumeScene = R"({"objects": [
    {"name": "Vol", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true},
                                   {"type": "VolumeWatcher"}]},
    {"name": "Ball", "position": [-5, 0, 0], "components": [{"type": "Collider", "shape": "sphere", "radius": 0.5}]}]})";

// The ball has no rigid body, so its transform alone moves it. The step that finds it inside gives
// Entered without Staying, each later step gives one Staying, and the step that finds it gone
// gives Exited alone.
TEST_F(PhysicsSystemTest, VolumeHooksFollowAColliderMovedByItsTransform) {
    load(kVolumeScene);
    steps(1);
    EXPECT_TRUE(take().empty());
    obj("Ball").transform().setPosition({0, 0, 0});
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"Vol.Entered(Ball)"});
    steps(3);
    EXPECT_EQ(take(), (std::vector<std::string>{"Vol.Staying(Ball)", "Vol.Staying(Ball)", "Vol.Staying(Ball)"}));
    obj("Ball").transform().setPosition({5, 0, 0});
    steps(1);
    EXPECT_EQ(take(), std::vector<std::string>{"Vol.Exited(Ball)"});
}

// Only colliders that something touched are brought up to date in a step: a static one nobody
// moved costs nothing, whatever their number.
TEST_F(PhysicsSystemTest, OnlyTouchedCollidersAreSynced) {
    // Fallen has a dynamic body and is brought up to date in each step, so it forms the base count
    // of 1. It hangs 50 m down, out of the way of the rays cast below.
    std::string scene = R"({"objects": [
        {"name": "Crate", "position": [0, 0, 5], "components": [{"type": "Collider"}]},
        {"name": "Rack", "position": [0, 0, 10], "children": [
            {"name": "Shelf", "components": [{"type": "Collider"}]}]},
        {"name": "Fallen", "position": [0, -50, 0], "components": [{"type": "Collider"}, {"type": "Rigidbody", "useGravity": false}]})";
    for (int i = 0; i < 100; ++i)
        scene += R"(, {"name": "Wall", "position": [)" + std::to_string(20 + i * 2) + R"(, 0, 0], "components": [{"type": "Collider"}]})";
    load(scene + "]}");
    PhysicsSystem& physics = *e().system<PhysicsSystem>();
    auto ray = [&](Vec3 from, Vec3 dir, LayerMask mask = LayerMask::defaultQuery()) {
        auto hit = Physics::Raycast(from, dir, 100, mask);
        return hit ? hit->object()->name() : std::string("nothing");
    };
    // Lets the first sync of the newly loaded colliders pass, so that the count read next is that
    // of a quiet step.
    steps(2);
    EXPECT_EQ(physics.lastStepSyncs(), 1u) << "only the dynamic body";

    struct Case {
        const char* what;
        std::function<void()> touch;
        size_t synced;
        std::function<void()> check;
    };
    // The cases run in order on one scene and build on each other. Crate goes to z = 3, where its
    // near face is 2.5 m away, and is then widened to 4 m, so a ray at x = 1.8 meets it. Rack
    // moves to x = 3, which clears the line behind Crate: once Crate is a trigger, the ray at x =
    // 0 finds nothing. Each count is the dynamic body plus the one collider touched.
    const Case cases[] = {
        {"a collider moved by its transform", [&] { obj("Crate").transform().setPosition({0, 0, 3}); }, 2,
         [&] { EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {0, 0, 1})->distance, 2.5f, 1e-4f); }},
        {"its parent moved", [&] { obj("Rack").transform().setPosition({3, 0, 10}); }, 2,
         [&] { EXPECT_EQ(ray({3, 0, 0}, {0, 0, 1}), "Shelf"); }},
        {"its size written", [&] { obj("Crate").getComponent<Collider>()->size = Vec3{4, 1, 1}; }, 2,
         [&] { EXPECT_EQ(ray({1.8f, 0, 0}, {0, 0, 1}), "Crate"); }},
        {"made a trigger", [&] { obj("Crate").getComponent<Collider>()->isTrigger = true; }, 2,
         [&] { EXPECT_EQ(ray({0, 0, 0}, {0, 0, 1}), "nothing"); }},
        {"its layer changed", [&] { obj("Shelf").setLayer(9); }, 2,
         [&] { EXPECT_EQ(ray({3, 0, 0}, {0, 0, 1}, LayerMask::of(9)), "Shelf"); }},
        {"nothing touched", [] {}, 1, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.touch();
        steps(1);
        EXPECT_EQ(physics.lastStepSyncs(), c.synced);
        c.check();
    }
}

// Whichever way a collider drops out, the volume must report exactly one exit. Disabling reports
// it inside the call; destroying reports it when the destruction runs.
TEST_F(PhysicsSystemTest, ColliderThatStopsTakingPartLeavesAtOnce) {
    struct Case {
        const char* what;
        // Plain function pointers are enough, as the lambdas capture nothing. Engine and ball are
        // passed in because each case has its own start().
        void (*act)(Engine&, SceneObject& ball);
        bool atOnce;  // before the call returns; otherwise in the end-of-frame destruction
    };
    const Case cases[] = {
        {"collider disabled", [](Engine&, SceneObject& b) { b.getComponent<Collider>()->setEnabled(false); }, true},
        {"object switched off", [](Engine&, SceneObject& b) { b.setActive(false); }, true},
        {"object destroyed", [](Engine& e, SceneObject& b) { e.destroy(b); }, false},
        {"collider destroyed", [](Engine& e, SceneObject& b) { e.destroy(*b.getComponent<Collider>()); }, false},
    };
    for (const Case& c : cases) {
        start();
        installPhysics(e());
        load(kVolumeScene);
        obj("Ball").transform().setPosition({0, 0, 0});
        steps(2);
        // Drops the Entered and Staying entries of the set-up, so that what follows is due to the
        // act alone.
        take();
        c.act(e(), obj("Ball"));
        if (c.atOnce) {
            EXPECT_EQ(take(), std::vector<std::string>{"Vol.Exited(Ball)"}) << c.what;
        } else {
            EXPECT_TRUE(take().empty()) << c.what;
            frames(1);  // the destruction runs at the end of this frame
            // The exit has to stand alone here. Should a physics step run in the same frame, it
            // must not add a Staying for the ball that is about to go.
            EXPECT_EQ(take(), std::vector<std::string>{"Vol.Exited(Ball)"}) << c.what;
        }
        // Further steps would show a second exit if the volume still remembered the ball.
        steps(3);
        EXPECT_TRUE(take().empty()) << c.what;
    }
}

TEST_F(PhysicsSystemTest, ExitHookMayAddSystems) {
    load(R"({"objects": [
        {"name": "Vol", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}, {"type": "SystemAdder"}]},
        {"name": "Ball", "components": [{"type": "Collider", "shape": "sphere"}, {"type": "Rigidbody", "isKinematic": true}]}]})");
    steps(1);
    obj("Ball").getComponent<Collider>()->setEnabled(false);  // the exit runs inside the systems' loop
    // The ball lay inside from the start, but SystemAdder has no enter hook, so its exit is the
    // single entry.
    EXPECT_EQ(take(), std::vector<std::string>{"Vol.Exited(Ball)"});
    // Eight added systems and the physics system make nine.
    EXPECT_GE(e().systems().size(), 9u);
}

TEST_F(PhysicsSystemTest, ReactivatedColliderEntersAgain) {
    load(kVolumeScene);
    SceneObject& ball = obj("Ball");
    ball.transform().setPosition({0, 0, 0});
    steps(1);
    // Off and on again happen between two steps, so a comparison of positions from step to step
    // would see no change. The exit comes from the switching itself, and the next step then
    // reports a new enter.
    ball.setActive(false);
    ball.setActive(true);
    steps(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"Vol.Entered(Ball)", "Vol.Exited(Ball)", "Vol.Entered(Ball)"}));
}

TEST_F(PhysicsSystemTest, HookThatDestroysOrSwitchesOffTheOtherDoesNotBreakTheStep) {
    // Two volumes over the same spot: the first acts on the ball, the second must then see
    // nothing but (for the switched-off ball) its exit.
    for (const char* type : {"Crusher", "Switcher"}) {
        start();
        installPhysics(e());
        load(std::string(R"({"objects": [
            {"name": "A", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}, {"type": ")") +
             type + R"("}]},
            {"name": "B", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}, {"type": "VolumeWatcher"}]},
            {"name": "Ball", "position": [-5, 0, 0], "components": [{"type": "Collider", "shape": "sphere"}]}]})");
        obj("Ball").transform().setPosition({0, 0, 0});
        steps(1);
        // Crusher's request is carried out at the end of a frame; this extra one makes sure that
        // it has been before the journal is read.
        frames(1);
        auto log = take();
        ASSERT_FALSE(log.empty()) << type;
        // A is named first in the scene and its hook is expected first. That order matters,
        // because A's action is what takes the ball away from B.
        EXPECT_EQ(log[0], "A.Entered(Ball)") << type;
        // B's enter was recorded in the same step but the ball is gone before it is delivered.
        for (size_t i = 1; i < log.size(); ++i) EXPECT_NE(log[i], "B.Entered(Ball)") << type;
        // With the ball gone, neither volume may go on reporting it as staying.
        steps(2);
        EXPECT_TRUE(take().empty()) << type;
    }
}

// The box's bottom starts 1 m above the ground's top at y = 0, and the box comes to rest with its
// centre half its height above it, at 0.5.
TEST_F(PhysicsSystemTest, FallingBodyIsWrittenBackAndReportsItsImpact) {
    load(R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [10, 1, 10]},
                                                                    {"type": "ContactWatcher"}]},
        {"name": "Box", "position": [0, 1.5, 0], "components": [{"type": "Collider", "size": [1, 1, 1]},
                                                                {"type": "Rigidbody"}, {"type": "ContactWatcher"}]}]})");
    steps(10);
    EXPECT_LT(obj("Box").transform().position().y, 1.5f);
    steps(100);
    EXPECT_NEAR(obj("Box").transform().position().y, 0.5f, 0.05f);
    auto box = obj("Box").getComponent<ContactWatcher>();
    auto ground = obj("Ground").getComponent<ContactWatcher>();
    // The box rests on the ground for many steps after landing, yet one contact is reported on
    // each side: ContactBegan marks the start of touching and is not repeated while it lasts.
    ASSERT_EQ(box->contacts.size(), 1u);
    ASSERT_EQ(ground->contacts.size(), 1u);
    EXPECT_EQ(box->contacts[0].other, obj("Ground").getComponent<Collider>());
    EXPECT_EQ(ground->contacts[0].other, obj("Box").getComponent<Collider>());
    // The speed is that of the fall before the impact, sqrt(2 x 9.81 x 1) = 4.43 m/s, and not the
    // nearly zero speed after the collision was solved.
    EXPECT_NEAR(box->contacts[0].relativeVelocity.length(), std::sqrt(2 * 9.81f * 1.0f), 0.2f);
}

// Switching off the collider leaves the rigid body moving: gravity still acts, but nothing stops
// the box, senses it or reports a contact with it.
TEST_F(PhysicsSystemTest, BodyWithItsColliderOffFallsThroughEverything) {
    load(R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [10, 1, 10]}]},
        {"name": "Vol", "position": [0, -5, 0], "components": [{"type": "Collider", "size": [4, 2, 4], "isTrigger": true},
                                                              {"type": "VolumeWatcher"}]},
        {"name": "Box", "position": [0, 0.5, 0], "components": [{"type": "Collider", "size": [1, 1, 1]},
                                                                {"type": "Rigidbody"}, {"type": "ContactWatcher"}]}]})");
    steps(20);
    ASSERT_NEAR(obj("Box").transform().position().y, 0.5f, 0.05f);
    Ref<Collider> box = obj("Box").getComponent<Collider>();
    box->setEnabled(false);
    steps(30);  // 0.6 s of free fall: about 1.8 m below the floor's top
    EXPECT_LT(obj("Box").transform().position().y, -1.0f);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100).has_value() &&
                 Physics::Raycast({0, 10, 0}, {0, -1, 0}, 100)->object() == e().find("Box"))
        << "rays pass through it";
    // Together with the 30 steps before, this is 1.2 s of fall, about 7 m, which takes the box
    // from 0.5 to about -6.5. It has then passed right through the volume, which spans -6 to -4.
    steps(30);
    EXPECT_TRUE(take().empty()) << "volumes do not sense it";
    EXPECT_EQ(obj("Box").getComponent<ContactWatcher>()->contacts.size(), 1u) << "only the landing before";
    // Switched off with its object it stops; back on, the collider on again, it lands once more.
    Ref<SceneObject> boxObject = e().find("Box");
    boxObject->setActive(false);
    boxObject->transform().setPosition({0, 2, 0});
    steps(5);
    // Compared exactly: a body whose object is off must not be moved by gravity at all, even for
    // five steps.
    EXPECT_EQ(boxObject->transform().position().y, 2);
    boxObject->setActive(true);
    box->setEnabled(true);
    // Clears any speed left from the long fall, so that the second landing starts from rest at a
    // height of 2.
    obj("Box").getComponent<Rigidbody>()->setVelocity({});
    steps(100);
    EXPECT_NEAR(obj("Box").transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(obj("Box").getComponent<ContactWatcher>()->contacts.size(), 2u);
}

// Falling through everything does not go on for ever: 50 m below the level's lowest static
// collider the body is put to rest, named in a plain log line once, and its collider switched on again
// brings it back.
TEST_F(PhysicsSystemTest, ABodyFallenFarBelowTheLevelIsPutToRest) {
    load(R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [10, 1, 10]}]},
        {"name": "Jar", "position": [0, 0.5, 0], "components": [{"type": "Collider", "size": [1, 1, 1]}, {"type": "Rigidbody"}]}]})");
    steps(5);
    Ref<Collider> jar = obj("Jar").getComponent<Collider>();
    jar->setEnabled(false);
    // Unchecked, 4 s of fall would cover about 78 m. The limit lies 50 m below the ground's
    // bottom, at y = -51.
    steps(200);  // 4 s: far past the 51 m (the ground's bottom is at -1)
    const float y = obj("Jar").transform().position().y;
    EXPECT_LT(y, -51.0f);
    // After some 51 m of fall the box moves at about 32 m/s, or 0.64 m a step, so the 5 m margin
    // leaves room for a handful of steps between passing the depth and stopping.
    EXPECT_GT(y, -56.0f) << "stopped soon after it passed the depth";
    steps(50);
    // Exact equality over 50 steps rules out even a slow drift.
    EXPECT_EQ(obj("Jar").transform().position().y, y) << "at rest";
    EXPECT_TRUE(complaints().empty()) << "it is where a prop that drops out of the scene ends: " << logText();
    EXPECT_TRUE(logged(LogLevel::Info, "Jar: fell more than 50 m below the level with its collider off; put to rest at ("))
        << logText();
    // Position and speed are set while the collider is still off, so that it rejoins the world
    // above the ground and at rest.
    obj("Jar").transform().setPosition({0, 2, 0});
    obj("Jar").getComponent<Rigidbody>()->setVelocity({});
    jar->setEnabled(true);
    steps(100);
    EXPECT_NEAR(obj("Jar").transform().position().y, 0.5f, 0.05f) << "back in the world, it lands";
}

TEST_F(PhysicsSystemTest, BodyLeavingAVolumeByItsColliderGoingOffExitsAtOnce) {
    load(R"({"objects": [
        {"name": "Vol", "components": [{"type": "Collider", "size": [4, 4, 4], "isTrigger": true}, {"type": "VolumeWatcher"}]},
        {"name": "Box", "components": [{"type": "Collider", "size": [1, 1, 1]}, {"type": "Rigidbody", "useGravity": false}]}]})");
    steps(2);
    // The second step may already have added a Staying, so just the first entry is compared.
    EXPECT_EQ(take().front(), "Vol.Entered(Box)");
    obj("Box").getComponent<Collider>()->setEnabled(false);
    // The volume hears of it inside setEnabled(), before another step runs, although the body
    // itself goes on existing.
    EXPECT_EQ(take(), std::vector<std::string>{"Vol.Exited(Box)"});
    steps(3);
    EXPECT_TRUE(take().empty());
    obj("Box").getComponent<Collider>()->setEnabled(true);
    steps(1);
    // The box has no gravity and has stayed at the origin, so it is inside again as soon as its
    // collider is back.
    EXPECT_EQ(take(), std::vector<std::string>{"Vol.Entered(Box)"});
}

// The sphere sits on the box with its centre 0.5 above the object's. Both belong to one body: they
// must move together and must not push each other apart.
TEST_F(PhysicsSystemTest, SecondColliderOfABodyFollowsIt) {
    load(R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [10, 1, 10]}]},
        {"name": "Crate", "position": [0, 3, 0], "components": [{"type": "Collider"},
            {"type": "Collider", "shape": "sphere", "radius": 0.4, "center": [0, 0.5, 0]},
            {"type": "Rigidbody"}]},
        {"name": "Probe", "position": [0, 3, 5], "components": [{"type": "Collider", "shape": "sphere"}]}]})");
    steps(100);
    EXPECT_NEAR(obj("Crate").transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(obj("Crate").transform().position().x, 0.0f, 1e-3f);  // not pushed by its own part
    // The second collider came down with the object: a ray at its new height meets it.
    auto hit = Physics::Raycast({-5, 1.3f, 0}, {1, 0, 0}, 10);
    ASSERT_TRUE(hit);
    // At rest the box reaches up to y = 1.0 and the sphere to 0.5 + 0.5 + 0.4 = 1.4. The ray at
    // 1.3 passes over the box, so only the sphere can have stopped it.
    EXPECT_EQ(hit->object(), e().find("Crate"));
}

TEST_F(PhysicsSystemTest, RigidbodyOperationsReachTheWorld) {
    load(R"({"objects": [
        {"name": "Box", "components": [{"type": "Collider"}, {"type": "Rigidbody", "useGravity": false,
                                        "maxAngularVelocity": 3}]}]})");
    Ref<Rigidbody> rb = obj("Box").getComponent<Rigidbody>();
    rb->setVelocity({1, 0, 0});
    rb->setAngularVelocity({0, 10, 0});
    steps(1);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
    // The 10 rad/s asked for are cut to the body's maxAngularVelocity of 3.
    EXPECT_NEAR(rb->angularVelocity().length(), 3, 1e-4f);
    EXPECT_GT(obj("Box").transform().position().x, 0.01f);
    obj("Box").transform().setRotation(Quat::angleAxis(90, Vec3::up()));  // teleport by transform
    // Lets the world take over the rotation set on the transform before a force is given in the
    // body's own axes. The remaining spin turns the box by about 3 x 0.02 = 0.06 rad meanwhile,
    // which costs the push along x less than 0.2 percent.
    steps(1);
    rb->setAngularVelocity({});
    rb->addRelativeForce({0, 0, 50});  // own forward is world +x now
    // Read before the step that applies the force, since the speed of 1 set earlier is still in
    // it.
    float vx = rb->velocity().x;
    steps(1);
    EXPECT_NEAR(rb->velocity().x - vx, 1.0f, 0.01f);  // 50 N on 1 kg for 0.02 s
    rb->useGravity = true;                             // a plain field: taken at the next step
    steps(2);
    // Two steps of gravity give about -9.81 x 0.04 = -0.39 m/s, well past the bound.
    EXPECT_LT(rb->velocity().y, -0.1f);
}

// Three colliders stand in line along z: a trigger at 2, one on the IgnoreRays layer at 5 and a
// plain one at 10. What a query returns shows which of them it skipped.
TEST_F(PhysicsSystemTest, QueriesNameColliderComponents) {
    load(R"({"objects": [
        {"name": "Near", "position": [0, 0, 5], "layer": "IgnoreRays", "components": [{"type": "Collider"}]},
        {"name": "Far", "position": [0, 0, 10], "components": [{"type": "Collider"}]},
        {"name": "Vol", "position": [0, 0, 2], "components": [{"type": "Collider", "isTrigger": true}]}]})");
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), e().find("Far"));
    hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::all());
    ASSERT_TRUE(hit);
    // A mask of all layers brings back Near but not Vol, which is closer: triggers are left out
    // whatever the mask.
    EXPECT_EQ(hit->object(), e().find("Near"));
    auto sweep = Physics::SphereCast({0, 0, 0}, 0.3f, {0, 0, 1}, 100);
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep->object(), e().find("Far"));
    // The small sphere lies wholly inside Far, without touching its surface, and still counts as
    // overlapping.
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 10}, 0.1f).size(), 1u);
    // A collider switched off is not met.
    obj("Far").getComponent<Collider>()->setEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsSystemTest, PointerPressTapsTheNearestColliderUnderIt) {
    load(R"({"objects": [
        {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Front", "position": [0, 0, 3], "components": [{"type": "Collider"}, {"type": "TapWatcher"}]},
        {"name": "Back", "position": [0, 0, 6], "components": [{"type": "Collider", "size": [9, 9, 1]}, {"type": "TapWatcher"}]},
        {"name": "Off", "position": [3, 0, 4], "components": [{"type": "Collider", "enabled": false}, {"type": "TapWatcher"}]}]})");
    const Screen& s = e().screen();
    Vec3 centre{s.width / 2.0f, s.height / 2.0f, 0};
    e().input().setPointer(centre, false);
    frames(1);
    // Entering needs no press: the collider under the pointer is looked up in each frame.
    EXPECT_EQ(take(), std::vector<std::string>{"Front.PointerEntered"});
    e().input().setPointer(centre, true);
    frames(1);
    EXPECT_EQ(take(), std::vector<std::string>{"Front.Tapped"});
    // Pressed and released hold for one frame, the one in which the state changed. The later
    // frames check that they have dropped back, even though the button state stays the same.
    EXPECT_TRUE(e().input().pointerPressed());
    frames(1);  // held, not pressed again
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(e().input().pointerPressed());
    e().input().setPointer(centre, false);
    frames(1);
    EXPECT_TRUE(e().input().pointerReleased());
    EXPECT_TRUE(take().empty());
    frames(1);
    EXPECT_FALSE(e().input().pointerReleased());
    // Move right: the ray passes beside Front and through where the disabled collider sits.
    Ray r = Camera::main()->screenPointToRay({s.width * 0.8f, s.height / 2.0f, 0});
    // With x above 0.3 the ray is more than 0.75 m to the side at Front's near face, z = 2.5,
    // where Front is 0.5 m wide to each side. It therefore misses Front, while Back, 4.5 m to each
    // side, is still met.
    ASSERT_GT(r.direction.x, 0.3f);
    e().input().setPointer({s.width * 0.8f, s.height / 2.0f, 0}, false);
    frames(1);
    // The old object's exit is told before the new object's enter.
    EXPECT_EQ(take(), (std::vector<std::string>{"Front.PointerExited", "Back.PointerEntered"}));
    e().input().setPointer({s.width * 0.8f, s.height / 2.0f, 0}, true);
    frames(1);
    EXPECT_EQ(take(), std::vector<std::string>{"Back.Tapped"});
}

// An untagged camera is present throughout and is never used as a substitute: with the tagged one
// off, main() is empty. Switching the component or its object back on makes it main again.
TEST_F(PhysicsSystemTest, MainCameraIsTheTaggedActiveOne) {
    load(R"({"objects": [
        {"name": "Other", "components": [{"type": "Camera"}]},
        {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 40}]}]})");
    ASSERT_TRUE(Camera::main());
    EXPECT_EQ(Camera::main()->fieldOfView, 40);
    SceneObject& main = obj("Main");
    main.getComponent<Camera>()->setEnabled(false);
    EXPECT_FALSE(Camera::main());
    main.getComponent<Camera>()->setEnabled(true);
    main.setActive(false);
    EXPECT_FALSE(Camera::main());
    main.setActive(true);
    EXPECT_TRUE(Camera::main());
    e().destroy(main);
    // A camera marked for destruction stops being main at once, before the end of the frame
    // removes it.
    EXPECT_FALSE(Camera::main());
    frames(1);
    EXPECT_FALSE(Camera::main());
}

TEST_F(PhysicsSystemTest, EachSceneGetsAFreshWorld) {
    load(kVolumeScene);
    steps(1);
    EXPECT_EQ(e().system<PhysicsSystem>()->world().colliderCount(), 2u);
    load(R"({"objects": [{"name": "Only", "components": [{"type": "Collider"}]}]})");
    // One collider and not three: the world of the previous scene went with it.
    EXPECT_EQ(e().system<PhysicsSystem>()->world().colliderCount(), 1u);
    auto hit = Physics::Raycast({0, 0, -5}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object(), e().find("Only"));
}

TEST_F(PhysicsSystemTest, LayerSetsInSceneData) {
    load(R"({"objects": [{"name": "H", "components": [{"type": "LayerHolder", "blockers": ["Water", 8]}]},
                         {"name": "Bits", "components": [{"type": "LayerHolder", "blockers": 6}]},
                         {"name": "Bad", "components": [{"type": "LayerHolder", "blockers": ["Nowhere"]}]}]})");
    // Inside a list, a name or a number stands for one layer: "Water" gives bit 4 and 8 gives bit
    // 8.
    EXPECT_EQ(obj("H").getComponent<LayerHolder>()->blockers.bits, (1u << 4) | (1u << 8));
    // A bare number is taken as the mask itself, so 6 means bits 1 and 2, not layer 6.
    EXPECT_EQ(obj("Bits").getComponent<LayerHolder>()->blockers.bits, 6u);
    // An unknown name adds no bit and is logged as an error, while the scene still loads.
    EXPECT_EQ(obj("Bad").getComponent<LayerHolder>()->blockers.bits, 0u);
    EXPECT_TRUE(logged(LogLevel::Error, "unknown layer")) << logText();
}

// Runs a toppling pile twice, each time in a newly started engine. Offsets, a rotated box and
// mixed shapes make many uneven contacts, so a difference in the order of solving would soon show
// in the result.
TEST_F(PhysicsSystemTest, SameSceneAndInputsGiveTheSameRun) {
    const char* pile = R"({"objects": [
        {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "Collider", "size": [20, 1, 20]}]},
        {"name": "A", "position": [0, 1, 0], "components": [{"type": "Collider"}, {"type": "Rigidbody"}]},
        {"name": "B", "position": [0.4, 2.2, 0.3], "rotation": [10, 20, 30], "components": [{"type": "Collider"}, {"type": "Rigidbody"}]},
        {"name": "C", "position": [-0.3, 3.4, 0.2], "components": [{"type": "Collider", "shape": "sphere"}, {"type": "Rigidbody"}]},
        {"name": "D", "position": [0.2, 4.6, -0.4], "components": [{"type": "Collider", "shape": "capsule", "radius": 0.3, "height": 1.2}, {"type": "Rigidbody"}]}]})";
    auto run = [&] {
        start();
        installPhysics(e());
        load(pile);
        std::vector<float> out;
        // 240 frames are 4 s, or about 200 physics steps. The torque comes after 60 frames, at the
        // same point in both runs, so that input is covered as well.
        for (int i = 0; i < 240; ++i) {
            if (i == 60) obj("A").getComponent<Rigidbody>()->addTorque({0, 30, 0});
            frames(1);
        }
        for (const char* n : {"A", "B", "C", "D"}) {
            Vec3 p = obj(n).transform().position();
            Quat q = obj(n).transform().rotation();
            out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return out;
    };
    std::vector<float> first = run();
    // Compares 28 floats, a position and a rotation for each of four bodies, without any
    // tolerance.
    EXPECT_EQ(first, run());
}

// A box with no height cannot be made into a shape. The scene loads all the same, the error names
// the object, and nothing is added to the world.
TEST_F(PhysicsSystemTest, UnbuildableShapeIsReported) {
    load(R"({"objects": [{"name": "Flat", "components": [{"type": "Collider", "size": [1, 0, 1]}]}]})");
    EXPECT_TRUE(logged(LogLevel::Error, "Flat")) << logText();
    EXPECT_EQ(e().system<PhysicsSystem>()->world().colliderCount(), 0u);
}

}  // namespace
