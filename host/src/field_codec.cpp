// The JSON side of the field codecs: reading and writing plain values, kept out of the header so
// that scripts do not parse the JSON library.
#include <gloam/field_codec.h>

#include <nlohmann/json.hpp>

#include <cmath>

using nlohmann::json;

namespace gloam {

// Throughout these readers the comma expression reports the problem first and then returns false,
// whatever fail itself gives back. The return comes before the assignment, so a refused value
// leaves out as it was.
bool FieldCodec<bool>::read(const json& j, bool& out, FieldContext& ctx) {
    if (!j.is_boolean()) return ctx.fail("expected true or false, got " + jsonTypeName(j)), false;
    out = j.get<bool>();
    return true;
}

bool FieldCodec<std::string>::read(const json& j, std::string& out, FieldContext& ctx) {
    if (!j.is_string()) return ctx.fail("expected a string, got " + jsonTypeName(j)), false;
    out = j.get<std::string>();
    return true;
}

void FieldCodec<std::string>::write(const std::string& v, json& out) { out = v; }

// Three numbers are an opaque colour: [1, 0.5, 0] gives {1, 0.5, 0, 1}. Each element is checked
// before out is assigned, so one bad element does not leave half a colour behind.
bool FieldCodec<Rgba>::read(const json& j, Rgba& out, FieldContext& ctx) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return ctx.fail("expected a colour [r, g, b] or [r, g, b, a], got " + jsonTypeName(j)), false;
    for (auto& x : j)
        if (!x.is_number()) return ctx.fail("expected numbers in the colour"), false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return true;
}

void FieldCodec<Rgba>::write(Rgba c, json& out) { out = {c.r, c.g, c.b, c.a}; }

namespace detail {

bool isNull(const json& j) { return j.is_null(); }

// The result travels as 64 raw bits: a negative value comes out in two's complement, -1 as 2^64 -
// 1, and a signed caller has to convert it back. A number written with a fraction, even 2.0, is
// not an integer to the JSON library and is refused.
bool readInteger(const json& j, int64_t min, uint64_t max, uint64_t& out, FieldContext& ctx) {
    if (!j.is_number_integer()) return ctx.fail("expected an integer, got " + jsonTypeName(j)), false;
    bool fits;
    if (j.is_number_unsigned()) fits = j.get<uint64_t>() <= max;
    else {
        const int64_t v = j.get<int64_t>();
        // The sign is tested before the cast, since a negative v cast to unsigned would exceed
        // nearly any max. With limits -128 to 127, -5 passes on v < 0, while -200 already fails
        // against min.
        fits = v >= min && (v < 0 || uint64_t(v) <= max);
    }
    if (!fits) {
        // The limits as the field's type prints them: a signed type's maximum is below 2^63.
        const std::string hi = max > uint64_t(std::numeric_limits<int64_t>::max()) ? std::to_string(max)
                                                                                   : std::to_string(int64_t(max));
        return ctx.fail(j.dump() + " is out of range (" + std::to_string(min) + " to " + hi + "); the field keeps its value"),
               false;
    }
    out = j.is_number_unsigned() ? j.get<uint64_t>() : uint64_t(j.get<int64_t>());
    return true;
}

bool readEnumNumber(const json& j, int& out, FieldContext& ctx) {
    if (!j.is_number_integer()) return ctx.fail("expected the enumeration's number, got " + jsonTypeName(j)), false;
    out = j.get<int>();
    return true;
}

template <class R>
static bool readFinite(const json& j, R& out, FieldContext& ctx) {
    if (!j.is_number()) return ctx.fail("expected a number, got " + jsonTypeName(j)), false;
    const R v = j.get<R>();
    // The test comes after the conversion to R: 1e39 is finite as a double but becomes infinity as
    // a float, so the same JSON can suit one field and not another.
    if (!std::isfinite(v)) return ctx.fail(j.dump() + " is out of range; the field keeps its value"), false;
    out = v;
    return true;
}

bool readReal(const json& j, float& out, FieldContext& ctx) { return readFinite(j, out, ctx); }
bool readReal(const json& j, double& out, FieldContext& ctx) { return readFinite(j, out, ctx); }

void writeBool(bool v, json& out) { out = v; }
void writeSigned(int64_t v, json& out) { out = v; }
void writeUnsigned(uint64_t v, json& out) { out = v; }
void writeReal(double v, json& out) { out = v; }
void writeVec3(Vec3 v, json& out) { out = {v.x, v.y, v.z}; }

// readItem returns nothing, so a bad item does not stop the loop or change the result: true means
// only that j was an array. Items arrive in order, and an empty array calls nothing.
bool readList(const json& j, FieldContext& ctx, void* self, void (*readItem)(void* self, const json& item)) {
    if (!j.is_array()) return ctx.fail("expected a list, got " + jsonTypeName(j)), false;
    for (auto& x : j) readItem(self, x);
    return true;
}

void writeList(json& out, size_t count, const void* self, void (*writeItem)(const void* self, size_t index, json& out)) {
    // Set before the loop so that a count of 0 writes [] and not null.
    out = json::array();
    for (size_t i = 0; i < count; ++i) {
        json x;
        writeItem(self, i, x);
        out.push_back(std::move(x));
    }
}

}  // namespace detail
}  // namespace gloam
