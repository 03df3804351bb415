#pragma once
// What the engine knows of a script class: its name, how to make one, its scene-tunable fields,
// its named operations and which hooks it has. Each class declares its fields and operations in
// one static `describe` function:
//
//   static void describe(auto& c) {
//       c.field("drawDepth", &FadeInOut::drawDepth);
//       c.operation("fadeIn", &FadeInOut::fadeIn);
//       c.field("figure", &Vision::figure).optional();  // a reference the script can do without
//   }
//
// Every reference field is needed unless marked optional: `gloam check` and the loader report a
// needed reference that the scene leaves unset, and a list entry left empty. A class may also
// check itself once its scene has loaded: `void CheckScene(SceneCheck&) const` (scene_check.h).
// Hooks are found by name on the class (they must be public): a class that has no `Tick` is never
// ticked. FirstTick, Tapped and the volume hooks may return a Sequence instead of void.
// A derived class includes its base's fields by calling `Base::describe(c)`.

#include <gloam/field_codec.h>
#include <gloam/sequence.h>
#include <gloam/value.h>

#include <functional>
#include <memory>
#include <new>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace gloam {

class ScriptComponent;
class Collider;
struct Contact;
class SceneCheck;

namespace detail {
// A callable of one fixed signature held as a plain function and up to 16 bytes of trivially
// copyable captured data (a member pointer). The field tables hold six of these per field, made in
// each class's registration: std::function's type erasure made those registrations the heaviest
// units of the build, while these compile to one small function each and copy as bytes.
template <class Sig>
class Thunk;
template <class R, class... A>
class Thunk<R(A...)> {
public:
    Thunk() = default;
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Thunk>)
    Thunk(F f) {
        static_assert(sizeof(F) <= sizeof(data_) && alignof(F) <= alignof(void*) && std::is_trivially_copyable_v<F>,
                      "a thunk holds a small, trivially copyable callable");
        ::new (static_cast<void*>(data_)) F(f);
        call_ = [](const void* d, A... a) -> R { return (*std::launder(static_cast<const F*>(d)))(static_cast<A>(a)...); };
    }
    R operator()(A... a) const { return call_(data_, static_cast<A>(a)...); }
    explicit operator bool() const { return call_ != nullptr; }

private:
    R (*call_)(const void*, A...) = nullptr;
    alignas(void*) unsigned char data_[16] = {};
};
}  // namespace detail

struct HookTable {
    using Plain = void (*)(ScriptComponent&);
    Plain Created = nullptr, Activated = nullptr, Deactivated = nullptr, FirstTick = nullptr, Tick = nullptr,
          LateTick = nullptr, PhysicsTick = nullptr, Destroyed = nullptr, OverlayDraw = nullptr, Tapped = nullptr,
          PointerEntered = nullptr, PointerExited = nullptr;
    void (*LevelLoaded)(ScriptComponent&, int) = nullptr;
    void (*VolumeEntered)(ScriptComponent&, Collider&) = nullptr;
    void (*VolumeStaying)(ScriptComponent&, Collider&) = nullptr;
    void (*VolumeExited)(ScriptComponent&, Collider&) = nullptr;
    void (*ContactBegan)(ScriptComponent&, const Contact&) = nullptr;
    void (*CheckScene)(const ScriptComponent&, SceneCheck&) = nullptr;  // not a hook of the frame: the checker's
};

/// Where a reference field's handles lie in a component, for naming the field a script used
/// while it read none. `missing` lists what is unset: {-1} for a single reference that is none,
/// the indices of the empty entries of a list of references.
struct ReferenceInfo {
    detail::Thunk<std::vector<int>(const ScriptComponent&)> missing;
    detail::Thunk<std::pair<const void*, size_t>(const ScriptComponent&)> bytes;
    bool list = false;  // a list of references: `bytes` spans its entries
};

struct FieldInfo {
    std::string name;
    detail::Thunk<bool(ScriptComponent&, const nlohmann::json&, FieldContext&)> read;
    detail::Thunk<void(const ScriptComponent&, ScriptComponent&)> copy;
    detail::Thunk<void(ScriptComponent&, const RemapTable&)> remap;
    detail::Thunk<void(const ScriptComponent&, nlohmann::json&)> write;
    ReferenceInfo reference;  // set for a reference and a list of references
    bool optional = false;    // a reference the script does without (describe: `.optional()`)
};

struct OperationInfo {
    std::string name;
    int arity = 0;
    // Calls the operation; false with `error` set when the argument does not fit.
    std::function<bool(ScriptComponent&, const Value&, std::string& error)> call;
};

struct ClassInfo {
    std::string name;  // as scene data names it, e.g. "Sensors.VisualSensor"
    std::unique_ptr<ScriptComponent> (*create)() = nullptr;  // none for an abstract class
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    HookTable hooks;

    const FieldInfo* findField(std::string_view n) const;
    const OperationInfo* findOperation(std::string_view n) const;

    /// The one ClassInfo of T, built from T::describe on first use.
    template <class T>
    static ClassInfo& of();
};

namespace detail {
std::string demangle(const char* name);
void startHookSequence(ScriptComponent& c, Sequence s, const char* hook);

template <class F>
struct RefField : std::false_type {};
template <class T>
struct RefField<Ref<T>> : std::true_type {
    static std::vector<int> missing(const Ref<T>& r) { return !r ? std::vector<int>{-1} : std::vector<int>{}; }
    static std::pair<const void*, size_t> bytes(const Ref<T>& r) { return {&r, sizeof r}; }
};
template <class T>
struct RefField<std::vector<Ref<T>>> : std::true_type {
    static std::vector<int> missing(const std::vector<Ref<T>>& v) {
        std::vector<int> out;
        for (size_t i = 0; i < v.size(); ++i)
            if (!v[i]) out.push_back(int(i));
        return out;
    }
    static std::pair<const void*, size_t> bytes(const std::vector<Ref<T>>& v) { return {v.data(), v.size() * sizeof(Ref<T>)}; }
};

template <class R>
void runHook(ScriptComponent& c, R&& result, const char* hook) {
    if constexpr (std::is_same_v<std::decay_t<R>, Sequence>) startHookSequence(c, std::move(result), hook);
}

template <class T>
void bindHooks(HookTable& h) {
#define GLOAM_PLAIN_HOOK(NAME)                                                                          \
    if constexpr (requires(T& t) { t.NAME(); })                                                          \
        h.NAME = [](ScriptComponent& c) {                                                                \
            if constexpr (std::is_void_v<decltype(static_cast<T&>(c).NAME())>) static_cast<T&>(c).NAME(); \
            else runHook(c, static_cast<T&>(c).NAME(), #NAME);                                           \
        };
    GLOAM_PLAIN_HOOK(Created)
    GLOAM_PLAIN_HOOK(Activated)
    GLOAM_PLAIN_HOOK(Deactivated)
    GLOAM_PLAIN_HOOK(FirstTick)
    GLOAM_PLAIN_HOOK(Tick)
    GLOAM_PLAIN_HOOK(LateTick)
    GLOAM_PLAIN_HOOK(PhysicsTick)
    GLOAM_PLAIN_HOOK(Destroyed)
    GLOAM_PLAIN_HOOK(OverlayDraw)
    GLOAM_PLAIN_HOOK(Tapped)
    GLOAM_PLAIN_HOOK(PointerEntered)
    GLOAM_PLAIN_HOOK(PointerExited)
#undef GLOAM_PLAIN_HOOK
#define GLOAM_VOLUME_HOOK(NAME)                                                                          \
    if constexpr (requires(T& t, Collider& o) { t.NAME(o); })                                            \
        h.NAME = [](ScriptComponent& c, Collider& o) {                                                   \
            if constexpr (std::is_void_v<decltype(static_cast<T&>(c).NAME(o))>) static_cast<T&>(c).NAME(o); \
            else runHook(c, static_cast<T&>(c).NAME(o), #NAME);                                         \
        };
    GLOAM_VOLUME_HOOK(VolumeEntered)
    GLOAM_VOLUME_HOOK(VolumeStaying)
    GLOAM_VOLUME_HOOK(VolumeExited)
#undef GLOAM_VOLUME_HOOK
    if constexpr (requires(T& t, int i) { t.LevelLoaded(i); })
        h.LevelLoaded = [](ScriptComponent& c, int i) { static_cast<T&>(c).LevelLoaded(i); };
    if constexpr (requires(T& t, const Contact& k) { t.ContactBegan(k); })
        h.ContactBegan = [](ScriptComponent& c, const Contact& k) { static_cast<T&>(c).ContactBegan(k); };
    if constexpr (requires(const T& t, SceneCheck& k) { t.CheckScene(k); })
        h.CheckScene = [](const ScriptComponent& c, SceneCheck& k) { static_cast<const T&>(c).CheckScene(k); };
}
}  // namespace detail

/// Collects a class's fields and operations; handed to T::describe.
template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    /// A scene-tunable field, set from scene data under `name`.
    template <class C, class F>
        requires std::is_base_of_v<C, T>
    ClassBuilder& field(const char* name, F C::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](ScriptComponent& c, const nlohmann::json& j, FieldContext& ctx) {
            return FieldCodec<F>::read(j, static_cast<T&>(c).*member, ctx);
        };
        f.copy = [member](const ScriptComponent& from, ScriptComponent& to) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        };
        f.remap = [member](ScriptComponent& c, const RemapTable& table) {
            FieldCodec<F>::remap(static_cast<T&>(c).*member, table);
        };
        f.write = [member](const ScriptComponent& c, nlohmann::json& out) {
            FieldCodec<F>::write(static_cast<const T&>(c).*member, out);
        };
        if constexpr (detail::RefField<F>::value) {
            f.reference.missing = [member](const ScriptComponent& c) {
                return detail::RefField<F>::missing(static_cast<const T&>(c).*member);
            };
            f.reference.bytes = [member](const ScriptComponent& c) {
                return detail::RefField<F>::bytes(static_cast<const T&>(c).*member);
            };
            f.reference.list = requires(const F& v) { v.size(); };
        }
        last_ = replace(info_.fields, std::move(f));
        return *this;
    }

    /// Marks the field just declared as a reference the script does without when it is unset.
    ClassBuilder& optional() {
        if (last_ < info_.fields.size()) info_.fields[last_].optional = true;
        return *this;
    }
    /// Marks a field declared earlier (a base class's) as optional, by name.
    ClassBuilder& optional(std::string_view name) {
        for (auto& f : info_.fields)
            if (f.name == name) f.optional = true;
        return *this;
    }

    /// An operation reachable by name (messages, delayed calls, scene wiring). It takes no
    /// argument or one; one that returns a Sequence is started on the component under its name.
    template <class C, class R, class... A>
        requires std::is_base_of_v<C, T>
    ClassBuilder& operation(const char* name, R (C::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "named operations take at most one argument");
        OperationInfo op;
        op.name = name;
        op.arity = sizeof...(A);
        std::string opName = name;
        op.call = [fn, opName](ScriptComponent& c, const Value& arg, std::string& error) {
            T& self = static_cast<T&>(c);
            if constexpr (sizeof...(A) == 0) {
                if constexpr (std::is_same_v<R, Sequence>) detail::startHookSequence(c, (self.*fn)(), opName.c_str());
                else (self.*fn)();
                return true;
            } else {
                using Arg = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
                Arg a{};
                if (!detail::fromValue(arg, a)) {
                    error = hasValue(arg) ? "its argument " + describeValue(arg) + " has the wrong type"
                                          : "it needs an argument";
                    return false;
                }
                if constexpr (std::is_same_v<R, Sequence>) detail::startHookSequence(c, (self.*fn)(a), opName.c_str());
                else (self.*fn)(a);
                return true;
            }
        };
        replace(info_.operations, std::move(op));
        return *this;
    }

private:
    template <class V, class E>
    static size_t replace(V& list, E&& e) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == e.name) {
                list[i] = std::move(e);
                return i;
            }
        list.push_back(std::move(e));
        return list.size() - 1;
    }
    ClassInfo& info_;
    size_t last_ = size_t(-1);
};

template <class T>
ClassInfo& ClassInfo::of() {
    static ClassInfo info = [] {
        ClassInfo i;
        i.name = detail::demangle(typeid(T).name());
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            i.create = [] { return std::unique_ptr<ScriptComponent>(new T()); };
        detail::bindHooks<T>(i.hooks);
        ClassBuilder<T> b(i);
        if constexpr (requires { T::describe(b); }) T::describe(b);
        return i;
    }();
    return info;
}

}  // namespace gloam
