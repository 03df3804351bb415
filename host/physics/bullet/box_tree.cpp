#include "box_tree.h"

#include <algorithm>
#include <limits>

namespace gloam {

namespace {
constexpr float kEmptyLo = std::numeric_limits<float>::infinity();
}  // namespace

void BoxTree::clear() {
    nodes_.clear();
    payloads_.clear();
    slotOf_.clear();
    live_ = 0;
}

bool BoxTree::remove(const void* payload) {
    const auto it = std::find(payloads_.begin(), payloads_.end(), payload);
    if (!payload || it == payloads_.end()) return false;
    const std::size_t item = std::size_t(it - payloads_.begin());
    Node& n = nodes_[slotOf_[item] / kSlots];
    const uint32_t s = slotOf_[item] % kSlots;
    for (int a = 0; a < 3; ++a) n.lo[a][s] = kEmptyLo, n.hi[a][s] = -kEmptyLo;
    n.layers[s] = 0;
    n.link[s] = 0;
    *it = nullptr;
    --live_;
    return true;
}

void BoxTree::reserve(std::size_t items) {
    building_.reserve(items);
    nodes_.reserve(items / 2 + 1);
    payloads_.reserve(items);
    slotOf_.reserve(items);
}

void BoxTree::build(std::vector<Item>&& items, Split split) {
    split_ = split;
    // Keep our old storage: the moving colliders' tree is rebuilt about once a step.
    building_.swap(items);
    items.clear();
    clear();
    if (building_.empty()) return;
    // A node of four slots for about every three items (each node but the root fills a parent's
    // slot), and at most one for every item and a half.
    nodes_.reserve(building_.size() / 2 + 1);
    slotOf_.resize(building_.size());
    buildNode(0, uint32_t(building_.size()), 0);
    payloads_.reserve(building_.size());
    for (const Item& it : building_) payloads_.push_back(it.payload);
    live_ = payloads_.size();
}

namespace {

float halfArea(const float lo[3], const float hi[3]) {
    const float x = hi[0] - lo[0], y = hi[1] - lo[1], z = hi[2] - lo[2];
    return x * y + y * z + z * x;
}

struct Bin {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    uint32_t count = 0;
    void add(const float l[3], const float h[3]) {
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], l[a]), hi[a] = std::max(hi[a], h[a]);
    }
};

// The bin of a (doubled) centre at `offset` past the lowest, `scale` bins a metre; clamped, so
// that a huge or broken bound lands in an end bin.
int binOf(float offset, float scale, int bins) {
    const float f = offset * scale;
    return f >= float(bins - 1) ? bins - 1 : f > 0 ? int(f) : 0;
}

}  // namespace

// A node over building_[begin, end): its items in its slots when they are four or fewer; else the
// range divided in two, and the largest part divided again while there are slots left, each part
// of one item an item's slot and each larger one a child node's.
uint32_t BoxTree::buildNode(uint32_t begin, uint32_t end, int depth) {
    const uint32_t index = uint32_t(nodes_.size());
    nodes_.emplace_back();
    uint32_t parts[kSlots + 1] = {begin, end};
    int count = 1;
    if (end - begin <= kSlots) {
        count = int(end - begin);
        for (int s = 0; s <= count; ++s) parts[s] = begin + uint32_t(s);
    } else {
        while (count < kSlots) {
            int largest = 0;
            for (int s = 1; s < count; ++s)
                if (parts[s + 1] - parts[s] > parts[largest + 1] - parts[largest]) largest = s;
            const uint32_t mid = divide(parts[largest], parts[largest + 1], depth);
            for (int s = count; s > largest; --s) parts[s + 1] = parts[s];
            parts[largest + 1] = mid;
            ++count;
        }
    }
    Node n;
    for (int s = 0; s < kSlots; ++s) {
        for (int a = 0; a < 3; ++a) n.lo[a][s] = kEmptyLo, n.hi[a][s] = -kEmptyLo;
        n.layers[s] = 0;
        n.link[s] = 0;
    }
    for (int s = 0; s < count; ++s) {
        uint32_t layers = 0;
        for (uint32_t i = parts[s]; i < parts[s + 1]; ++i) {
            const Item& it = building_[i];
            for (int a = 0; a < 3; ++a) n.lo[a][s] = std::min(n.lo[a][s], it.lo[a]), n.hi[a][s] = std::max(n.hi[a][s], it.hi[a]);
            layers |= it.layers;
        }
        n.layers[s] = layers;
        if (parts[s + 1] - parts[s] == 1) {
            n.link[s] = parts[s] | kItem;
            slotOf_[parts[s]] = index * kSlots + uint32_t(s);
        } else {
            n.link[s] = buildNode(parts[s], parts[s + 1], depth + 1);
        }
    }
    nodes_[index] = n;
    return index;
}

uint32_t BoxTree::divide(uint32_t begin, uint32_t end, int depth) {
    float clo[3], chi[3];
    for (int a = 0; a < 3; ++a) clo[a] = chi[a] = building_[begin].lo[a] + building_[begin].hi[a];
    for (uint32_t i = begin + 1; i < end; ++i)
        for (int a = 0; a < 3; ++a) {
            const float c = building_[i].lo[a] + building_[i].hi[a];  // twice the centre
            clo[a] = std::min(clo[a], c);
            chi[a] = std::max(chi[a], c);
        }
    if (split_ == Split::SurfaceArea && depth < kCarefulDepth) return surfaceAreaSplit(begin, end, clo, chi);
    return medianSplit(begin, end, clo, chi);
}

// Halves at the median centre along the longest axis of the centres.
uint32_t BoxTree::medianSplit(uint32_t begin, uint32_t end, const float clo[3], const float chi[3]) {
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (chi[a] - clo[a] > chi[axis] - clo[axis]) axis = a;
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(building_.begin() + begin, building_.begin() + mid, building_.begin() + end,
                     [axis](const Item& x, const Item& y) { return x.lo[axis] + x.hi[axis] < y.lo[axis] + y.hi[axis]; });
    return mid;
}

// The least surface-area cost over a few bins of the centres on each axis (a node is met about in
// proportion to its surface): walls and floors many times a crate's size go where they cost
// least. Centres the bins cannot tell apart are halved at the median.
uint32_t BoxTree::surfaceAreaSplit(uint32_t begin, uint32_t end, const float clo[3], const float chi[3]) {
    constexpr int kBins = 16;
    int bestAxis = -1, bestSplit = 0;
    float bestCost = 1e38f;
    for (int a = 0; a < 3; ++a) {
        const float extent = chi[a] - clo[a];
        if (!(extent > 0)) continue;
        const float scale = kBins / extent;
        Bin bins[kBins];
        for (uint32_t i = begin; i < end; ++i) {
            const Item& it = building_[i];
            const int b = binOf(it.lo[a] + it.hi[a] - clo[a], scale, kBins);
            bins[b].add(it.lo, it.hi);
            ++bins[b].count;
        }
        // The cost of bins 0..k-1 on the left, then of k.. on the right added to it.
        float leftCost[kBins];
        Bin acc;
        uint32_t accCount = 0;
        for (int k = 1; k < kBins; ++k) {
            acc.add(bins[k - 1].lo, bins[k - 1].hi);
            accCount += bins[k - 1].count;
            leftCost[k] = accCount ? halfArea(acc.lo, acc.hi) * float(accCount) : 0;
        }
        acc = Bin{};
        accCount = 0;
        for (int k = kBins - 1; k >= 1; --k) {
            acc.add(bins[k].lo, bins[k].hi);
            accCount += bins[k].count;
            if (accCount == 0 || accCount == end - begin) continue;
            const float cost = leftCost[k] + halfArea(acc.lo, acc.hi) * float(accCount);
            if (cost < bestCost) bestCost = cost, bestAxis = a, bestSplit = k;
        }
    }
    if (bestAxis < 0) return medianSplit(begin, end, clo, chi);
    const int a = bestAxis;
    const float scale = kBins / (chi[a] - clo[a]), base = clo[a];
    auto it = std::partition(building_.begin() + begin, building_.begin() + end, [&](const Item& x) {
        return binOf(x.lo[a] + x.hi[a] - base, scale, kBins) < bestSplit;
    });
    return uint32_t(it - building_.begin());
}

}  // namespace gloam
