// The state hash: what it takes in (poses, flags, fields, streams, the store) and what it leaves
// out (noise below its precision, a rotation's sign, templates).
#include "engine_fixture.h"

#include <gloam/engine.h>
#include <gloam/state_hash.h>

#include <functional>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Gives the hash two routes to its state: count and level through the described fields, hidden
// through hashState. A member on neither route would not affect the hash.
struct Counter : ScriptComponent {
    int count = 0;
    float level = 0;
    int hidden = 0;  // not a field: hashed only through hashState
    void hashState(StateHasher& h) const override { h.addInt(hidden); }
    static void describe(auto& c) {
        c.field("count", &Counter::count);
        c.field("level", &Counter::level);
    }
};

TEST(StateHasher, NumbersCountToTheirPrecisionAndRotationsWhateverTheirSign) {
    // Each call starts a fresh hasher, so two results differ only through what was added.
    auto hashOf = [](const std::function<void(StateHasher&)>& add) {
        StateHasher h;
        add(h);
        return h.value();
    };
    // A difference of 0.00001 is lost in the rounding, while 0.002 in the next check is kept.
    EXPECT_EQ(hashOf([](auto& h) { h.addNumber(1.0); }), hashOf([](auto& h) { h.addNumber(1.0 + 1e-5); }));
    EXPECT_NE(hashOf([](auto& h) { h.addNumber(1.0); }), hashOf([](auto& h) { h.addNumber(1.002); }));
    // A tiny negative number must round to the same zero as 0.0, with no trace of its sign.
    EXPECT_EQ(hashOf([](auto& h) { h.addNumber(0.0); }), hashOf([](auto& h) { h.addNumber(-1e-5); }));
    const Quat q = Quat::euler(10, 20, 30);
    // A quaternion and its negation describe the same rotation, so both must hash alike.
    EXPECT_EQ(hashOf([&](auto& h) { h.addRotation(q); }), hashOf([&](auto& h) { h.addRotation({-q.x, -q.y, -q.z, -q.w}); }));
    // Both sides spell "abc". The hash must take in where each text ends, or moving a letter
    // between neighbouring fields would go unnoticed.
    EXPECT_NE(hashOf([](auto& h) { h.addText("ab"), h.addText("c"); }), hashOf([](auto& h) { h.addText("a"), h.addText("bc"); }));
    // Values that no rounding can hold still hash, each apart.
    EXPECT_NE(hashOf([](auto& h) { h.addNumber(1e300); }), hashOf([](auto& h) { h.addNumber(2e300); }));
    // NaN must not collapse into zero, or a broken value would look like a resting one.
    EXPECT_NE(hashOf([](auto& h) { h.addNumber(std::nan("")); }), hashOf([](auto& h) { h.addNumber(0); }));
    // Padded with zeros to 16 digits, the full width of 64 bits.
    EXPECT_EQ(StateHasher::hex(0xabcull), "0000000000000abc");
}

class StateHash : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Counter>("Counter");
        start();
        load(kScene);
    }
    static constexpr const char* kScene = R"({"objects": [
        {"name": "A", "position": [1, 2, 3], "components": [{"type": "Counter", "count": 2}], "children": [{"name": "B"}]}],
      "templates": [{"name": "T", "components": [{"type": "Counter"}]}]})";
    // Looks the component up on each call, so after a load it gives the counter of the current
    // scene and not a reference kept from the last one.
    Counter& counter() { return *obj("A").getComponent<Counter>(); }
};

TEST_F(StateHash, EveryPartOfTheStateCounts) {
    struct Case {
        const char* what;
        // Captures by reference and looks its objects up when called, so it acts on the scene
        // loaded just before it.
        std::function<void()> change;
        bool counts;
    };
    // The two moves lie either side of the precision, at 0.01 and 0.00001. Random draws count
    // because they advance a stream and so change what later frames would do, though nothing
    // visible has moved.
    const Case cases[] = {
        {"a move of 1 cm", [&] { obj("A").transform().translate({0.01f, 0, 0}); }, true},
        {"a move below the precision", [&] { obj("A").transform().translate({0.00001f, 0, 0}); }, false},
        {"a turn", [&] { obj("A/B").transform().setLocalRotation(Quat::euler(0, 5, 0)); }, true},
        {"a child switched off", [&] { obj("A/B").setActive(false); }, true},
        {"a component disabled", [&] { counter().setEnabled(false); }, true},
        {"a field", [&] { counter().count = 3; }, true},
        {"a float field", [&] { counter().level = 0.5f; }, true},
        {"what hashState adds", [&] { counter().hidden = 1; }, true},
        {"a draw from a script's stream", [&] { counter().random().nextU32(); }, true},
        {"a draw from the engine's source", [&] { e().random().nextU32(); }, true},
        {"a stored setting", [&] { e().settings().setInt("seting", 2); }, true},
        {"a template's field", [&] { e().findTemplate("T")->getComponent<Counter>()->count = 9; }, false},
        {"a new object", [&] { e().createObject("C"); }, true},
    };
    for (auto& c : cases) {
        // Every case starts from the same scene, so a change made by one cannot hide or cause a
        // difference in another.
        load(kScene);
        // The store must start without the key: if it already held 2, setting it to 2 would change
        // nothing and the case would fail.
        e().settings().deleteKey("seting");
        const uint64_t before = stateHash(e());
        // Hashing twice catches a hash that alters what it reads, for instance by drawing from a
        // stream.
        EXPECT_EQ(stateHash(e()), before) << c.what << ": hashing changes nothing";
        c.change();
        EXPECT_EQ(stateHash(e()) != before, c.counts) << c.what;
    }
}

TEST_F(StateHash, TheSameRunHashesAlikeFrameByFrame) {
    // A script that wanders at random: two engines on one seed hash alike in every frame.
    auto hashes = [&](uint64_t seed) {
        // Starts the engine again on the given seed, so a run takes nothing over from the one
        // before.
        start(EngineConfig{.seed = seed});
        load(R"({"objects": [{"name": "A", "components": [{"type": "Counter"}]}]})");
        std::vector<uint64_t> out;
        for (int i = 0; i < 30; ++i) {
            // The step comes from the counter's own stream, so the seed decides the whole path.
            obj("A").transform().translate({counter().random().range(-1.0f, 1.0f), 0, 0});
            frames(1);
            // Hashing after every frame pins the first frame at which two runs part, where a
            // single hash at the end would hide it.
            out.push_back(stateHash(e()));
        }
        return out;
    };
    const auto first = hashes(5);
    EXPECT_EQ(hashes(5), first);
    // The lists are compared as a whole, so one differing frame is enough.
    EXPECT_NE(hashes(6), first);
}

}  // namespace
