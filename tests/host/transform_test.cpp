// World placements kept between changes: whatever moved (the node, an ancestor, the parent
// itself), a node reads the values its locals and its ancestors' give, worked out afresh here
// level by level from the root.
#include "engine_fixture.h"

#include <gloam/engine.h>

#include <functional>
#include <string>
#include <vector>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// World position, rotation and scale of one node, as worked out by expected() below.
struct Placement {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// The placement by definition: the parent's point of the local position, the parent's rotation
// times the local one (normalised), the product of the scales.
Placement expected(const TransformNode& t) {
    // Reads nothing but locals and parents, never the node's kept world values, so a stale one
    // cannot leak into the expectation.
    const TransformNode* p = t.parent();
    if (!p) return {t.localPosition(), t.localRotation(), t.localScale()};
    const Placement w = expected(*p);
    // The local position is scaled, then turned, then moved. With a parent at (1, 0, 0), unturned
    // and scaled by 2, a local (0, 1, 1) lands at (1, 2, 2). The comparison is exact, so the order
    // of operations and the normalising at each level matter here.
    return {w.position + w.rotation * scale(w.scale, t.localPosition()), (w.rotation * t.localRotation()).normalized(),
            scale(w.scale, t.localScale())};
}

// Compares each world value the node reports with a fresh walk. Call it after any change; the text
// in when names the change in a failure.
void expectPlacement(const TransformNode& t, const std::string& when) {
    const Placement want = expected(t);
    const Vec3 p = t.position();
    const Quat q = t.rotation();
    const Vec3 s = t.lossyScale();
    // Bit for bit: what was kept is what a fresh walk gives.
    EXPECT_TRUE(p.x == want.position.x && p.y == want.position.y && p.z == want.position.z) << when << ": position";
    EXPECT_TRUE(q.x == want.rotation.x && q.y == want.rotation.y && q.z == want.rotation.z && q.w == want.rotation.w)
        << when << ": rotation";
    EXPECT_TRUE(s.x == want.scale.x && s.y == want.scale.y && s.z == want.scale.z) << when << ": scale";
    Vec3 pp;
    Quat pq;
    // pose() hands out position and rotation together and must agree with the separate reads
    // above.
    t.pose(pp, pq);
    EXPECT_TRUE(pp.x == p.x && pp.y == p.y && pp.z == p.z && pq.x == q.x && pq.w == q.w) << when << ": pose";
}

// Builds Root > Mid > Leaf with Other standing apart. Turns, an offset and a scale of 2 at
// different levels make an ancestor that is left out show up in the numbers.
class TransformCache : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        start();
        load(R"({"objects": []})");
        root = &e().createObject("Root");
        mid = &e().createObject("Mid", root);
        leaf = &e().createObject("Leaf", mid);
        other = &e().createObject("Other");
        root->transform().setLocalPosition({1, 2, 3});
        root->transform().setLocalRotation(Quat::euler({0, 30, 0}));
        mid->transform().setLocalPosition({0.5f, 0, -2});
        mid->transform().setLocalScale({2, 2, 2});
        leaf->transform().setLocalPosition({0, 1, 1});
        leaf->transform().setLocalRotation(Quat::euler({10, 0, 5}));
        other->transform().setLocalPosition({-4, 0, 7});
        other->transform().setLocalRotation(Quat::euler({0, -75, 0}));
    }

public:
    // Public because the case functions reach these through a TransformCache&; a test class
    // derived from the fixture may not use protected members through a reference to its base.
    SceneObject *root = nullptr, *mid = nullptr, *leaf = nullptr, *other = nullptr;
};

// The cases run one after another on the same tree without a reset, so their order matters: "the
// old parent moved after" relies on Mid having just been taken from under Root.
TEST_F(TransformCache, EveryChangeAboveOrAtANodeShowsInItsPlacement) {
    struct Case {
        const char* change;
        std::function<void(TransformCache&)> apply;
    };
    const std::vector<Case> cases = {
        {"the root moved", [](TransformCache& t) { t.root->transform().setPosition({9, -1, 4}); }},
        {"the root turned", [](TransformCache& t) { t.root->transform().rotate({0, 45, 0}); }},
        {"the middle scaled", [](TransformCache& t) { t.mid->transform().setLocalScale({1, 3, 0.5f}); }},
        {"the middle turned in world space", [](TransformCache& t) { t.mid->transform().setRotation(Quat::euler({0, 0, 90})); }},
        {"the leaf moved in world space", [](TransformCache& t) { t.leaf->transform().setPosition({3, 3, 3}); }},
        {"the leaf looked at a point", [](TransformCache& t) { t.leaf->transform().lookAt({0, 10, 0}); }},
        {"the middle re-parented keeping its place", [](TransformCache& t) { t.mid->setParent(t.other, true); }},
        {"the middle re-parented keeping its locals", [](TransformCache& t) { t.mid->setParent(t.root, false); }},
        {"the middle made a root", [](TransformCache& t) { t.mid->setParent(nullptr, false); }},
        {"the old parent moved after", [](TransformCache& t) { t.root->transform().translate({1, 0, 0}); }},
    };
    for (auto& c : cases) {
        // Read every node first, so each holds a kept placement when the change comes.
        for (SceneObject* o : {root, mid, leaf, other}) (void)o->transform().position();
        c.apply(*this);
        // The leaf is read first, before any read of its ancestors could have refreshed them, so
        // it has to notice a change above it by itself.
        for (SceneObject* o : {leaf, mid, root, other}) expectPlacement(o->transform(), std::string(c.change) + ", " + o->name());
    }
}

TEST_F(TransformCache, APlacementStampMovesWithTheNodeOrAnAncestorOnly) {
    // Returned in the order root, mid, leaf, other, which the indices below rely on.
    auto stamps = [&] {
        return std::vector<uint64_t>{root->transform().placementStamp(), mid->transform().placementStamp(),
                                     leaf->transform().placementStamp(), other->transform().placementStamp()};
    };
    const std::vector<uint64_t> first = stamps();
    EXPECT_EQ(stamps(), first) << "read again, nothing changed";
    mid->transform().setLocalPosition(mid->transform().localPosition());  // the same value is still a change
    const std::vector<uint64_t> second = stamps();
    EXPECT_EQ(second[0], first[0]) << "the parent of what changed";
    EXPECT_NE(second[1], first[1]);
    EXPECT_NE(second[2], first[2]) << "under what changed";
    EXPECT_EQ(second[3], first[3]) << "elsewhere";
    // The leaf keeps its world place, yet its stamp must move, because the ancestors it depends on
    // are now different ones.
    leaf->setParent(other, true);
    const std::vector<uint64_t> third = stamps();
    EXPECT_NE(third[2], second[2]) << "re-parented";
    // Gaining a child does not count as a change of the parent's own placement.
    EXPECT_EQ(third[3], second[3]) << "the new parent itself";
}

TEST_F(TransformCache, AChainDeeperThanTheWalksBufferReadsAsItsDefinition) {
    // Starts with root, so chain[i + 1] holds "L" + i and the finished chain has 151 nodes.
    std::vector<SceneObject*> chain{root};
    for (int i = 0; i < 150; ++i) {
        SceneObject& o = e().createObject("L" + std::to_string(i), chain.back());
        // Each level gets a small offset and a turn, with y running from 0 to 0.06 and starting
        // over every seven levels, so a skipped or repeated level changes the result.
        o.transform().setLocalPosition({0.1f, 0.01f * float(i % 7), 0});
        o.transform().setLocalRotation(Quat::euler({0, 3, 1}));
        chain.push_back(&o);
    }
    // None of the chain's world values has been read yet, so this one read has to work through all
    // 151 levels.
    expectPlacement(chain.back()->transform(), "read from the deep end first");
    // This outdates the 130 nodes below chain[20]. The next line refreshes part of the way down,
    // so the read of the far end then meets fresh placements above and outdated ones below.
    chain[20]->transform().setLocalPosition({0, 5, 0});
    expectPlacement(chain[100]->transform(), "the middle of the chain moved");
    expectPlacement(chain.back()->transform(), "the middle of the chain moved, the deep end");
    // The points a node maps to and from go through the same placement.
    const TransformNode& deep = chain.back()->transform();
    const Placement w = expected(deep);
    const Vec3 p = deep.transformPoint({1, 2, 3});
    // A point goes through the same scale, turn and move as a child's local position, and is again
    // compared exactly.
    const Vec3 want = w.position + w.rotation * scale(w.scale, {1, 2, 3});
    EXPECT_TRUE(p.x == want.x && p.y == want.y && p.z == want.z);
}

TEST_F(TransformCache, MixedChangesInAnyOrderReadAsTheDefinition) {
    // Moves alone keep rotations, scales and the offsets under them: a long run of moves, turns,
    // scalings and re-parentings on a small tree, read in between at random, checks every mix
    // of what is kept against a fresh walk.
    SceneObject* twin = &e().createObject("Twin", mid);
    // Twin is a sibling of Leaf and Deep lies below it, so the tree has both a branch and four
    // levels to start with.
    SceneObject* deep = &e().createObject("Deep", leaf);
    twin->transform().setLocalPosition({-1, 0.25f, 0.5f});
    deep->transform().setLocalPosition({0.3f, -0.2f, 0.1f});
    const std::vector<SceneObject*> nodes{root, mid, leaf, other, twin, deep};
    // A fixed seed makes every run take the same steps, so the step number in a failure message
    // can be reached again.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        // A linear congruential generator that relies on unsigned wrap-around at 32 bits. The low
        // bits of such a generator repeat soonest, so the lowest eight are dropped before the
        // remainder is taken. The result lies in 0 to n - 1, and n must not be 0.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Runs from -4 to 4 in steps of 0.004; a draw of 1500, for example, gives (1500 - 1000) / 250
    // = 2.
    auto value = [&] { return float(int(next(2001)) - 1000) / 250.0f; };
    for (int step = 0; step < 3000; ++step) {
        SceneObject* o = nodes[next(uint32_t(nodes.size()))];
        TransformNode& t = o->transform();
        // Of the ten kinds, 0 and 1 both move the node and 9 changes nothing, so that step only
        // reads.
        const uint32_t kind = next(10);
        std::string what;
        switch (kind) {
            case 0: case 1: t.setLocalPosition({value(), value(), value()}); what = "moved"; break;
            case 2: t.translate({value(), 0, value()}, Space::World); what = "translated"; break;
            case 3: t.setPosition({value(), value(), value()}); what = "placed"; break;
            case 4: t.rotate({value() * 20, value() * 20, 0}); what = "turned"; break;
            case 5: t.setRotation(Quat::euler({value() * 40, 0, value() * 40})); what = "turned in world space"; break;
            // x lies between 1 and 5 and no axis can be 0, so the scale never flattens what is
            // below it. The axes differ, to keep a uniform scale from hiding a mistake.
            case 6: t.setLocalScale({1 + std::abs(value()), 0.5f, 1.5f}); what = "scaled"; break;
            case 8: t.setPose({value(), value(), value()}, Quat::euler({0, value() * 40, value() * 10})); what = "posed"; break;
            case 7: {
                // Under another node that is not below it (or made a root).
                SceneObject* p = nodes[next(uint32_t(nodes.size()))];
                // Walks from the chosen node up to its root. Meeting o means that the choice is o
                // itself or lies below it, which would close a loop, so p becomes null and o is
                // made a root. The walk uses its own pointer and is not disturbed by clearing p.
                for (SceneObject* a = p; a; a = a->parent())
                    if (a == o) p = nullptr;
                // An even chance of keeping the world place or keeping the locals.
                o->setParent(p, next(2) == 0);
                what = "re-parented";
                break;
            }
            default: what = "left"; break;
        }
        // Between none and three reads per step, so outdated placements pile up over several
        // changes before something asks for them.
        for (int reads = int(next(4)); reads > 0; --reads) {
            SceneObject* r = nodes[next(uint32_t(nodes.size()))];
            expectPlacement(r->transform(), "step " + std::to_string(step) + ", " + o->name() + " " + what + ", " + r->name());
        }
        // A wrong placement would likely fail again in the steps that follow, so the run ends at
        // the first failing step and its message stays easy to find.
        if (::testing::Test::HasFailure()) break;
    }
}

// Does the same thing in two ways from the same starting locals and compares the results exactly.
// Nodes are not put back after setPose, so Mid is tested under a posed Root, and Leaf under both.
TEST_F(TransformCache, SettingAPoseIsSettingThePositionThenTheRotation) {
    const Vec3 at{2.5f, -1, 0.75f};
    const Quat turn = Quat::euler({20, -35, 5});
    for (SceneObject* o : {root, mid, leaf}) {
        TransformNode& t = o->transform();
        const Vec3 p0 = t.localPosition();
        const Quat q0 = t.localRotation();
        (void)leaf->transform().position();  // placements kept below, to be forgotten
        const uint32_t c0 = t.changeCount();
        t.setPosition(at);
        t.setRotation(turn);
        const Vec3 wantP = t.localPosition();
        const Quat wantQ = t.localRotation();
        const uint32_t wantChanges = t.changeCount() - c0;
        // Puts the locals back so that setPose starts where the two separate calls did.
        t.setLocalPosition(p0);
        t.setLocalRotation(q0);
        (void)leaf->transform().position();
        const uint32_t c1 = t.changeCount();
        t.setPose(at, turn);
        const Vec3 p = t.localPosition();
        const Quat q = t.localRotation();
        EXPECT_TRUE(p.x == wantP.x && p.y == wantP.y && p.z == wantP.z) << o->name();
        EXPECT_TRUE(q.x == wantQ.x && q.y == wantQ.y && q.z == wantQ.z && q.w == wantQ.w) << o->name();
        // setPose has to count as many changes as the two calls together, so code that watches the
        // counter sees no difference.
        EXPECT_EQ(t.changeCount() - c1, wantChanges) << o->name();
        // Reads the nodes above and below as well, which catches a placement under the posed node
        // that was not forgotten.
        for (SceneObject* r : {root, mid, leaf}) expectPlacement(r->transform(), o->name() + " posed, " + r->name());
    }
}

}  // namespace
