// Each script's own random stream: what keys it (path, class, index; a copy's source and count)
// and what leaves it alone (draws elsewhere, other objects, another load of the scene).
#include "engine_fixture.h"

#include <gloam/engine.h>

#include <set>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

struct Dice : ScriptComponent {
    uint32_t roll() { return random().nextU32(); }
};
struct OtherDice : ScriptComponent {
    uint32_t roll() { return random().nextU32(); }
};

class RandomStreams : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Dice>("Dice");
        registry.add<OtherDice>("OtherDice");
        start();
    }
    Dice& dice(const std::string& name, size_t index = 0) {
        size_t i = 0;
        for (auto& c : obj(name).components())
            if (auto* d = dynamic_cast<Dice*>(c.get()); d && i++ == index) return *d;
        throw std::runtime_error("no such dice");
    }
    static constexpr const char* kScene = R"({"objects": [
        {"name": "A", "components": [{"type": "Dice"}, {"type": "Dice"}, {"type": "OtherDice"}],
         "children": [{"name": "B", "components": [{"type": "Dice"}]}]},
        {"name": "B", "components": [{"type": "Dice"}]}],
      "templates": [{"name": "T", "components": [{"type": "Dice"}], "children": [{"name": "Part", "components": [{"type": "Dice"}]}]}]})";
};

TEST_F(RandomStreams, EachScriptDrawsItsOwnNumbers) {
    load(kScene);
    const uint32_t first = dice("A").roll();
    const std::set<uint32_t> rolls{first, dice("A", 1).roll(), obj("A").getComponent<OtherDice>()->roll(),
                                   dice("A/B").roll(), dice("B").roll()};
    EXPECT_EQ(rolls.size(), 5u) << "two of one script, another class, another path: five streams";

    // Draws elsewhere move no other stream, and a new load of the scene starts the same streams.
    load(kScene);
    for (int i = 0; i < 100; ++i) dice("B").roll();
    EXPECT_EQ(dice("A").roll(), first);
    e().setSeed(2);
    load(kScene);
    EXPECT_NE(dice("A").roll(), first) << "another seed, other streams";
}

TEST_F(RandomStreams, CopiesTakeTheirStreamsFromTheirSourceAndItsCountOfCopies) {
    auto copiesRolls = [&](bool drawElsewhere) {
        load(kScene);
        if (drawElsewhere) dice("A").roll(), dice("B").roll();
        SceneObject& t = *e().findTemplate("T");
        std::vector<uint32_t> out;
        for (int i = 0; i < 3; ++i) {
            SceneObject& copy = e().instantiate(t);
            for (auto& c : copy.components()) out.push_back(static_cast<Dice&>(*c).roll());
            for (auto& c : copy.children()[0]->components()) out.push_back(static_cast<Dice&>(*c).roll());
        }
        // A copy of a copy draws anew too.
        out.push_back(static_cast<Dice&>(*e().instantiate(dice("A").object()).components()[0]).roll());
        return out;
    };
    const auto rolls = copiesRolls(false);
    EXPECT_EQ(std::set<uint32_t>(rolls.begin(), rolls.end()).size(), rolls.size()) << "every copy a stream of its own";
    EXPECT_EQ(copiesRolls(true), rolls) << "draws of other objects leave the copies' streams alone";
}

}  // namespace
