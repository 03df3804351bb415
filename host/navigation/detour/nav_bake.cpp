// Baked meshes: a mesh's tile layers written out once, so that a level's load skips voxelising its
// geometry (nearly all of the build's cost). The tile cache makes the Detour tiles from the layers
// with the very calls a build makes, so a loaded mesh is the built one byte for byte.
//
// A bake file, in the byte order of the machine that wrote it (little-endian on every target; a
// file of the other order reads as another format and is refused):
//   8 bytes  "GLOAMNAV"
//   u32      format version (kFormat)
//   u32      layer count
//   u64      key: NavMesh::bakeKey of the geometry and settings it was built from
//   u64      checksum of the stored body (everything after this header)
//   u32      the body's size once inflated; u32 0
//   the body, deflated (zlib): per layer, in the order the build added them to the cache, u32 size
//   and the layer's bytes (Detour's tile-cache layer header, then heights, areas and connections).
// The layers are mostly empty cells: Level1d's 700 KB deflate to 7 KB.

#include "detour_mesh.h"

#include <cmath>
#include <cstring>

#include <zlib.h>

namespace gloam {

namespace {

// Raise whenever the build makes other layers from the same input (the voxelising steps, their
// order or their parameters), so that every older bake counts as stale. The test of the shipped
// bakes against a fresh build catches a forgotten raise.
constexpr std::uint32_t kBuilderVersion = 1;
constexpr std::uint32_t kFormat = 1;
constexpr char kMagic[8] = {'G', 'L', 'O', 'A', 'M', 'N', 'A', 'V'};
constexpr size_t kHeaderBytes = 8 + 4 + 4 + 8 + 8 + 4 + 4;

// A 64-bit multiply-xorshift hash over words (FNV's offset and prime). It tells inputs apart and
// catches damaged files; it is no defence against a forged one.
class Hash {
public:
    void word(std::uint64_t w) {
        h_ = (h_ ^ w) * 1099511628211ull;
        h_ ^= h_ >> 29;
    }
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (; n >= 8; n -= 8, b += 8) {
            std::uint64_t w;
            std::memcpy(&w, b, 8);
            word(w);
        }
        std::uint64_t tail = 0;
        if (n > 0) std::memcpy(&tail, b, n);
        word(tail ^ (std::uint64_t(n) << 56));
    }
    void number(float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        word(u);
    }
    void vec(Vec3 v) { number(v.x), number(v.y), number(v.z); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 14695981039346656037ull;
};

template <typename T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
T take(std::string_view bytes, size_t at) {
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

}  // namespace

std::uint64_t NavMesh::bakeKey(const NavGeometry& g, const NavBuildSettings& s) {
    Hash h;
    h.word(kBuilderVersion);
    h.word(std::uint64_t(DT_TILECACHE_VERSION) << 32 | std::uint32_t(DT_NAVMESH_VERSION));
    for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.agentMaxClimb, s.agentMaxSlope,
                    s.maxEdgeLength, s.maxSimplificationError, s.minRegionArea, s.mergeRegionArea,
                    s.detailSampleDistance, s.detailSampleMaxError, s.snapDistance, s.searchDistance})
        h.number(f);
    h.word(std::uint64_t(std::uint32_t(s.maxVertsPerPoly)) << 32 | std::uint32_t(s.tileSize));
    h.word(std::uint64_t(s.partition));
    h.word(g.vertices.size());
    for (Vec3 v : g.vertices) h.vec(v);
    h.word(g.triangles.size());
    for (const auto& t : g.triangles) {
        h.word(std::uint64_t(std::uint32_t(t.a)) << 32 | std::uint32_t(t.b));
        h.word(std::uint64_t(std::uint32_t(t.c)) << 32 | std::uint32_t(t.surface));
    }
    h.word(g.cuts.size());
    for (const auto& c : g.cuts) {
        h.vec(c.centre);
        h.vec(c.halfExtents);
        h.number(c.rotation.x), h.number(c.rotation.y), h.number(c.rotation.z), h.number(c.rotation.w);
    }
    return h.value();
}

std::string NavMesh::bake() const {
    const dtTileCache& cache = *impl_->cache;
    std::string body;
    std::uint32_t count = 0;
    // The cache hands out its tile slots in order, so slot order is the order they were added.
    for (int i = 0; i < cache.getTileCount(); ++i) {
        const dtCompressedTile* t = cache.getTile(i);
        if (!t || !t->header) continue;
        put(body, std::uint32_t(t->dataSize));
        body.append(reinterpret_cast<const char*>(t->data), size_t(t->dataSize));
        ++count;
    }
    uLongf packedSize = compressBound(uLong(body.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(body.data()),
                  uLong(body.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};  // only when out of memory
    packed.resize(packedSize);
    Hash sum;
    sum.bytes(packed.data(), packed.size());
    std::string out(kMagic, sizeof kMagic);
    put(out, kFormat);
    put(out, count);
    put(out, impl_->bakeKey);
    put(out, sum.value());
    put(out, std::uint32_t(body.size()));
    put(out, std::uint32_t(0));
    return out + packed;
}

bool readBake(std::string_view bake, const NavMesh::Impl& m, int tileSize, std::vector<LayerData>& layers,
              std::string* error) {
    if (bake.size() < kHeaderBytes || std::memcmp(bake.data(), kMagic, sizeof kMagic) != 0)
        return fail(error, "it is not a navigation bake");
    if (const auto format = take<std::uint32_t>(bake, 8); format != kFormat)
        return fail(error, "it is of another format (" + std::to_string(format) + ", this build reads " +
                               std::to_string(kFormat) + ")");
    if (take<std::uint64_t>(bake, 16) != m.bakeKey) return fail(error, "it was baked from other geometry or settings");
    const std::string_view packed = bake.substr(kHeaderBytes);
    Hash sum;
    sum.bytes(packed.data(), packed.size());
    if (sum.value() != take<std::uint64_t>(bake, 24)) return fail(error, "it is damaged (its checksum does not match)");
    const auto count = take<std::uint32_t>(bake, 12);
    if (count == 0 || count > std::uint32_t(kMaxTileLayers)) return fail(error, "it is damaged (its layer count)");
    // At most as many layers as a mesh holds, each of one tile: the inflated size is bounded.
    const auto rawSize = take<std::uint32_t>(bake, 32);
    const int kLayerHeader = (sizeof(dtTileCacheLayerHeader) + 3) & ~3;
    const size_t layerBytes = 4 + size_t(kLayerHeader) + 3 * size_t(tileSize) * size_t(tileSize);
    if (rawSize != count * layerBytes) return fail(error, "it is damaged (its size)");
    std::string inflated(rawSize, '\0');
    uLongf got = rawSize;
    if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                   uLong(packed.size())) != Z_OK ||
        got != rawSize)
        return fail(error, "it is damaged (it does not inflate)");
    const std::string_view body = inflated;

    // The checksum catches damage; these checks keep a file that passes it from handing the
    // cache a layer it would read out of bounds.
    const int grid = tileSize * tileSize;
    size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string what = "it is damaged (layer " + std::to_string(i + 1) + " of " + std::to_string(count) + ": ";
        if (body.size() - at < 4) return fail(error, what + "cut short)");
        const auto size = take<std::uint32_t>(body, at);
        at += 4;
        if (size != std::uint32_t(kLayerHeader + 3 * grid) || body.size() - at < size)
            return fail(error, what + "its size)");
        const auto h = take<dtTileCacheLayerHeader>(body, at);
        const bool bounds = std::isfinite(h.bmin[0]) && std::isfinite(h.bmin[1]) && std::isfinite(h.bmin[2]) &&
                            std::isfinite(h.bmax[0]) && std::isfinite(h.bmax[1]) && std::isfinite(h.bmax[2]);
        if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION || h.tx < 0 || h.tx >= m.tilesX ||
            h.ty < 0 || h.ty >= m.tilesZ || h.tlayer < 0 || h.tlayer >= kMaxLayersPerTile || h.width != tileSize ||
            h.height != tileSize || h.minx > h.maxx || h.maxx >= h.width || h.miny > h.maxy || h.maxy >= h.height ||
            h.hmin > h.hmax || !bounds)
            return fail(error, what + "its header)");
        LayerData d;
        d.data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!d.data) return fail(error, "out of memory (tile layer)");
        std::memcpy(d.data, body.data() + at, size);
        d.size = int(size);
        layers.push_back(d);
        at += size;
    }
    if (at != body.size()) return fail(error, "it is damaged (bytes after its last layer)");
    return true;
}

}  // namespace gloam
