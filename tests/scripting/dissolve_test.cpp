// The dissolve scripts: the shared set-up and step, what starts each one, where it stops, what it
// does at the end; on real physics volumes for the triggered ones.
#include "engine_fixture.h"

#include "DS.h"
#include "DSAvto.h"
#include "DissolveOnClick.h"
#include "DissolveOnCollision.h"
#include "ScriptingScripts.h"

#include <gloam/collider.h>
#include <gloam/engine.h>
#include <gloam/physics_system.h>
#include <gloam/renderer.h>
#include <gloam/sound.h>

#include <fmt/format.h>

#include <optional>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// Power lost in one second of dissolving, about 0.0783. From the starting 0.65 down to the stop
// value 0.2 is 0.45, so a default dissolve needs about 5.74 s. A script with dissolveSpeed 1 loses
// ten times as much, about 0.783 a second.
constexpr float kPowerPerSecond = 0.1f * 0.7833269f;  // at the default dissolve speed

class Dissolve : public EngineTest {
protected:
    // The component types go into the registry before start(); physics and the trace come after it
    // because both are attached to the engine that e() returns. A test that calls start() again
    // has to repeat those last two steps itself.
    void SetUp() override {
        registerPhysicsComponents(registry);
        registerScriptingScripts(registry);
        start();
        installPhysics(e());
        trace.attach(e());
    }
    // Throws with the name instead of handing back null, so a mistyped or already destroyed object
    // ends the test with a readable message. Use alive() first where the object may be gone.
    // Switched-off objects such as Hum are found too.
    SceneObject& obj(const char* name) {
        SceneObject* o = e().findForTool(name).get();
        if (!o) throw std::runtime_error(fmt::format("no object {}", name));
        return *o;
    }
    bool alive(const char* name) { return e().findForTool(name).get() != nullptr; }
    /// What the object's renderer shows (an empty material while the renderer has none).
    const Material& material(const char* name) {
        // Static because the function returns a reference, which has to outlive the call. The
        // object itself must have a Renderer; only a missing material is covered here.
        static const Material none;
        const Material* m = obj(name).getComponent<Renderer>()->sharedMaterial();
        return m ? *m : none;
    }
    float power(const char* name) { return material(name).getFloat("_DissolvePower"); }
    /// Game time of the first frame (up to `maxSeconds`) after which `until` holds; none if never.
    template <class F>
    std::optional<double> runUntil(F until, double maxSeconds) {
        // The limit is counted in frames at 60 a second, starting from the current frame, with 0.5
        // added so that the conversion rounds instead of cutting off. A maxSeconds of 16 allows
        // 960 frames.
        const int64_t last = e().clock().frameCount() + int64_t(maxSeconds * 60 + 0.5);
        while (e().clock().frameCount() < last) {
            frames(1);
            // The condition is tested after a frame has run, so at least one frame passes even if
            // it already holds. The returned value is absolute game time, not the time waited.
            if (until()) return e().clock().time();
        }
        return std::nullopt;
    }
    // One "object state" string for each dissolve event, in the order recorded, so that one
    // comparison checks names, order and the absence of extra events.
    std::vector<std::string> dissolveStates() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("dissolve")) out.push_back(ev.data["object"].get<std::string>() + " " + ev.data["state"].get<std::string>());
        return out;
    }
    TraceRecorder trace;
};

// A figure with its own renderer, a script and the objects its fields name.
std::string figureScene(const std::string& script, const std::string& fields = "") {
    // Doubled braces are literal JSON braces for fmt. The first placeholder is the script type and
    // the second sits straight after the emission colour, so non-empty `fields` must start with a
    // comma. Hum starts switched off, and Player and Crate stand 10 units away on either side,
    // clear of the figure's volume.
    return fmt::format(R"({{"objects": [
      {{"name": "Figure", "components": [
         {{"type": "Collider", "size": [1, 2, 1], "isTrigger": true}},
         {{"type": "Renderer", "material": {{"name": "GhostSkin", "shader": "Standard"}}}},
         {{"type": "{}", "dissolveShader": "Dissolve", "dissolvePattern": "cracks",
           "dissolveEmissionColor": [1, 0.3, 0, 1]{}}}]}},
      {{"name": "Twin", "components": [{{"type": "Renderer", "material": {{"name": "GhostSkin", "shader": "Standard"}}}}]}},
      {{"name": "Hum", "active": false, "components": [{{"type": "Collider"}}, {{"type": "SoundEmitter", "clip": "hum"}}]}},
      {{"name": "Door", "components": [{{"type": "Collider"}}]}},
      {{"name": "Speaker", "components": [{{"type": "SoundEmitter"}}]}},
      {{"name": "Speaker2", "components": [{{"type": "SoundEmitter"}}]}},
      {{"name": "Player", "tag": "Player", "position": [0, 0, 10], "components": [{{"type": "Collider", "size": [0.5, 1.8, 0.5]}}]}},
      {{"name": "Crate", "position": [0, 0, -10], "components": [{{"type": "Collider"}}]}}]}})",
                       script, fields);
}

TEST_F(Dissolve, TheSetUpPutsTheShaderOnTheFiguresOwnMaterialAndTheStepLowersThePower) {
    load(figureScene("DSAvto"));
    frames(1);  // FirstTick asks, the Tick of the same frame sets up and steps
    const Material& m = material("Figure");
    EXPECT_EQ(m.shader, "Dissolve");
    EXPECT_EQ(m.getColor("_DissolveEmissionColor"), (Rgba{1, 0.3f, 0, 1}));
    EXPECT_FLOAT_EQ(m.getFloat("_DissolveEmissionThickness"), -0.05f);
    EXPECT_EQ(m.getTexture("_DissolveTex"), "cracks");
    // The offset is random, so the test can check its range but not its value.
    Vec2 offset = m.getTextureOffset("_DissolveTex");
    EXPECT_GE(offset.x, 1);
    EXPECT_LE(offset.x, 10);
    EXPECT_GE(offset.y, 1);
    EXPECT_LE(offset.y, 10);
    // One step of 1/60 s takes about 0.0013 off 0.65. The 59 frames that follow complete one
    // second and bring the power to about 0.572.
    EXPECT_NEAR(m.getFloat("_DissolvePower"), 0.65f - kPowerPerSecond / 60, 1e-6);
    frames(59);
    EXPECT_NEAR(power("Figure"), 0.65f - kPowerPerSecond, 1e-5);
    // Twin is declared with the same material name as Figure, so a set-up that wrote to a shared
    // material would show up here.
    EXPECT_EQ(material("Twin").shader, "Standard") << "the other object's material is its own";
    EXPECT_FALSE(material("Twin").hasFloat("_DissolvePower"));
    EXPECT_EQ(dissolveStates(), (std::vector<std::string>{"Figure started"}));
    // Sixty frames of stepping leave a single shader event: the shader is put on once, at the
    // set-up, and not again with each step.
    ASSERT_EQ(trace.ofType("shader").size(), 1u);
}

// One run of a script with its expected end. An empty destroyedAt means the object must survive
// the whole wait; an empty stoppedAt means that no stop is checked.
struct TimedCase {
    const char* script;
    const char* fields;
    std::optional<double> destroyedAt;  // seconds of dissolving
    std::optional<double> stoppedAt;    // when the power passes the stop value
    bool humOn;                         // the `zvuk` object at the end
};

TEST_F(Dissolve, WhereEachTimedScriptStopsAndWhenItsObjectGoes) {
    // Two clocks compete: the lifetime of 5.1 s and the fall to 0.2. At the default speed the fall
    // takes 0.45 / 0.0783 = 5.74 s, so DSAvto is destroyed first. At speed 0.2 it takes 2.87 s, so
    // the stop comes first and cancels the destruction. DSAvto1 outlives 5.1 s, stops at 5.74 s
    // and leaves its `zvuk` object switched on.
    const TimedCase cases[] = {
        {"DSAvto", "", 5.1, std::nullopt, false},
        {"DSAvto", R"(, "dissolveSpeed": 0.2)", std::nullopt, 2.87, false},  // stops before its lifetime: stays
        {"DSAvto1", R"(, "zvuk": "Hum")", std::nullopt, 5.74, true},
        {"DSAvto", R"(, "LifeTime": 1)", 1.0, std::nullopt, false},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(fmt::format("{}{}", c.script, c.fields));
        // Every case gets a fresh engine, so game time starts from zero again and the times in the
        // table can be compared directly with the clock.
        start();
        installPhysics(e());
        trace = {};
        trace.attach(e());
        load(figureScene(c.script, c.fields));
        const double t0 = 0;  // the set-up runs in frame 1, whose step is the first
        bool stopped = false;
        double stopTime = 0;
        float stopPower = 1;
        // Waits for the figure to go and, on the way, notes the first frame in which it is no
        // longer dissolving. The wait of 16 s is well past both 5.1 s and 5.74 s, so a figure
        // still there at the end was not merely slow.
        auto gone = runUntil(
            [&] {
                // This has to come first: obj() throws once the figure has been destroyed.
                if (!alive("Figure")) return true;
                if (!stopped && !obj("Figure").getComponent<DissolveEffect>()->Dissolving()) {
                    stopped = true;
                    stopTime = e().clock().time();
                    stopPower = power("Figure");
                }
                return false;
            },
            16);
        if (c.destroyedAt) {
            ASSERT_TRUE(gone.has_value());
            // A tolerance of one and a half frames absorbs the rounding of the end time to a whole
            // frame.
            EXPECT_NEAR(*gone - t0, *c.destroyedAt, 1.5 / 60);
        } else {
            EXPECT_FALSE(gone.has_value()) << "the object stays";
        }
        if (c.stoppedAt) {
            ASSERT_TRUE(stopped);
            EXPECT_NEAR(stopTime, *c.stoppedAt, 1.5 / 60);
            EXPECT_LT(stopPower, 0.2f);
            // A single step takes 0.0013 at the default speed and 0.0026 at speed 0.2, so the
            // first value under 0.2 is still far above 0.19. A lower one would mean that the
            // script ran on after passing the stop value.
            EXPECT_GT(stopPower, 0.19f) << "it stops just below 0.2";
            // Read again after the full 16 s, so any later step would show as a difference.
            EXPECT_FLOAT_EQ(power("Figure"), stopPower) << "and holds there";
        }
        EXPECT_EQ(obj("Hum").activeSelf(), c.humOn);
    }
}

TEST_F(Dissolve, SSStartsInTheNextTickAndSSSWithdrawsOnlyARequestNotTakenUp) {
    load(figureScene("DS"));
    frames(1);
    SceneObject& figure = obj("Figure");
    // Both messages are sent between two frames, so no tick runs in between and the request is
    // still waiting when SSS arrives.
    EXPECT_TRUE(e().sendMessage(figure, "SS"));
    EXPECT_TRUE(e().sendMessage(figure, "SSS"));
    frames(30);
    EXPECT_FALSE(material("Figure").hasFloat("_DissolvePower")) << "withdrawn before the tick took it up";
    EXPECT_EQ(material("Figure").shader, "Standard");

    // This time the message goes through the input queue instead of being delivered at once, which
    // checks that the start is not put off to the following frame.
    e().input().send(figure, "SS");
    frames(1);  // delivered in the input phase, taken up by this frame's tick
    EXPECT_NEAR(power("Figure"), 0.65f - kPowerPerSecond / 60, 1e-6);
    e().sendMessage(figure, "SSS");
    frames(60);
    // One step from the frame of the start and 60 since then make 61, so the power is about 0.570.
    // Had SSS stopped the dissolve, it would still be near 0.649.
    EXPECT_NEAR(power("Figure"), 0.65f - 61 * kPowerPerSecond / 60, 1e-5) << "SSS after the start changes nothing";
    auto gone = runUntil([&] { return !alive("Figure"); }, 6);
    ASSERT_TRUE(gone.has_value());
}

TEST_F(Dissolve, DS1SwitchesOffItsSecondObjectsColliderOnRequestAndItsSoundAtTheEnd) {
    load(figureScene("DS1", R"(, "zvuk": "Hum", "zvuk1": "Door")"));
    // The scene has Hum switched off, so it is switched on here; otherwise its state at the end
    // would prove nothing.
    obj("Hum").setActive(true);
    frames(1);
    e().sendMessage(obj("Figure"), "SS");
    // No frame has run since SS was sent, so the collider must have been switched off inside the
    // message handler and not by a later tick.
    EXPECT_FALSE(obj("Door").getComponent<Collider>()->enabled()) << "at once, before the start is taken up";
    auto gone = runUntil([&] { return !alive("Figure"); }, 6);
    ASSERT_TRUE(gone.has_value());
    // One frame, 1/60 s, passed before the request, and the 5.1 s lifetime counts from the start.
    // That puts the end at about 5.117 s, with two frames of tolerance.
    EXPECT_NEAR(*gone, 1 / 60.0 + 5.1, 2.0 / 60);
    EXPECT_FALSE(obj("Hum").activeSelf());
}

// `destroyed` tells the two endings apart: the figure is removed, or it stays in the scene with
// its power held just below 0.2.
struct TriggerCase {
    const char* script;
    const char* fields;
    bool destroyed;
};

TEST_F(Dissolve, PlayerTriggeredScriptsFireOnlyForTheFirstPlayerContact) {
    // DSTrigger is the one with two emitters: Speaker2 plays a waiting sound until the player
    // comes, then Speaker plays the clip. The drone is given a length of 60 s so that it cannot
    // run out by itself during the test.
    const TriggerCase cases[] = {
        {"DVTriggerNOT", R"(, "source": "Speaker", "flashLightClip": "whisper")", false},
        {"DVTriggerProsto", R"(, "source": "Speaker", "flashLightClip": "whisper", "zvuk": "Hum")", true},
        {"DSTrigger", R"(, "source": "Speaker", "sourcee": "Speaker2", "flashLightClip": "whisper",
                         "flashLightClipp": {"name": "drone", "length": 60}, "zvuk": "Hum")", true},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.script);
        start();
        installPhysics(e());
        trace = {};
        trace.attach(e());
        load(figureScene(c.script, c.fields));
        frames(10);
        // The crate is held in the volume for ten frames, long enough for a contact to be noticed,
        // and is then taken out so that it cannot affect the player's visit.
        obj("Crate").transform().setPosition({0, 0, 0});  // not the player: nothing
        frames(10);
        EXPECT_FALSE(obj("Figure").getComponent<DissolveEffect>()->Dissolving());
        obj("Crate").transform().setPosition({0, 0, -10});

        obj("Player").transform().setPosition({0, 0, 0});
        auto started = runUntil([&] { return material("Figure").hasFloat("_DissolvePower"); }, 1);
        ASSERT_TRUE(started.has_value());
        // The player has to leave for a while before returning; standing still in the volume would
        // not make a second entry.
        obj("Player").transform().setPosition({0, 0, 10});
        frames(30);
        obj("Player").transform().setPosition({0, 0, 0});  // a second visit does nothing more
        frames(30);

        std::vector<std::string> clips;
        for (auto& s : trace.ofType("sound")) clips.push_back(s.data["object"].get<std::string>() + " " + s.data["clip"].get<std::string>());
        if (std::string(c.script) == "DSTrigger") {
            // The order matters: the drone was already playing before the player arrived, so its
            // event comes first. A second visit that fired again would add another whisper to the
            // list.
            EXPECT_EQ(clips, (std::vector<std::string>{"Speaker2 drone", "Speaker whisper"}));
            EXPECT_FALSE(obj("Speaker2").getComponent<SoundEmitter>()->isPlaying()) << "the waiting sound stopped";
        } else {
            EXPECT_EQ(clips, (std::vector<std::string>{"Speaker whisper"}));
        }
        EXPECT_EQ(dissolveStates(), (std::vector<std::string>{"Figure started"}));
        // Sixty frames have passed since the start, so this wait reaches about 8 s of dissolving.
        // That is beyond the 5.1 s lifetime as well as the 5.74 s a script that stays needs to
        // reach 0.2.
        auto gone = runUntil([&] { return !alive("Figure"); }, 7);
        EXPECT_EQ(gone.has_value(), c.destroyed);
        if (!c.destroyed) {
            EXPECT_LT(power("Figure"), 0.2f) << "it stays, stopped just below 0.2";
            EXPECT_GT(power("Figure"), 0.19f);
        }
    }
}

TEST_F(Dissolve, ClickScriptsStartOnAReleaseOverTheObjectAndEveryReleaseStartsAgain) {
    for (const char* script : {"DissolveOnClick", "DVTest"}) {
        SCOPED_TRACE(script);
        start();
        installPhysics(e());
        std::string scene = figureScene(script, R"(, "dissolveSpeed": 1, "zvuk": "Hum")");
        // The text to cut must match figureScene() exactly. If it is no longer found, replace()
        // throws std::out_of_range, so the test cannot go on with a trigger volume by mistake.
        scene.replace(scene.find(R"(, "isTrigger": true)"), std::string(R"(, "isTrigger": true)").size(), "");  // a solid figure
        // A camera 5 m behind the figure, looking at it: the screen's centre is over the figure.
        scene.insert(scene.find('[') + 1,
                     R"({"name": "Eye", "tag": "MainCamera", "position": [0, 0, -5], "components": [{"type": "Camera"}]},)");
        load(scene);
        obj("Door").transform().setPosition({0, 0, 20});  // out of the line of sight
        frames(1);
        // A plain pointer, good only while the figure lives. It is fetched anew for each script
        // because the scene is loaded again.
        auto* effect = obj("Figure").getComponent<DissolveEffect>().get();
        const Screen& screen = e().screen();
        const Vec3 over{screen.width / 2.0f, screen.height / 2.0f, 0};
        const Vec3 beside{screen.width * 0.95f, screen.height / 2.0f, 0};
        // Press and release get a frame each. Set within one frame, the button would already be up
        // when the engine next looked, and no release would be seen.
        auto release = [&](Vec3 at) {
            e().input().setPointer(at, true);
            frames(1);
            e().input().setPointer(at, false);
            frames(1);
        };
        release(beside);
        EXPECT_FALSE(effect->Dissolving()) << "the pointer is not over it";
        // Pressed over the figure and dragged off before it is let go: no start either.
        e().input().setPointer(over, true);
        frames(1);
        e().input().setPointer(beside, true);
        frames(1);
        e().input().setPointer(beside, false);
        frames(1);
        EXPECT_FALSE(effect->Dissolving()) << "let go beside it";
        release(over);
        ASSERT_TRUE(effect->Dissolving());
        const Vec2 firstOffset = material("Figure").getTextureOffset("_DissolveTex");
        // At speed 1 the fall from 0.65 to 0.2 takes about 0.57 s, so 2 s is ample.
        auto stopped = runUntil([&] { return !effect->Dissolving(); }, 2);
        ASSERT_TRUE(stopped.has_value());  // 0.45 / 0.78 s at speed 1
        const float held = power("Figure");
        EXPECT_LT(held, 0.2f);
        release(over);  // again: a fresh pattern offset, on from the power reached
        EXPECT_NE(material("Figure").getTextureOffset("_DissolveTex"), firstOffset);
        // The second start keeps the power instead of going back to 0.65. Its single step takes
        // about 0.013 off the value held.
        EXPECT_LT(power("Figure"), held);
        EXPECT_FALSE(effect->Dissolving()) << "already below the stop value: one step, then it stops again";
    }
}

TEST_F(Dissolve, OnSceneLoadSetsOnlyThePowerOfTheMaterialItHas) {
    // The material already has the Dissolve shader and a texture, and the script gets neither a
    // shader nor a pattern, so a set-up would leave visible changes.
    load(R"({"objects": [{"name": "Figure", "components": [
        {"type": "Renderer", "material": {"name": "Ash", "shader": "Dissolve", "textures": {"_DissolveTex": "ash"}}},
        {"type": "DissolveOnSceneLoad", "dissolveSpeed": 1}]}]})");
    auto stopped = runUntil([&] { return !obj("Figure").getComponent<DissolveEffect>()->Dissolving(); }, 3);
    ASSERT_TRUE(stopped.has_value());
    // This script runs further than the others: from 0.65 to -0.5 is 1.15, which at 0.783 a second
    // takes about 1.47 s.
    EXPECT_NEAR(*stopped, 1.15 / 0.7833269, 1.5 / 60) << "the power passes -0.5";
    const Material& m = material("Figure");
    EXPECT_LT(m.getFloat("_DissolvePower"), -0.5f);
    EXPECT_EQ(m.shader, "Dissolve");
    EXPECT_EQ(m.getTexture("_DissolveTex"), "ash");
    EXPECT_FALSE(m.hasFloat("_DissolveEmissionThickness")) << "no set-up";
    EXPECT_EQ(m.offsets.size(), 0u);
}

// Not an fmt string, so the JSON braces stay single; collisionScene() replaces the %s by hand. The
// renderers of Crate and Player have no material, which lets the tests tell an untouched object
// from one that has been set up.
const char* kCollisionScene = R"({"objects": [
  {"name": "Pool", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true},
     {"type": "Renderer"},
     {"type": "DissolveOnCollision", "dissolveShader": "Dissolve", "dissolvePattern": "ripples", "dissolveSpeed": 1%s}]},
  {"name": "Crate", "position": [0, 0, -10], "components": [{"type": "Collider"}, {"type": "Renderer"}]},
  {"name": "Player", "tag": "Player", "position": [0, 0, 10], "components": [{"type": "Collider"}, {"type": "Renderer"}]}]})";

// `fields` lands straight after the dissolveSpeed value, so it is either empty or starts with a
// comma.
std::string collisionScene(const char* fields) {
    std::string s = kCollisionScene;
    s.replace(s.find("%s"), 2, fields);
    return s;
}

TEST_F(Dissolve, OnCollisionDissolvesWhatEntersAndALaterContactTakesOver) {
    load(collisionScene(""));
    frames(5);
    obj("Crate").transform().setPosition({0, 0, 0});
    auto started = runUntil([&] { return material("Crate").hasFloat("_DissolvePower"); }, 1);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(material("Crate").shader, "Dissolve");
    EXPECT_EQ(material("Crate").getTexture("_DissolveTex"), "ripples");
    EXPECT_EQ(material("Crate").offsets.size(), 0u) << "no random offset for this one";
    // Lets the crate lose about 0.16 more, so that going on from its power is clearly different
    // from starting again at 0.65.
    frames(12);
    const float crateHeld = power("Crate");

    // The crate is still inside when the player enters; the takeover comes from the new contact,
    // not from the old target leaving.
    obj("Player").transform().setPosition({0, 0, 0.5f});
    auto moved = runUntil([&] { return material("Player").hasFloat("_DissolvePower"); }, 1);
    ASSERT_TRUE(moved.has_value());
    EXPECT_LT(power("Player"), crateHeld) << "the new target goes on from the power reached";
    const float crateLeft = power("Crate");
    frames(5);
    EXPECT_FLOAT_EQ(power("Crate"), crateLeft) << "the old target is left as it was";

    // The whole way from 0.65 to below -0.1 takes about 0.96 s at speed 1, and part of it is
    // already done. The pool destroys itself at the end.
    auto gone = runUntil([&] { return !alive("Pool"); }, 2);
    ASSERT_TRUE(gone.has_value());
    EXPECT_LT(power("Player"), -0.1f);
    // Only the target of the moment loses its collider at the end. The crate was given up on the
    // way, keeps its own, and gets no "stopped" event.
    EXPECT_FALSE(obj("Player").getComponent<Collider>()->enabled());
    EXPECT_TRUE(obj("Crate").getComponent<Collider>()->enabled());
    EXPECT_EQ(dissolveStates(), (std::vector<std::string>{"Crate started", "Player started", "Player stopped"}));
}

TEST_F(Dissolve, OnCollisionWithATagTakesOnlyThatTagAndThenStopsSensing) {
    load(collisionScene(R"(, "checkForTag": true, "objectTag": "Player")"));
    frames(5);
    obj("Crate").transform().setPosition({0, 0, 0});
    frames(10);
    // The crate's renderer began without a material, so a null one shows that no set-up ever
    // reached it.
    EXPECT_EQ(obj("Crate").getComponent<Renderer>()->sharedMaterial(), nullptr) << "the crate is left alone";
    obj("Player").transform().setPosition({0, 0, 0.5f});
    // The pool hides its own renderer when it accepts a target, which serves here as the sign that
    // the contact was taken.
    auto started = runUntil([&] { return !obj("Pool").getComponent<Renderer>()->enabled(); }, 1);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(obj("Player").tag(), "Untagged");
    EXPECT_FALSE(obj("Pool").getComponent<Collider>()->enabled());
    // The contact only registers the target; one more frame is allowed for the dissolve to show on
    // its material.
    frames(1);
    EXPECT_TRUE(material("Player").hasFloat("_DissolvePower"));
}

TEST_F(Dissolve, OnCollisionWaitsQuietlyWhenItsTargetIsDestroyed) {
    load(collisionScene(""));
    frames(5);
    obj("Crate").transform().setPosition({0, 0, 0});
    ASSERT_TRUE(runUntil([&] { return material("Crate").hasFloat("_DissolvePower"); }, 1).has_value());
    e().destroy(obj("Crate"));
    // Two seconds is twice the 0.96 s of a full dissolve. A pool that kept counting down without
    // its target would be gone by now.
    frames(120);
    EXPECT_TRUE(alive("Pool"));
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();
    obj("Player").transform().setPosition({0, 0, 0.5f});  // the next visitor is dissolved as usual
    EXPECT_TRUE(runUntil([&] { return !alive("Pool"); }, 2).has_value());
    EXPECT_LT(power("Player"), -0.1f);
}

TEST_F(Dissolve, OnCollisionWithATagNeedsNoRendererOfItsOwn) {
    std::string scene = collisionScene(R"(, "checkForTag": true, "objectTag": "Player")");
    // find() returns the first match, and that is the pool's renderer because the pool comes first
    // in the scene. Those of Crate and Player stay.
    scene.replace(scene.find(R"({"type": "Renderer"},)"), std::string(R"({"type": "Renderer"},)").size(), "");
    load(scene);
    frames(5);
    obj("Player").transform().setPosition({0, 0, 0.5f});
    auto started = runUntil([&] { return material("Player").hasFloat("_DissolvePower"); }, 1);
    ASSERT_TRUE(started.has_value()) << logText();
    EXPECT_FALSE(obj("Pool").getComponent<Collider>()->enabled());
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();
}

TEST_F(Dissolve, AFigureWithoutARendererIsNamedOnceAndNothingElseHappens) {
    load(R"({"objects": [{"name": "Figure", "components": [{"type": "DSAvto"}]}]})");
    frames(120);
    EXPECT_TRUE(logged(LogLevel::Warning, "Figure:DSAvto: 'Figure' has no Renderer; there is nothing to dissolve")) << logText();
    int warnings = 0;
    // Counts warnings of any text over two seconds of frames, so a message repeated every tick or
    // a second, different one would fail the test.
    for (auto& l : e().log().lines()) warnings += l.level == LogLevel::Warning;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(alive("Figure"));
}

}  // namespace
