#pragma once
// How scene data becomes field values. FieldCodec<F> reads a JSON value into a field of type F,
// remaps the references it holds when an object is copied, and writes it back for inspection.
// Types of other headers add their own specialisation next to the type.

#include <gloam/math.h>
#include <gloam/ref.h>
#include <gloam/value.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <limits>

#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gloam {

template <class... Args>
class Signal;
struct PersistentCall;

/// Answers the questions a field asks while a scene is read: where is the object named so.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    /// The object named by `path` ("Name", "Parent/Child"); templates are looked up after the
    /// scene's objects. Null, with `error` set, when there is no such object or the name is ambiguous.
    virtual SceneObject* findObject(const std::string& path, std::string& error) = 0;
    /// Reports a problem with the current field (the context adds file and element).
    virtual void fail(const std::string& message) = 0;
};

/// Maps slots of copied objects and components to their copies (two tables: object and
/// component slots are numbered apart).
class RemapTable {
public:
    void addObject(SlotId from, SlotId to) { objects_[key(from)] = to; }
    void addComponent(SlotId from, SlotId to) { components_[key(from)] = to; }
    SlotId mapObject(SlotId s) const { return find(objects_, s); }
    SlotId mapComponent(SlotId s) const { return find(components_, s); }

private:
    using Map = std::unordered_map<uint64_t, SlotId>;
    static uint64_t key(SlotId s) { return (uint64_t(s.index) << 32) | s.generation; }
    static SlotId find(const Map& m, SlotId s) {
        auto it = m.find(key(s));
        return it == m.end() ? s : it->second;
    }
    Map objects_, components_;
};

std::string jsonTypeName(const nlohmann::json& j);

// The codecs' JSON work is done out of line (field_codec.cpp), so that a script's header sees only
// the JSON value's declaration; the templates below pick the right one by the field's type.
namespace detail {
bool readObjectRef(const nlohmann::json& j, SceneObject*& out, FieldContext& ctx);
// Finds a component on the object named by "Object" or "Object:Type" that `accept` takes.
bool readComponentRef(const nlohmann::json& j, ScriptComponent*& out, FieldContext& ctx, const char* wanted,
                      bool (*accept)(ScriptComponent*));
bool isNull(const nlohmann::json& j);
void writeRef(SlotId id, nlohmann::json& out);
bool readPersistentCalls(const nlohmann::json& j, std::vector<PersistentCall>& out, FieldContext& ctx);
void remapPersistentCalls(std::vector<PersistentCall>& calls, const RemapTable& t);
void writePersistentCalls(const std::vector<PersistentCall>& calls, nlohmann::json& out);
bool readVec3(const nlohmann::json& j, Vec3& out, FieldContext& ctx);
/// A whole number within [min, max], as its two's-complement bits (the caller narrows it).
bool readInteger(const nlohmann::json& j, int64_t min, uint64_t max, uint64_t& out, FieldContext& ctx);
/// An enumeration's number.
bool readEnumNumber(const nlohmann::json& j, int& out, FieldContext& ctx);
/// A finite number.
bool readReal(const nlohmann::json& j, float& out, FieldContext& ctx);
bool readReal(const nlohmann::json& j, double& out, FieldContext& ctx);
void writeBool(bool v, nlohmann::json& out);
void writeSigned(int64_t v, nlohmann::json& out);
void writeUnsigned(uint64_t v, nlohmann::json& out);
void writeReal(double v, nlohmann::json& out);
void writeVec3(Vec3 v, nlohmann::json& out);

/// Hands each item of a JSON list to `readItem`; false (the context told) when it is not a list.
bool readList(const nlohmann::json& j, FieldContext& ctx, void* self, void (*readItem)(void* self, const nlohmann::json& item));
/// Writes `count` items through `writeItem(self, index, out)` as a JSON list.
void writeList(nlohmann::json& out, size_t count, const void* self,
               void (*writeItem)(const void* self, size_t index, nlohmann::json& out));
/// The physics layer named so in build.json (or a built-in name); -1 when unknown.
int layerByName(std::string_view name);
}  // namespace detail

template <class F, class Enable = void>
struct FieldCodec;

template <class F>
struct PlainCodec {
    static void remap(F&, const RemapTable&) {}
};

template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static bool read(const nlohmann::json& j, bool& out, FieldContext& ctx);
    static void write(bool v, nlohmann::json& out) { detail::writeBool(v, out); }
};

template <class I>
struct FieldCodec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> : PlainCodec<I> {
    static bool read(const nlohmann::json& j, I& out, FieldContext& ctx) {
        // A value the field cannot hold is refused rather than wrapped round.
        uint64_t bits = 0;
        if (!detail::readInteger(j, int64_t(std::numeric_limits<I>::min()), uint64_t(std::numeric_limits<I>::max()), bits, ctx))
            return false;
        out = static_cast<I>(bits);
        return true;
    }
    static void write(I v, nlohmann::json& out) {
        if constexpr (std::is_signed_v<I>) detail::writeSigned(v, out);
        else detail::writeUnsigned(v, out);
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCodec<E> {
    static bool read(const nlohmann::json& j, E& out, FieldContext& ctx) {
        int n = 0;
        if (!detail::readEnumNumber(j, n, ctx)) return false;
        out = static_cast<E>(n);
        return true;
    }
    static void write(E v, nlohmann::json& out) { detail::writeSigned(static_cast<int>(v), out); }
};

template <class R>
struct FieldCodec<R, std::enable_if_t<std::is_floating_point_v<R>>> : PlainCodec<R> {
    static bool read(const nlohmann::json& j, R& out, FieldContext& ctx) {
        using Wide = std::conditional_t<std::is_same_v<R, float>, float, double>;
        Wide v{};
        if (!detail::readReal(j, v, ctx)) return false;
        out = R(v);
        return true;
    }
    static void write(R v, nlohmann::json& out) { detail::writeReal(double(v), out); }
};

template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static bool read(const nlohmann::json& j, std::string& out, FieldContext& ctx);
    static void write(const std::string& v, nlohmann::json& out);
};

template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3> {
    static bool read(const nlohmann::json& j, Vec3& out, FieldContext& ctx) { return detail::readVec3(j, out, ctx); }
    static void write(Vec3 v, nlohmann::json& out) { detail::writeVec3(v, out); }
};

/// Rotations are written as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> : PlainCodec<Quat> {
    static bool read(const nlohmann::json& j, Quat& out, FieldContext& ctx) {
        Vec3 e;
        if (!detail::readVec3(j, e, ctx)) return false;
        out = Quat::euler(e);
        return true;
    }
    static void write(Quat q, nlohmann::json& out) { detail::writeVec3(q.eulerAngles(), out); }
};

/// Colours are [r, g, b] or [r, g, b, a], each 0..1.
template <>
struct FieldCodec<Rgba> : PlainCodec<Rgba> {
    static bool read(const nlohmann::json& j, Rgba& out, FieldContext& ctx);
    static void write(Rgba c, nlohmann::json& out);
};

/// References: null, an object path ("Door" or "Room/Door"), or for components "Object:Type"
/// (or just "Object" for the first component of the field's type on it).
template <class T>
struct FieldCodec<Ref<T>> {
    static bool read(const nlohmann::json& j, Ref<T>& out, FieldContext& ctx) {
        if (detail::isNull(j)) return out = nullptr, true;
        if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, TransformNode>) {
            SceneObject* o = nullptr;
            if (!detail::readObjectRef(j, o, ctx)) return false;
            out = Ref<T>::fromSlot(detail::slotOfObject(o));
            return true;
        } else {
            ScriptComponent* c = nullptr;
            if (!detail::readComponentRef(j, c, ctx, typeid(T).name(),
                                          [](ScriptComponent* x) { return dynamic_cast<T*>(x) != nullptr; }))
                return false;
            out = Ref<T>::fromSlot(detail::slotOfComponent(c));
            return true;
        }
    }
    static void remap(Ref<T>& r, const RemapTable& t) {
        if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, TransformNode>) r = Ref<T>::fromSlot(t.mapObject(r.slot()));
        else r = Ref<T>::fromSlot(t.mapComponent(r.slot()));
    }
    static void write(const Ref<T>& r, nlohmann::json& out) { detail::writeRef(r.get() ? r.slot() : SlotId{}, out); }
};

template <class E>
struct FieldCodec<std::vector<E>> {
    static bool read(const nlohmann::json& j, std::vector<E>& out, FieldContext& ctx) {
        struct Reader {
            std::vector<E> items;
            FieldContext& ctx;
            bool ok = true;
        } r{{}, ctx};
        if (!detail::readList(j, ctx, &r, [](void* self, const nlohmann::json& x) {
                auto& rd = *static_cast<Reader*>(self);
                E e{};
                if (FieldCodec<E>::read(x, e, rd.ctx)) rd.items.push_back(std::move(e));
                else rd.ok = false;
            }))
            return false;
        out = std::move(r.items);
        return r.ok;
    }
    static void remap(std::vector<E>& v, const RemapTable& t) {
        for (auto& e : v) FieldCodec<E>::remap(e, t);
    }
    static void write(const std::vector<E>& v, nlohmann::json& out) {
        detail::writeList(out, v.size(), &v, [](const void* self, size_t i, nlohmann::json& x) {
            FieldCodec<E>::write((*static_cast<const std::vector<E>*>(self))[i], x);
        });
    }
};

/// Signals are wired by scene data: a list of {"target": "Object[:Type]", "operation": "Name",
/// "argument": value (optional)}.
template <class... Args>
struct FieldCodec<Signal<Args...>> {
    static bool read(const nlohmann::json& j, Signal<Args...>& out, FieldContext& ctx) {
        return detail::readPersistentCalls(j, out.persistentCalls(), ctx);
    }
    static void remap(Signal<Args...>& s, const RemapTable& t) { detail::remapPersistentCalls(s.persistentCalls(), t); }
    static void write(const Signal<Args...>& s, nlohmann::json& out) { detail::writePersistentCalls(s.persistentCalls(), out); }
};

}  // namespace gloam
