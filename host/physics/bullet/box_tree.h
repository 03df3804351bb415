#pragma once
// A flat tree of axis-aligned boxes for box queries: the world's short rays ask it which
// colliders' broadphase bounds their segment's bounds touch. Built in one go (no updates); the
// nodes lie in one array in depth-first order, so a query walks memory forwards.

#include <algorithm>
#include <cstdint>
#include <xmmintrin.h>
#include <vector>

namespace gloam {

class BoxTree {
public:
    struct Item {
        float lo[3], hi[3];
        const void* payload;
    };

    /// How a build divides the items: Median halves them (fast to build: for trees rebuilt every
    /// step), SurfaceArea weighs each division by how often a query would meet its two halves
    /// (a few times dearer to build, cheaper to ask: for trees that live long).
    enum class Split : uint8_t { Median, SurfaceArea };

    /// Builds the tree over `items` (taken over; their order is not kept).
    void build(std::vector<Item>&& items, Split split);
    /// Room for builds of up to `items` items (and a caller's list of as many, which build()
    /// trades with its own), so that they allocate nothing.
    void reserve(std::size_t items);
    void clear();
    bool empty() const { return payloads_.empty(); }
    std::size_t size() const { return payloads_.size(); }

    /// Sets every item's box anew, bounds(payload, lo, hi) filling it in, and the nodes' boxes
    /// around them; the tree's shape stays (it fits the items worse as they wander off).
    template <class Bounds>
    void refit(Bounds&& bounds);

    /// Calls visit(payload) for every item whose box touches lo..hi (faces included), in the
    /// tree's order; the order carries no meaning.
    template <class Visit>
    void query(const float lo[3], const float hi[3], Visit&& visit) const;

private:
    // A box as two SSE lanes of four; the fourth lane of each carries the node's links.
    struct alignas(16) Box {
        float lo[3];
        uint32_t first;  // a node: its leaf's first item, or an inner node's second child
        float hi[3];
        uint32_t count;  // a node: its leaf's items; 0 for an inner node, whose first child follows it
    };
    static constexpr uint32_t kLeafItems = 4;
    static constexpr int kMaxDepth = 64;

    uint32_t buildRange(uint32_t begin, uint32_t end, int depth);
    // Where to divide building_[begin, end) whose centres (doubled) span clo..chi: the first item
    // of the second half, after reordering them.
    uint32_t surfaceAreaSplit(uint32_t begin, uint32_t end, const float clo[3], const float chi[3]);
    uint32_t medianSplit(uint32_t begin, uint32_t end, const float clo[3], const float chi[3]);

    Split split_ = Split::Median;
    static bool touches(const Box& b, __m128 lo, __m128 hi) {
        const __m128 blo = _mm_load_ps(b.lo), bhi = _mm_load_ps(b.hi);
        return (_mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(blo, hi), _mm_cmpge_ps(bhi, lo))) & 7) == 7;
    }

    std::vector<Item> building_;
    std::vector<Box> nodes_;
    std::vector<Box> boxes_;  // the items' boxes, leaf by leaf
    std::vector<const void*> payloads_;
};

template <class Bounds>
void BoxTree::refit(Bounds&& bounds) {
    for (std::size_t i = 0; i < boxes_.size(); ++i) bounds(payloads_[i], boxes_[i].lo, boxes_[i].hi);
    auto cover = [](Box& n, const Box& first, const Box* more, const Box* end) {
        for (int a = 0; a < 3; ++a) n.lo[a] = first.lo[a], n.hi[a] = first.hi[a];
        for (; more < end; ++more)
            for (int a = 0; a < 3; ++a) n.lo[a] = std::min(n.lo[a], more->lo[a]), n.hi[a] = std::max(n.hi[a], more->hi[a]);
    };
    // Children come after their parent.
    for (std::size_t k = nodes_.size(); k-- > 0;) {
        Box& n = nodes_[k];
        if (n.count) {
            const Box* items = &boxes_[n.first];
            cover(n, items[0], items + 1, items + n.count);
        } else {
            const Box& second = nodes_[n.first];
            cover(n, nodes_[k + 1], &second, &second + 1);
        }
    }
}

template <class Visit>
void BoxTree::query(const float lo[3], const float hi[3], Visit&& visit) const {
    if (nodes_.empty()) return;
    const __m128 qlo = _mm_setr_ps(lo[0], lo[1], lo[2], 0), qhi = _mm_setr_ps(hi[0], hi[1], hi[2], 0);
    uint32_t stack[kMaxDepth + 1];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const uint32_t index = stack[--depth];
        const Box& n = nodes_[index];
        if (!touches(n, qlo, qhi)) continue;
        if (n.count == 0) {
            stack[depth++] = n.first;
            stack[depth++] = index + 1;
            continue;
        }
        for (uint32_t i = n.first; i < n.first + n.count; ++i)
            if (touches(boxes_[i], qlo, qhi)) visit(payloads_[i]);
    }
}

}  // namespace gloam
