#pragma once
// A flat tree of axis-aligned boxes for box queries: the world's short rays ask it which
// colliders' broadphase bounds their segment's bounds touch. Built in one go (no updates); the
// nodes lie in one array in depth-first order, so a query walks memory forwards.

#include <cstdint>
#include <vector>

namespace gloam {

class BoxTree {
public:
    struct Item {
        float lo[3], hi[3];
        const void* payload;
    };

    /// Builds the tree over `items` (taken over; their order is not kept).
    void build(std::vector<Item>&& items);
    void clear();
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }

    /// Calls visit(payload) for every item whose box touches lo..hi (faces included), in the
    /// tree's order; the order carries no meaning.
    template <class Visit>
    void query(const float lo[3], const float hi[3], Visit&& visit) const;

private:
    // A leaf holds `count` items from `first`; an inner node (count 0) has its first child right
    // after it and its second at `first`.
    struct Node {
        float lo[3], hi[3];
        uint32_t first, count;
    };
    static constexpr uint32_t kLeafItems = 4;
    static constexpr int kMaxDepth = 64;

    uint32_t buildRange(uint32_t begin, uint32_t end, int depth);
    static bool touches(const float alo[3], const float ahi[3], const float blo[3], const float bhi[3]) {
        return alo[0] <= bhi[0] && ahi[0] >= blo[0] && alo[1] <= bhi[1] && ahi[1] >= blo[1] && alo[2] <= bhi[2] &&
               ahi[2] >= blo[2];
    }

    std::vector<Node> nodes_;
    std::vector<Item> items_;
};

template <class Visit>
void BoxTree::query(const float lo[3], const float hi[3], Visit&& visit) const {
    if (nodes_.empty()) return;
    uint32_t stack[kMaxDepth + 1];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& n = nodes_[stack[--depth]];
        if (!touches(n.lo, n.hi, lo, hi)) continue;
        if (n.count == 0) {
            const uint32_t self = uint32_t(&n - nodes_.data());
            stack[depth++] = n.first;
            stack[depth++] = self + 1;
            continue;
        }
        for (uint32_t i = n.first; i < n.first + n.count; ++i)
            if (touches(items_[i].lo, items_[i].hi, lo, hi)) visit(items_[i].payload);
    }
}

}  // namespace gloam
