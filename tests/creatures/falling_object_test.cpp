// mn_FallingObject on a real Bullet world: props dropped on a floor bounce, spin, sound, and
// sometimes fall through.
#include "engine_fixture.h"

#include "CreatureScripts.h"
#include "mn_FallingObject.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <fmt/format.h>

#include <cmath>

using namespace gloam;

namespace {

// Tests drop the crate with scene(), then call countContacts(), then untilFirstContact(). The
// probe sits on the crate, so it can only be added once the scene is loaded, and without it
// contacts_ stays 0 and the wait runs to its limit. Sounds and collider switches are read from the
// trace.
class FallingObjects : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        registerPhysicsComponents(registry);
        registerCreatureScripts(registry);
        start();
        installPhysics(e());
        trace.attach(e());
    }
    /// A floor and a 0.5 m crate with its script, the crate's lowest face `drop` metres above the
    /// floor. `script` holds extra fields of the script, `body` of the Rigidbody.
    void scene(float drop, const std::string& script = "", const std::string& body = "") {
        // The floor's top face is at y = 0 (centre -0.5, height 1) and the crate is 0.25 m from
        // centre to face, so a drop of 2 puts its centre at 2.25. `script` and `body` are pasted
        // straight after an existing field, so a non-empty one must begin with a comma.
        load(fmt::format(R"({{"objects": [
            {{"name": "Floor", "position": [0, -0.5, 0], "components": [{{"type": "Collider", "size": [20, 1, 20]}}]}},
            {{"name": "Crate", "position": [0, {}, 0], "components": [
                {{"type": "Collider", "size": [0.5, 0.5, 0.5]}},
                {{"type": "Rigidbody", "mass": 2{}}},
                {{"type": "SoundEmitter", "playOnAwake": true, "dopplerLevel": 1}},
                {{"type": "mn_FallingObject"{}}}]}}]}})",
                         drop + 0.25f, body, script));
    }
    // Looked up anew on each call, so a test that loads several scenes doesn't hold on to an
    // earlier crate.
    SceneObject& crate() { return *e().findForTool("Crate"); }
    mn_FallingObject& script() { return *crate().getComponent<mn_FallingObject>(); }
    Rigidbody& body() { return *crate().getComponent<Rigidbody>(); }
    Collider& collider() { return *crate().getComponent<Collider>(); }
    /// Runs until the crate's first contact (at most `limit` seconds).
    void untilFirstContact(double limit = 3) {
        // The limit is counted in frames at 60 per second, not in game time: at half time scale, a
        // limit of 6 is 360 frames but only 3 s of falling.
        for (int i = 0; i < int(limit * 60) && contacts_ == 0; ++i) frames(1);
    }
    void countContacts() {
        // The floor has no script, so the crate's own contacts are counted through a probe.
        crate().addComponent<Probe>().counter = &contacts_;
    }
    // `counter` must be set before the first contact, since it is dereferenced unchecked.
    struct Probe : ScriptComponent {
        int* counter = nullptr;
        void ContactBegan(const Contact&) { ++*counter; }
    };
    std::vector<std::string> sounds() {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("sound")) out.push_back(ev.data["clip"]);
        return out;
    }
    int contacts_ = 0;
    gloam::testing::TraceRecorder trace;
};

TEST_F(FallingObjects, CreatedQuietsTheEmitterAndActivationPreparesTheBody) {
    // The scene starts with playOnAwake on, doppler 1, a spin limit of 7 and constraints 56, so
    // each value checked below differs from what was loaded.
    scene(1, "", R"(, "maxAngularVelocity": 7, "constraints": 56)");
    auto& audio = *crate().getComponent<SoundEmitter>();
    EXPECT_FALSE(audio.playOnAwake);
    EXPECT_EQ(audio.dopplerLevel, 0);
    EXPECT_TRUE(sounds().empty()) << "nothing plays on activation";
    EXPECT_EQ(body().maxAngularVelocity, 100);
    EXPECT_EQ(body().constraints, 0);
}

TEST_F(FallingObjects, AHardImpactSpinsTheCrateAndPlaysABounceSound) {
    // A 2 m fall ends at roughly 6 m/s, well into the hard range.
    scene(2, R"(, "m_BounceSounds": ["thud", "clack", "bang"])");
    countContacts();
    untilFirstContact();
    ASSERT_GT(contacts_, 0);
    auto played = sounds();
    // The wait stops at the first contact, so a later bounce can't add a second sound.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0] == "thud" || played[0] == "clack" || played[0] == "bang") << played[0];
    EXPECT_FLOAT_EQ(crate().getComponent<SoundEmitter>()->pitch, 1);
    // The spin shows only after the physics has stepped with the impact's torque.
    frames(1);
    EXPECT_GT(body().angularVelocity().length(), 1.0f) << "the impact set it spinning";
    EXPECT_TRUE(collider().enabled());
}

TEST_F(FallingObjects, AnEmptySoundListIsSilentButStillSpins) {
    scene(2);
    countContacts();
    untilFirstContact();
    frames(1);
    EXPECT_TRUE(sounds().empty());
    EXPECT_GT(body().angularVelocity().length(), 1.0f);
}

TEST_F(FallingObjects, BounceSoundsFollowSlowMotion) {
    scene(2, R"(, "m_BounceSounds": ["thud"])");
    e().clock().setTimeScale(0.5f);
    countContacts();
    untilFirstContact(6);
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_FLOAT_EQ(crate().getComponent<SoundEmitter>()->pitch, 0.5f);
}

TEST_F(FallingObjects, SoftContactsSwitchTheColliderOffByChance) {
    struct Case {
        float persistence;
        bool fallsThrough;
    };
    // From 5 cm the crate meets the floor at about 1 m/s: a soft contact.
    const Case cases[] = {{1, false}, {0, true}, {-1, true}};
    for (const Case& c : cases) {
        scene(0.05f, fmt::format(R"(, "m_Persistence": {}, "m_BounceSounds": ["thud"])", c.persistence));
        seconds(2);
        EXPECT_EQ(!collider().enabled(), c.fallsThrough) << c.persistence;
        // The floor's underside is at y = -1, so a centre below that has passed right through.
        EXPECT_EQ(crate().transform().position().y < -1, c.fallsThrough) << c.persistence;
        EXPECT_TRUE(sounds().empty()) << c.persistence;
        auto switched = trace.ofType("collider");
        EXPECT_EQ(switched.size(), c.fallsThrough ? 1u : 0u) << c.persistence;
        // Sounds and collider switches are counted per case, so the next one must start from an
        // empty trace.
        trace.events.clear();
    }
}

TEST_F(FallingObjects, TwoMetresPerSecondIsStillSoft) {
    struct Case {
        float speed;
        bool hard;
    };
    // 2.0 and 2.01 bracket the threshold: exactly 2 m/s must still count as soft.
    const Case cases[] = {{2.0f, false}, {2.01f, true}, {0, false}};
    // With persistence -1 a soft contact switches the collider off, so its state tells which
    // branch the contact took.
    for (const Case& c : cases) {
        // Far above the floor: only the contacts given by hand.
        scene(50, R"(, "m_Persistence": -1, "m_BounceSounds": ["thud"])", R"(, "useGravity": false)");
        frames(1);
        trace.events.clear();
        script().ContactBegan(Contact{{}, {0, -c.speed, 0}, {}});
        EXPECT_EQ(sounds().size(), c.hard ? 1u : 0u) << c.speed;
        EXPECT_EQ(collider().enabled(), c.hard) << c.speed;
    }
}

TEST_F(FallingObjects, ImpactTorqueIsBoundedAndSharesOneSign) {
    // A 2 kg, 0.5 m crate turns by torque x dt / I per step, I = m (a² + a²) / 12 about each axis.
    const float inertia = 2 * (0.25f + 0.25f) / 12;
    // The inertia is 2 x 0.5 / 12 = 0.083, so a torque of 54 about one axis adds at most 648 x
    // kFixedStep rad/s in one step.
    const float limit = 54 * kFixedStep / inertia;
    int negative = 0, positive = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // Seeding before each scene makes the random torques differ between rounds yet repeat from
        // run to run.
        e().setSeed(seed);
        scene(50, "", R"(, "useGravity": false, "angularDrag": 0)");
        frames(1);
        script().ContactBegan(Contact{{}, {0, -5, 0}, {}});
        frames(1);
        Vec3 w = body().angularVelocity();
        for (float x : {w.x, w.y, w.z}) EXPECT_LE(std::fabs(x), limit * 1.01f) << seed;
        // The small tolerance lets an axis with almost no spin agree with either sign.
        const bool allUp = w.x >= -1e-4f && w.y >= -1e-4f && w.z >= -1e-4f;
        const bool allDown = w.x <= 1e-4f && w.y <= 1e-4f && w.z <= 1e-4f;
        EXPECT_TRUE(allUp || allDown) << seed << ": " << w.x << " " << w.y << " " << w.z;
        EXPECT_GT(w.length(), 0) << seed;
        (allUp ? positive : negative)++;
    }
    // Both signs must turn up among the 40 seeds, or a fixed direction would pass the checks
    // above.
    EXPECT_GT(positive, 0);
    EXPECT_GT(negative, 0);
}

TEST_F(FallingObjects, ActivationGivesAFreshFallWithTheColliderOn) {
    scene(0.05f, R"(, "m_Persistence": -1)");
    seconds(1);
    ASSERT_FALSE(collider().enabled());
    ASSERT_LT(crate().transform().position().y, -1);
    crate().setActive(false);
    script().m_Persistence = 1;  // this time it stays on the floor
    crate().transform().setPosition({0, 2, 0});
    // Set again so that the 0 expected below can only come from the new activation.
    body().constraints = 56;
    crate().setActive(true);
    EXPECT_TRUE(collider().enabled());
    EXPECT_EQ(body().constraints, 0);
    frames(1);
    // One frame of gravity adds under 0.2 m/s, while the old fall had reached several metres per
    // second.
    EXPECT_LT(body().velocity().length(), 0.5f) << "the old fall's speed is gone";
    trace.events.clear();
    seconds(2);
    EXPECT_NEAR(crate().transform().position().y, 0.25f, 0.05f) << "it lands on the floor again";
}

}  // namespace
