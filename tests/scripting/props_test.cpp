// The prop helpers that act on their own: random picks, healing, wiggling and spinning props, and
// the message sent at level start.
#include "props_fixture.h"

#include "Destructable.h"
#include "rotationScript.h"

#include <gloam/sound.h>

#include <cmath>
#include <set>

using namespace gloam;
using namespace props_test;

namespace {

// --- RandomActivator --------------------------------------------------------------------------

class RandomPicks : public PropsTest {
protected:
    // Counts through obj(), which also finds switched-off objects and throws for a missing one, so
    // a destroyed object is not mistaken for an inactive one.
    int activeCount(std::initializer_list<const char*> names) {
        int n = 0;
        for (const char* name : names) n += obj(name).activeSelf() ? 1 : 0;
        return n;
    }
    // JSON for an object that starts switched off, ready to be joined with others in a scene list.
    static std::string hidden(const char* name) {
        return fmt::format(R"({{"name": "{}", "active": false}})", name);
    }
};

TEST_F(RandomPicks, ActivatorSwitchesOnAsManyAsAskedAndNoMore) {
    struct Case {
        int count;
        int expected;
    };
    // The number asked for is held between zero and the length of the list: 7 of three objects
    // gives 3, and -1 gives none.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 3}, {0, 0}, {-1, 0}};
    for (const Case& c : cases) {
        scene(fmt::format(R"({}, {}, {}, {{"name": "Picker", "components": [{{"type": "RandomActivator",
                 "objectsCountToBeActivated": {}, "objectsToActivate": ["A", "B", "C"]}}]}})",
                          hidden("A"), hidden("B"), hidden("C"), c.count));
        // Checked without running a frame, so the draw is already done when the scene has finished
        // loading.
        EXPECT_EQ(activeCount({"A", "B", "C"}), c.expected) << c.count;
    }
}

TEST_F(RandomPicks, ActivatorPicksAtRandomAndLeavesTheRestAsTheyAre) {
    std::set<std::string> picked;
    for (uint64_t seed = 1; seed <= 30; ++seed) {
        // The seed has to be set before the scene, because the activator draws while the scene
        // loads.
        e().setSeed(seed);
        // "Lit" is listed and already on: not picked, it stays on.
        scene(fmt::format(R"({}, {}, {{"name": "Lit"}}, {{"name": "Picker", "components": [{{"type": "RandomActivator",
                 "objectsToActivate": ["A", "B", "Lit"]}}]}})",
                          hidden("A"), hidden("B")));
        // No count is given, so one entry is drawn. If that is "Lit", neither A nor B comes on,
        // which is why zero is accepted as well as one.
        ASSERT_LE(activeCount({"A", "B"}), 1);
        EXPECT_TRUE(obj("Lit").activeSelf());
        for (const char* n : {"A", "B"})
            if (obj(n).activeSelf()) picked.insert(n);
    }
    // Thirty seeds are enough for both hidden objects to turn up; a draw that favoured a fixed
    // place in the list would leave one out.
    EXPECT_EQ(picked, (std::set<std::string>{"A", "B"}));
}

TEST_F(RandomPicks, MissingEntriesNeverCount) {
    // An unset entry and one the scene destroyed before the activator came into being.
    scene(fmt::format(R"({}, {}, {{"name": "Gone"}}, {{"name": "Picker", "active": false, "components": [{{"type": "RandomActivator",
             "objectsCountToBeActivated": 2, "objectsToActivate": [null, "Gone", "A", "B"]}}]}})",
                      hidden("A"), hidden("B")));
    // The picker is still switched off here, so it has not drawn yet. Switching it on after the
    // destruction makes it meet a list with a dead entry.
    e().destroy(obj("Gone"));
    frames(1);
    obj("Picker").setActive(true);
    // Two are asked for and just two of the four entries are usable, so both must come on whatever
    // the draw. If null or "Gone" used up a pick, the count would fall short.
    EXPECT_EQ(activeCount({"A", "B"}), 2);
    EXPECT_EQ(logText().find("error"), std::string::npos) << logText();
}

TEST_F(RandomPicks, AnActivatorSwitchedOnByAnotherDoesNotDisturbItsDraw) {
    // The outer activator picks both of its entries; the first one it switches on carries an
    // activator of its own, which draws from its own list meanwhile.
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        e().setSeed(seed);
        scene(fmt::format(R"({}, {}, {}, {{"name": "Inner", "active": false, "components": [{{"type": "RandomActivator",
                 "objectsToActivate": ["C", "D"]}}]}},
                 {{"name": "Outer", "components": [{{"type": "RandomActivator", "objectsCountToBeActivated": 2,
                 "objectsToActivate": ["Inner", "B"]}}]}})",
                          hidden("B"), hidden("C"), hidden("D")));
        // Outer was asked for two of two, so both of its entries must be on for every seed. Were
        // the list of candidates shared between activators, Inner's draw in the middle of Outer's
        // could spoil it.
        EXPECT_TRUE(obj("Inner").activeSelf()) << seed;
        EXPECT_TRUE(obj("B").activeSelf()) << seed;
        // Inner has no count of its own and therefore picks exactly one from its list.
        EXPECT_EQ(activeCount({"C", "D"}), 1) << seed;
    }
}

// --- RandomOBJ --------------------------------------------------------------------------------

TEST_F(RandomPicks, RandomObjKeepsOneVariantAndDestroysTheOthersAndItself) {
    std::set<std::string> kept;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        e().setSeed(seed);
        scene(fmt::format(R"({}, {}, {}, {{"name": "Chooser", "components": [{{"type": "RandomOBJ", "c1": "V1", "c2": "V2", "c3": "V3"}}]}})",
                          hidden("V1"), hidden("V2"), hidden("V3")));
        // The destruction of the unwanted variants and of the chooser takes effect by the end of
        // this frame.
        frames(1);
        EXPECT_FALSE(exists("Chooser"));
        std::vector<std::string> left;
        for (const char* n : {"V1", "V2", "V3"})
            if (exists(n)) left.push_back(n);
        // An ASSERT, not an EXPECT, because left[0] is read next and must exist.
        ASSERT_EQ(left.size(), 1u) << seed;
        // All three variants were placed switched off, so the chooser has to switch the kept one
        // on as well as destroy the others.
        EXPECT_TRUE(obj(left[0]).activeSelf());
        kept.insert(left[0]);
    }
    EXPECT_EQ(kept, (std::set<std::string>{"V1", "V2", "V3"}));
}

// --- Regenerator ------------------------------------------------------------------------------

class Healing : public PropsTest {
protected:
    // Loads a new scene with a crate of 50 maximum health that regrows by `amount` a second. The
    // returned reference belongs to that scene, so do not keep it past the next load.
    Decorations::Destructable& thing(float amount) {
        scene(fmt::format(R"({{"name": "Crate", "components": [{{"type": "Decorations.Destructable", "maxHealth": 50}},
                 {{"type": "Regenerator", "amount": {}}}]}})",
                          amount));
        return comp<Decorations::Destructable>("Crate");
    }
};

TEST_F(Healing, HealthRegrowsByAmountPerSecondUpToFull) {
    auto& d = thing(4);
    d.setHealthAmount(20);
    frames(1);
    // Measured after one frame, so that the comparison covers just the two seconds that follow.
    const float start = d.HealthAmount();
    seconds(2);
    // 4 a second for 2 s gives 8. The tolerance is one frame's healing, 4 / 60, plus a little for
    // rounding.
    EXPECT_NEAR(d.HealthAmount() - start, 8, 4.0f / 60 + 1e-3f);
    // From about 28 the remaining 22 need 5.5 s, so 10 s leaves time to overshoot if the healing
    // were not capped at 50.
    seconds(10);
    EXPECT_FLOAT_EQ(d.HealthAmount(), 50);
    e().clock().setTimeScale(0);
    d.setHealthAmount(10);
    seconds(1);
    EXPECT_FLOAT_EQ(d.HealthAmount(), 10) << "a paused game heals nothing";
}

TEST_F(Healing, ZeroHealthStaysDeadAndAnyHealthAboveRegrows) {
    auto& d = thing(1);
    // 80 points of damage against 50 health: the amount stops at exactly 0 and does not go
    // negative.
    d.GetDamage(80, {});
    ASSERT_EQ(d.HealthAmount(), 0);
    seconds(3);
    EXPECT_EQ(d.HealthAmount(), 0);
    // The smallest step above zero is enough to bring the healing back: 0.001 plus one second at 1
    // a second is 1.001. The tolerance of 0.02 is slightly more than one frame's share, 1 / 60.
    d.setHealthAmount(0.001f);
    seconds(1);
    EXPECT_NEAR(d.HealthAmount(), 1.001f, 0.02f);
}

TEST_F(Healing, WithoutADestructableItSaysSoOnceAndRests) {
    scene(R"({"name": "Crate", "components": [{"type": "Regenerator"}]})");
    // Two seconds of ticks, so a report made in every tick would give far more than the one error
    // counted below.
    seconds(2);
    EXPECT_TRUE(logged(LogLevel::Error, "Crate:Regenerator: no Decorations.Destructable on 'Crate' to heal")) << logText();
    int errors = 0;
    for (auto& l : e().log().lines()) errors += l.level == LogLevel::Error ? 1 : 0;
    EXPECT_EQ(errors, 1) << logText();
}

// --- rotationScript and Rotate ----------------------------------------------------------------

class MovingProps : public PropsTest {};

TEST_F(MovingProps, WiggleStartsAtPhaseZeroOnEachChosenAxis) {
    struct Case {
        const char* fields;
        Vec3 firstTick;  // offset from the rest position in the first tick
        Vec3 quarter;    // offset once the phase has reached a quarter turn
    };
    // A sine axis starts at 0 and reaches its full amount at the quarter turn; a cosine axis does
    // the opposite. In the third case Z therefore starts at 2 and falls to 0 while Y rises from 0
    // to 0.5.
    const Case cases[] = {
        {R"("wiggleX": true, "xCos": true, "amountX": 1)", {1, 0, 0}, {0, 0, 0}},
        {R"("wiggleX": true, "amountX": 1)", {0, 0, 0}, {1, 0, 0}},
        {R"("wiggleY": true, "amountY": 0.5, "wiggleZ": true, "zCos": true, "amountZ": 2)", {0, 0, 2}, {0, 0.5f, 0}},
        {R"("wiggleY": true, "amountY": 3)", {0, 0, 0}, {0, 3, 0}},
        {R"("amountX": 5, "xCos": true)", {0, 0, 0}, {0, 0, 0}},  // no axis chosen: it stays put
    };
    // Not the origin, so that a wiggle about zero instead of about the placed position would fail.
    const Vec3 rest{2, 1, -3};
    for (const Case& c : cases) {
        // A quarter turn (pi/2) is reached after 30 frames at pi/2 * 2 radians per second.
        scene(fmt::format(R"({{"name": "Lamp", "position": [2, 1, -3], "components": [{{"type": "rotationScript",
                 "animationSpeed": {}, {}}}]}})",
                          kPi, c.fields));
        frames(1);
        Vec3 d = obj("Lamp").transform().position() - rest;
        EXPECT_NEAR(d.x, c.firstTick.x, 1e-5f) << c.fields;
        EXPECT_NEAR(d.y, c.firstTick.y, 1e-5f) << c.fields;
        EXPECT_NEAR(d.z, c.firstTick.z, 1e-5f) << c.fields;
        // The first tick used phase 0, so these 30 frames add 30 * pi / 60 = pi / 2.
        frames(30);
        d = obj("Lamp").transform().position() - rest;
        EXPECT_NEAR(d.x, c.quarter.x, 1e-4f) << c.fields;
        EXPECT_NEAR(d.y, c.quarter.y, 1e-4f) << c.fields;
        EXPECT_NEAR(d.z, c.quarter.z, 1e-4f) << c.fields;
    }
}

TEST_F(MovingProps, WiggleLeavesTheOtherCoordinatesToWhoeverMovesThem) {
    scene(R"({"name": "Lamp", "components": [{"type": "rotationScript", "wiggleY": true, "amountY": 1, "animationSpeed": 3}]})");
    frames(5);
    Vec3 p = obj("Lamp").transform().position();
    // Plays the part of another script that moves the lamp in X and Z, and keeps the current Y so
    // that just the wiggle changes it.
    obj("Lamp").transform().setPosition({4, p.y, 7});
    frames(5);
    p = obj("Lamp").transform().position();
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.z, 7);
    // Ten frames have run, but the first was at phase 0, so the phase is 9 steps on: 3 * 9 / 60 =
    // 0.45, whose sine is about 0.435.
    EXPECT_NEAR(p.y, std::sin(3.0f * 9 / 60), 1e-4f);
}

TEST_F(MovingProps, RotateTurnsInItsOwnFrameAndHoldsWhenPaused) {
    scene(R"({"name": "Fan", "rotation": [0, 90, 0], "components": [{"type": "Rotate"}]})");
    // Let the first frame pass before measuring, so that the comparison covers exactly one
    // ordinary step.
    frames(1);
    Quat before = obj("Fan").transform().rotation();
    frames(1);
    const float dt = 1.0f / 60;
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the world's. The default speeds are 10, 20 and 30 degrees a second.
    Quat expected = before * Quat::euler(10 * dt, 20 * dt, 30 * dt);
    EXPECT_LT(angleBetween(obj("Fan").transform().rotation(), expected), 1e-3f);
    // A turn in the world frame would differ: the object's own axes are turned 90 degrees.
    EXPECT_GT(angleBetween(obj("Fan").transform().rotation(), Quat::euler(10 * dt, 20 * dt, 30 * dt) * before), 0.1f * dt);
    e().clock().setTimeScale(0);
    // Taken after the pause is set, so ten frames at time scale 0 must leave the rotation where it
    // is.
    before = obj("Fan").transform().rotation();
    frames(10);
    EXPECT_LT(angleBetween(obj("Fan").transform().rotation(), before), 1e-4f);
}

// --- TargetM ----------------------------------------------------------------------------------

class Messages : public PropsTest {};

TEST_F(Messages, TargetMCallsTheNamedOperationAtItsFirstFrameAndGoesAway) {
    struct Case {
        const char* message;
        bool plays;
    };
    // An empty message and an unknown one both count as nothing to do: the radio stays silent, the
    // starter still goes away, and the log stays empty.
    const Case cases[] = {{"Play", true}, {"", false}, {"NoSuchThing", false}};
    for (const Case& c : cases) {
        scene(fmt::format(R"({{"name": "Radio", "components": [{{"type": "SoundEmitter", "clip": "static", "loop": true}}]}},
                 {{"name": "Starter", "components": [{{"type": "TargetM", "Target": "Radio", "TargetMessage": "{}"}}]}})",
                          c.message));
        // Loading alone sends nothing; the message goes out in the first frame, and the starter is
        // gone after the second.
        EXPECT_FALSE(comp<SoundEmitter>("Radio").isPlaying());
        frames(1);
        EXPECT_EQ(comp<SoundEmitter>("Radio").isPlaying(), c.plays) << c.message;
        frames(1);
        EXPECT_FALSE(exists("Starter")) << c.message;
        EXPECT_EQ(logText(), "") << c.message;
    }
}

}  // namespace
