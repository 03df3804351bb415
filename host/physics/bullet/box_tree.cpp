#include "box_tree.h"

#include <algorithm>

namespace gloam {

void BoxTree::clear() {
    nodes_.clear();
    items_.clear();
}

void BoxTree::build(std::vector<Item>&& items) {
    // Keep our old storage: the moving colliders' tree is rebuilt about once a step.
    items_.swap(items);
    items.clear();
    nodes_.clear();
    if (items_.empty()) return;
    nodes_.reserve(2 * (items_.size() / kLeafItems + 1));
    buildRange(0, uint32_t(items_.size()), 0);
}

// Median splits along the longest axis of the items' centres: balanced, so a query's stack stays
// within the depth; colliders of a level are boxes of similar sizes, where this does about as
// well as a costed split.
uint32_t BoxTree::buildRange(uint32_t begin, uint32_t end, int depth) {
    const uint32_t index = uint32_t(nodes_.size());
    nodes_.push_back({});
    Node n{};
    float clo[3], chi[3];
    for (int a = 0; a < 3; ++a) {
        n.lo[a] = clo[a] = items_[begin].lo[a];
        n.hi[a] = chi[a] = items_[begin].hi[a];
    }
    for (uint32_t i = begin; i < end; ++i)
        for (int a = 0; a < 3; ++a) {
            const Item& it = items_[i];
            n.lo[a] = std::min(n.lo[a], it.lo[a]);
            n.hi[a] = std::max(n.hi[a], it.hi[a]);
            const float c = it.lo[a] + it.hi[a];  // twice the centre
            clo[a] = std::min(clo[a], c);
            chi[a] = std::max(chi[a], c);
        }
    if (end - begin <= kLeafItems || depth >= kMaxDepth - 1) {
        n.first = begin;
        n.count = end - begin;
        nodes_[index] = n;
        return index;
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                     [axis](const Item& x, const Item& y) { return x.lo[axis] + x.hi[axis] < y.lo[axis] + y.hi[axis]; });
    buildRange(begin, mid, depth + 1);  // right after this node
    n.first = buildRange(mid, end, depth + 1);
    n.count = 0;
    nodes_[index] = n;
    return index;
}

}  // namespace gloam
