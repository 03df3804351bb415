#pragma once
// A flat tree of axis-aligned boxes for box queries: the world's short rays ask it which
// colliders' broadphase bounds their segment's bounds touch. Built in one go (no updates); the
// nodes lie in one array in depth-first order, so a query walks memory forwards. A node holds four
// slots (an item or a child node each), their boxes axis by axis, so that one pass of four lanes
// tests all four.

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>
#include <vector>

namespace gloam {

class BoxTree {
public:
    struct Item {
        float lo[3], hi[3];
        const void* payload;
        /// The layers the item is on (not 0): a query for none of them passes it by.
        uint32_t layers = ~0u;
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
    bool empty() const { return live_ == 0; }
    std::size_t size() const { return live_; }
    /// Takes the item of `payload` out (a collider that left the world), leaving the nodes' boxes
    /// as they are (still around every item left); false when no item has it.
    bool remove(const void* payload);

    /// Sets every item's box anew, bounds(payload, lo, hi) filling it in, and the nodes' boxes
    /// around them; the tree's shape and the items' layers stay (it fits the items worse as they
    /// wander off).
    template <class Bounds>
    void refit(Bounds&& bounds);

    /// Calls visit(payload) for every item on one of `layers` whose box touches lo..hi (faces
    /// included), in the tree's order; the order carries no meaning. Subtrees on none of the
    /// layers are skipped whole.
    template <class Visit>
    void query(const float lo[3], const float hi[3], uint32_t layers, Visit&& visit) const;
    template <class Visit>
    void query(const float lo[3], const float hi[3], Visit&& visit) const {
        query(lo, hi, ~0u, visit);
    }

private:
    static constexpr int kSlots = 4;
    // A slot's link: an item (its index with kItem set) or a child node (its index, always after
    // its parent's, so never 0, the root's). An empty slot links 0 and has an empty box (lo +inf,
    // hi -inf) on no layers: nothing meets it.
    static constexpr uint32_t kItem = 0x80000000u;
    struct alignas(64) Node {
        float lo[3][kSlots], hi[3][kSlots];  // the slots' boxes, axis by axis
        uint32_t layers[kSlots];             // of the slot's item, or of every item under it
        uint32_t link[kSlots];
    };
    // Past this depth a build halves at the median whatever its split, so that the tree stays
    // shallow enough for a query's fixed stack (a node takes one entry off and puts up to four on).
    static constexpr int kCarefulDepth = 40;
    static constexpr int kStack = 3 * (kCarefulDepth + 32) + 1;

    uint32_t buildNode(uint32_t begin, uint32_t end, int depth);
    // Divides building_[begin, end) (two items or more) in two by the build's split: the first
    // item of the second half, after reordering them.
    uint32_t divide(uint32_t begin, uint32_t end, int depth);
    // Where to divide building_[begin, end) whose centres (doubled) span clo..chi.
    uint32_t surfaceAreaSplit(uint32_t begin, uint32_t end, const float clo[3], const float chi[3]);
    uint32_t medianSplit(uint32_t begin, uint32_t end, const float clo[3], const float chi[3]);

    Split split_ = Split::Median;
    std::vector<Item> building_;
    std::vector<Node> nodes_;
    std::vector<const void*> payloads_;  // by item index; null for one taken out
    std::vector<uint32_t> slotOf_;       // by item index: its node's index times kSlots, plus its slot's
    std::size_t live_ = 0;
};

template <class Bounds>
void BoxTree::refit(Bounds&& bounds) {
    // Children come after their parent.
    for (std::size_t k = nodes_.size(); k-- > 0;) {
        Node& n = nodes_[k];
        for (int s = 0; s < kSlots; ++s) {
            if (n.link[s] == 0) continue;  // empty
            float lo[3], hi[3];
            if (n.link[s] & kItem) {
                bounds(payloads_[n.link[s] & ~kItem], lo, hi);
            } else {
                const Node& c = nodes_[n.link[s]];
                for (int a = 0; a < 3; ++a) {
                    lo[a] = c.lo[a][0], hi[a] = c.hi[a][0];
                    // A child's empty slots (lo above hi) change neither.
                    for (int t = 1; t < kSlots; ++t) lo[a] = std::min(lo[a], c.lo[a][t]), hi[a] = std::max(hi[a], c.hi[a][t]);
                }
            }
            for (int a = 0; a < 3; ++a) n.lo[a][s] = lo[a], n.hi[a][s] = hi[a];
        }
    }
}

template <class Visit>
void BoxTree::query(const float lo[3], const float hi[3], uint32_t layers, Visit&& visit) const {
    if (nodes_.empty()) return;
    const __m128 qlo0 = _mm_set1_ps(lo[0]), qlo1 = _mm_set1_ps(lo[1]), qlo2 = _mm_set1_ps(lo[2]);
    const __m128 qhi0 = _mm_set1_ps(hi[0]), qhi1 = _mm_set1_ps(hi[1]), qhi2 = _mm_set1_ps(hi[2]);
    const __m128i qlayers = _mm_set1_epi32(int(layers)), zero = _mm_setzero_si128();
    uint32_t stack[kStack];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& n = nodes_[stack[--depth]];
        __m128 in = _mm_and_ps(_mm_cmple_ps(_mm_load_ps(n.lo[0]), qhi0), _mm_cmpge_ps(_mm_load_ps(n.hi[0]), qlo0));
        in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(n.lo[1]), qhi1), _mm_cmpge_ps(_mm_load_ps(n.hi[1]), qlo1)));
        in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(_mm_load_ps(n.lo[2]), qhi2), _mm_cmpge_ps(_mm_load_ps(n.hi[2]), qlo2)));
        const __m128i off = _mm_cmpeq_epi32(_mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(n.layers)), qlayers), zero);
        for (unsigned bits = unsigned(_mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(off), in))); bits; bits &= bits - 1) {
            const uint32_t link = n.link[__builtin_ctz(bits)];
            if (link & kItem) visit(payloads_[link & ~kItem]);
            else stack[depth++] = link;
        }
    }
}

}  // namespace gloam
