// The short rays' tree of boxes against a plain walk over every item: a query must hand out each
// item on the asked layers whose box touches the query's, once, and nothing else, after a build
// of either kind and after refits.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "box_tree.h"
#include "gloam/random.h"

namespace gloam {
namespace {

struct Thing {
    float lo[3], hi[3];
    uint32_t layers;
};

bool touches(const Thing& t, const float lo[3], const float hi[3]) {
    for (int a = 0; a < 3; ++a)
        if (t.lo[a] > hi[a] || t.hi[a] < lo[a]) return false;
    return true;
}

// Random boxes in a 20 m cube, from slivers to slabs several metres long, on a few layers; every
// third one shares a face with the one before, as walls and floors meet.
std::vector<Thing> scatter(RandomSource& random, int n) {
    std::vector<Thing> things(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Thing& t = things[std::size_t(i)];
        for (int a = 0; a < 3; ++a) {
            t.lo[a] = random.range(-10.0f, 10.0f);
            t.hi[a] = t.lo[a] + (random.range(0, 4) == 0 ? random.range(2.0f, 8.0f) : random.range(0.0f, 0.5f));
        }
        if (i % 3 == 2) {
            const Thing& before = things[std::size_t(i - 1)];
            const float width = t.hi[0] - t.lo[0];
            t.lo[0] = before.hi[0];
            t.hi[0] = t.lo[0] + width;
        }
        t.layers = 1u << random.range(0, 5);
    }
    return things;
}

void build(BoxTree& tree, const std::vector<Thing>& things, BoxTree::Split split) {
    std::vector<BoxTree::Item> items;
    for (const Thing& t : things) {
        BoxTree::Item it;
        std::copy(t.lo, t.lo + 3, it.lo);
        std::copy(t.hi, t.hi + 3, it.hi);
        it.payload = &t;
        it.layers = t.layers;
        items.push_back(it);
    }
    tree.build(std::move(items), split);
}

// Queries of every size (a point, a probe's few centimetres, a room) on masks of one layer, two,
// all and none, each answered as the plain walk over `held` (the items the tree holds) answers.
void expectQueriesAsTheWalk(const BoxTree& tree, const std::vector<const Thing*>& held, RandomSource& random) {
    const uint32_t masks[] = {~0u, 1u << 0, 1u << 3, (1u << 1) | (1u << 4), 0u, 1u << 7};
    for (int q = 0; q < 300; ++q) {
        float lo[3], hi[3];
        const float size = q % 3 == 0 ? 0.0f : q % 3 == 1 ? 0.3f : 6.0f;
        for (int a = 0; a < 3; ++a) {
            lo[a] = random.range(-12.0f, 12.0f);
            hi[a] = lo[a] + random.range(0.0f, size);
        }
        // Every fifth query ends exactly on an item's face.
        if (q % 5 == 0 && !held.empty()) {
            const Thing& t = *held[std::size_t(random.range(0, int(held.size())))];
            hi[1] = t.lo[1];
            lo[1] = std::min(lo[1], hi[1]);
        }
        for (uint32_t mask : masks) {
            SCOPED_TRACE(testing::Message() << "query " << q << " mask " << mask);
            std::vector<const void*> met, expected;
            tree.query(lo, hi, mask, [&](const void* p) { met.push_back(p); });
            for (const Thing* t : held)
                if ((t->layers & mask) && touches(*t, lo, hi)) expected.push_back(t);
            std::sort(met.begin(), met.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(met, expected);  // each once: a duplicate would make two equal hits of one
        }
    }
}

std::vector<const Thing*> every(const std::vector<Thing>& things, int skipEvery = 0) {
    std::vector<const Thing*> out;
    for (std::size_t i = 0; i < things.size(); ++i)
        if (!skipEvery || i % std::size_t(skipEvery) != 1) out.push_back(&things[i]);
    return out;
}

TEST(BoxTree, QueriesMeetWhatAPlainWalkMeetsAfterBuildsRefitsAndRemovals) {
    for (BoxTree::Split split : {BoxTree::Split::Median, BoxTree::Split::SurfaceArea})
        for (int n : {0, 1, 3, 4, 5, 16, 17, 140, 600}) {
            SCOPED_TRACE(testing::Message() << n << " items, split " << int(split));
            RandomSource random(uint64_t(n) * 7 + 1);
            std::vector<Thing> things = scatter(random, n);
            BoxTree tree;
            build(tree, things, split);
            ASSERT_EQ(tree.size(), things.size());
            expectQueriesAsTheWalk(tree, every(things), random);
            if (HasFatalFailure()) return;
            // Every third item taken out (colliders that left; one asked twice, and one that was
            // never in the tree): the rest are met as before.
            for (std::size_t i = 1; i < things.size(); i += 3) {
                EXPECT_TRUE(tree.remove(&things[i]));
                EXPECT_FALSE(tree.remove(&things[i]));
            }
            const Thing stranger{};
            EXPECT_FALSE(tree.remove(&stranger));
            const std::vector<const Thing*> held = every(things, 3);
            EXPECT_EQ(tree.size(), held.size());
            expectQueriesAsTheWalk(tree, held, random);
            if (HasFatalFailure()) return;
            // The items wander off (some far, out of every node they were built in) and are
            // refitted in, twice; then the tree is built anew over fewer of them.
            for (int round = 0; round < 2; ++round) {
                for (Thing& t : things) {
                    const float far = random.range(0, 10) == 0 ? 15.0f : 1.0f;
                    for (int a = 0; a < 3; ++a) {
                        const float d = random.range(-far, far);
                        t.lo[a] += d;
                        t.hi[a] += d;
                    }
                }
                tree.refit([](const void* p, float lo[3], float hi[3]) {
                    const Thing& t = *static_cast<const Thing*>(p);
                    std::copy(t.lo, t.lo + 3, lo);
                    std::copy(t.hi, t.hi + 3, hi);
                });
                expectQueriesAsTheWalk(tree, held, random);
                if (HasFatalFailure()) return;
            }
            things.resize(things.size() / 2);
            build(tree, things, split);
            expectQueriesAsTheWalk(tree, every(things), random);
            if (HasFatalFailure()) return;
        }
}

// Many items at one point (a heap of bodies): the surface-area build cannot tell them apart and
// halves them; every one is met once.
TEST(BoxTree, ItemsAtOnePointAreEachMetOnce) {
    std::vector<Thing> things(300, Thing{{1, 1, 1}, {2, 2, 2}, 1u});
    for (std::size_t i = 0; i < things.size(); i += 2) things[i].layers = 2u;
    for (BoxTree::Split split : {BoxTree::Split::Median, BoxTree::Split::SurfaceArea}) {
        BoxTree tree;
        build(tree, things, split);
        const float lo[3] = {1.5f, 1.5f, 1.5f}, hi[3] = {1.6f, 1.6f, 1.6f};
        std::vector<const void*> met;
        tree.query(lo, hi, ~0u, [&](const void* p) { met.push_back(p); });
        std::sort(met.begin(), met.end());
        EXPECT_EQ(met.size(), things.size());
        EXPECT_EQ(std::unique(met.begin(), met.end()), met.end());
        int onTwo = 0;
        tree.query(lo, hi, 2u, [&](const void*) { ++onTwo; });
        EXPECT_EQ(onTwo, 150);
    }
}

}  // namespace
}  // namespace gloam
