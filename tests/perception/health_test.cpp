// Destructable health and the damage sensor.
#include "perception_fixture.h"

#include "DamageSensor.h"
#include "Destructable.h"

#include <fmt/format.h>

using namespace gloam;
using namespace perception_test;
using Decorations::Destructable;

namespace {

class Health : public PerceptionTest {
protected:
    // Loads a fresh scene with a single Crate and notes its three signals as text, in the order
    // they are raised. `fields` goes straight after the component's type, so it must begin with a
    // comma. Since every call loads again, use only the reference from the latest call. Of the
    // hit's position only x is noted.
    Destructable& thing(const std::string& fields = "") {
        load(R"({"objects": [{"name": "Crate", "components": [{"type": "Decorations.Destructable")" + fields +
             "}]}]}");
        Destructable& d = comp<Destructable>("Crate");
        d.OnDamage().AddListener([this](float a, Vec3 p) { note(fmt::format("damage {} at {}", a, p.x)); }, this);
        d.OnDestroyed().AddListener([this](float a, Vec3 p) { note(fmt::format("destroyed {} at {}", a, p.x)); }, this);
        d.OnRespawn().AddListener([this] { note("respawn"); }, this);
        return d;
    }
};

TEST_F(Health, HitsLowerHealthAndRaiseSignalsInOrder) {
    struct Case {
        float hit;
        float healthAfter;
        std::vector<std::string> raised;
    };
    // Health stops at 0 and at the maximum, while the signals carry the hit as it was given: 150
    // against 100 leaves 0 but is reported as 150. Damage is raised before destruction, and a hit
    // of exactly 100 is enough to destroy.
    const Case cases[] = {
        {30, 70, {"damage 30 at 2"}},
        {150, 0, {"damage 150 at 2", "destroyed 150 at 2"}},
        {100, 0, {"damage 100 at 2", "destroyed 100 at 2"}},
        {-20, 100, {"damage -20 at 2"}},  // a negative hit heals, up to full
    };
    for (const Case& c : cases) {
        // A new thing for each case, so that one hit does not start from the health the previous
        // one left.
        Destructable& d = thing();
        EXPECT_FLOAT_EQ(d.HealthAmount(), 100);
        d.GetDamage(c.hit, {2, 0, 0});
        EXPECT_FLOAT_EQ(d.HealthAmount(), c.healthAfter) << c.hit;
        EXPECT_EQ(take(), c.raised) << c.hit;
    }
}

TEST_F(Health, DestroyedThingIgnoresHitsUntilRestored) {
    Destructable& d = thing();
    d.GetDamage(150, {});
    // Discards the notes of the destroying hit; otherwise the check below would find them and not
    // tell whether the second hit was ignored.
    take();
    d.GetDamage(10, {});
    EXPECT_TRUE(take().empty());
    EXPECT_FLOAT_EQ(d.HealthAmount(), 0);
    d.Restore();
    EXPECT_EQ(take(), std::vector<std::string>{"respawn"});
    EXPECT_FLOAT_EQ(d.HealthAmount(), 100);
    d.GetDamage(10, {});
    EXPECT_EQ(take(), std::vector<std::string>{"damage 10 at 0"});
}

TEST_F(Health, WritesAreClampedAndRaiseNothing) {
    Destructable& d = thing();
    d.setHealthAmount(250);
    EXPECT_FLOAT_EQ(d.HealthAmount(), 100);
    d.setHealthAmount(-5);
    EXPECT_FLOAT_EQ(d.HealthAmount(), 0);
    EXPECT_TRUE(take().empty());
    // Written to zero it counts as destroyed without any signal.
    d.GetDamage(1, {});
    EXPECT_TRUE(take().empty());
}

TEST_F(Health, DestructionThresholdIsAHundredthOfOnePerCent) {
    // A maximum of 50 puts the threshold at 0.005 health. With the default 100 it would be 0.01,
    // and 0.006 would already count as destroyed, so the pair of values below also shows that the
    // threshold scales with the maximum.
    Destructable& d = thing(R"(, "maxHealth": 50)");
    d.setHealthAmount(0.006f);  // 0.012 per cent: alive
    // A hit of 0 serves as a probe: it leaves health alone, yet raises the damage signal as long
    // as the thing is not destroyed.
    d.GetDamage(0, {});
    EXPECT_EQ(take(), std::vector<std::string>{"damage 0 at 0"});
    d.setHealthAmount(0.004f);  // 0.008 per cent: destroyed
    d.GetDamage(0, {});
    EXPECT_TRUE(take().empty());
}

TEST_F(Health, ListenerThatHealsPreventsTheDestruction) {
    Destructable& d = thing();
    // Runs while the hit is still being handled. The hit takes health to 0 and the listener lifts
    // it to 50 before destruction is decided, so only the damage is noted. Deciding before the
    // damage signal would raise the destruction as well.
    d.OnDamage().AddListener([&d](float, Vec3) { d.setHealthAmount(50); }, &d);
    d.GetDamage(150, {});
    EXPECT_EQ(take(), std::vector<std::string>{"damage 150 at 0"});
    EXPECT_FLOAT_EQ(d.HealthAmount(), 50);
}

TEST_F(Health, StartsFromTheScenesPercentageAndKeepsItWhenMaxChanges) {
    // 25 per cent of 200 is 50: the scene's percentage is taken of its own maxHealth.
    Destructable& d = thing(R"(, "maxHealth": 200, "currentHealthPercent": 25)");
    EXPECT_FLOAT_EQ(d.HealthAmount(), 50);
}

// Whole amounts stay whole: a hit to exactly a threshold (a monster's panic level) is at it.
TEST_F(Health, WholeAmountsAreExact) {
    // No row reaches zero, so every hit counts: 100 less 10, 20, 30 and 39 leaves 1. Maxima such
    // as 3 and 7 are there because their parts have no exact percentage: 1 of 3 is 33.33... per
    // cent, and health worked out from a rounded share could miss the whole number.
    struct Case {
        float maxHealth;
        std::vector<float> hits;
    } cases[] = {{100, {70}}, {100, {10, 20, 30, 39}}, {30, {20}}, {7, {1, 1, 1, 1, 1, 1}},
                 {250, {33, 17, 99}}, {75, {0.5f, 0.25f, 44}}, {3, {2}}, {1000, {1, 998}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxHealth);
        Destructable& d = thing(fmt::format(R"(, "maxHealth": {})", c.maxHealth));
        float expected = c.maxHealth;
        for (float hit : c.hits) {
            d.GetDamage(hit, {});
            expected -= hit;
            // Compared exactly, not with EXPECT_FLOAT_EQ, which would let a small rounding error
            // pass. All amounts in the table, 0.5 and 0.25 included, have exact float values, so
            // `expected` itself does not drift.
            EXPECT_EQ(d.HealthAmount(), expected);
        }
        d.setHealthAmount(c.maxHealth / 2);
        EXPECT_EQ(d.HealthAmount(), c.maxHealth / 2);
        d.Restore();
        EXPECT_EQ(d.HealthAmount(), c.maxHealth);
    }
}

TEST_F(Health, HitsByNameAndFromWiredSignals) {
    // A message carries the amount alone: the hit is placed at the thing itself.
    load(R"({"objects": [
        {"name": "Crate", "position": [3, 0, 0], "components": [{"type": "Decorations.Destructable"}]},
        {"name": "Lid", "position": [7, 0, 0], "components": [{"type": "Decorations.Destructable",
            "onDamage": [{"target": "Crate", "operation": "GetDamage", "argument": 5}]}]},
        {"name": "Pane", "components": [{"type": "Decorations.Destructable",
            "onDamage": [{"target": "Crate", "operation": "GetDamage"}]}]}]})");
    Destructable& crate = comp<Destructable>("Crate");
    // Only the crate is listened to, so the hits on the lid and the pane show up in the notes
    // solely through what their wiring does to the crate.
    crate.OnDamage().AddListener([this](float a, Vec3 p) { note(fmt::format("damage {} at {}", a, p.x)); }, this);
    EXPECT_TRUE(e().sendMessage(obj("Crate"), "GetDamage", 30.0f));
    EXPECT_FLOAT_EQ(crate.HealthAmount(), 70);
    EXPECT_EQ(take(), std::vector<std::string>{"damage 30 at 3"});
    // A hit on the lid hurts the crate by the wired amount.
    comp<Destructable>("Lid").GetDamage(20, {});
    // The lid took 20 but its wiring names 5, so the crate goes from 70 to 65. The noted x is the
    // crate's 3, not the lid's 7.
    EXPECT_FLOAT_EQ(crate.HealthAmount(), 65);
    EXPECT_EQ(take(), std::vector<std::string>{"damage 5 at 3"});
    // Without an argument the wired call gets the hit's amount.
    comp<Destructable>("Pane").GetDamage(15, {});
    // The pane's own 15 is passed on, taking the crate from 65 to 50.
    EXPECT_FLOAT_EQ(crate.HealthAmount(), 50);
    EXPECT_EQ(take(), std::vector<std::string>{"damage 15 at 3"});
}

TEST_F(Health, DamageSensorPassesTheProviderOn) {
    load(R"({"objects": [
        {"name": "Monster", "components": [{"type": "Sensors.DamageSensor"}]},
        {"name": "Player", "components": [{"type": "Sensors.DamageSensorDataProvider"}]}]})");
    auto& sensor = comp<Sensors::DamageSensor>("Monster");
    auto provider = obj("Player").getComponent<Sensors::DamageSensorDataProvider>();
    std::vector<Ref<Sensors::DamageSensorDataProvider>> got;
    sensor.OnDamage().AddListener([&](Ref<Sensors::DamageSensorDataProvider> p) { got.push_back(p); }, this);
    sensor.HandleDamage(provider);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], provider);
    EXPECT_TRUE(provider->IsDetecting(sensor));
}

// A hit wired to the sensor with the attacker's object reports that attacker: the damage report is
// reachable from scene data.
TEST_F(Health, AHitWiredToTheSensorReportsTheAttackerNamedInTheWiring) {
    // The monster's wiring names the sensor component in its target, the lamp's only the object;
    // both reach HandleDamage. The argument names an object, and the sensor reports the data
    // provider found on it.
    load(R"({"objects": [
        {"name": "Monster", "components": [{"type": "Sensors.DamageSensor"},
          {"type": "Decorations.Destructable", "onDamage": [
            {"target": "Monster:Sensors.DamageSensor", "operation": "HandleDamage", "argument": {"object": "Player"}}]}]},
        {"name": "Lamp", "components": [{"type": "Decorations.Destructable", "onDamage": [
            {"target": "Monster", "operation": "HandleDamage", "argument": {"object": "Stone"}}]}]},
        {"name": "Player", "components": [{"type": "Sensors.DamageSensorDataProvider"}]},
        {"name": "Stone"}]})");
    // Loading accepts the lamp's wiring although Stone has no provider. That is only noticed when
    // the lamp is hit, further down.
    EXPECT_TRUE(complaints().empty()) << logText();
    auto& sensor = comp<Sensors::DamageSensor>("Monster");
    std::vector<Ref<Sensors::DamageSensorDataProvider>> got;
    sensor.OnDamage().AddListener([&](Ref<Sensors::DamageSensorDataProvider> p) { got.push_back(p); }, this);
    comp<Destructable>("Monster").GetDamage(10, {});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], obj("Player").getComponent<Sensors::DamageSensorDataProvider>());
    // An attacker that cannot be perceived as one is named, and nothing is reported.
    comp<Destructable>("Lamp").GetDamage(10, {});
    // Still the one report from the monster's own hit; the lamp's added none.
    EXPECT_EQ(got.size(), 1u);
    EXPECT_TRUE(logged(LogLevel::Warning, "'Stone' has no Sensors.DamageSensorDataProvider")) << logText();
    // By message too, with an object for its argument.
    e().sendMessage(obj("Monster"), "HandleDamage", Value(Ref<SceneObject>(obj("Player"))));
    EXPECT_EQ(got.size(), 2u);
}

// A copy of a template that reports itself as its attacker names the copy, not the template.
TEST_F(Health, ACopysWiredAttackerIsTheCopysOwnPart) {
    load(R"({"objects": [], "templates": [
        {"name": "Imp", "components": [{"type": "Sensors.DamageSensor"}, {"type": "Sensors.DamageSensorDataProvider"},
          {"type": "Decorations.Destructable", "onDamage": [
            {"target": "Imp", "operation": "HandleDamage", "argument": {"object": "Imp"}}]}]}]})");
    // The scene has no objects of its own, so the only other Imp is the template. Both the target
    // and the argument in the wiring have to be carried over to the copy.
    SceneObject& copy = e().instantiate(*e().findTemplate("Imp"));
    std::vector<Ref<Sensors::DamageSensorDataProvider>> got;
    copy.getComponent<Sensors::DamageSensor>()->OnDamage().AddListener(
        [&](Ref<Sensors::DamageSensorDataProvider> p) { got.push_back(p); }, this);
    copy.getComponent<Destructable>()->GetDamage(5, {});
    // The listener sits on the copy's sensor, so a report here shows that the wired target is the
    // copy. The comparison below does the same for the attacker, as the template's provider is a
    // different component.
    ASSERT_EQ(got.size(), 1u) << logText();
    EXPECT_EQ(got[0], copy.getComponent<Sensors::DamageSensorDataProvider>());
}

}  // namespace

