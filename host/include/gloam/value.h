#pragma once
// The single optional argument of a named operation or a message.

#include <gloam/math.h>
#include <gloam/ref.h>

#include <string>
#include <variant>

namespace gloam {

using Value = std::variant<std::monostate, bool, int, float, std::string, Vec3, Ref<SceneObject>>;

inline bool hasValue(const Value& v) { return !std::holds_alternative<std::monostate>(v); }
std::string describeValue(const Value& v);

namespace detail {
// Converts a Value to an operation's parameter type; false when it cannot.
template <class A>
bool fromValue(const Value& v, A& out) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) {
        if (auto f = std::get_if<float>(&v)) { out = *f; return true; }
        if (auto i = std::get_if<int>(&v)) { out = static_cast<D>(*i); return true; }
        return false;
    } else if constexpr (std::is_same_v<D, int>) {
        if (auto i = std::get_if<int>(&v)) { out = *i; return true; }
        if (auto f = std::get_if<float>(&v)) {
            // Beyond int's range (or NaN) the conversion is undefined: such a number does not fit.
            if (!(*f >= -2147483648.0f && *f < 2147483648.0f)) return false;
            out = static_cast<int>(*f);
            return true;
        }
        return false;
    } else if constexpr (std::is_same_v<D, bool>) {
        if (auto b = std::get_if<bool>(&v)) { out = *b; return true; }
        if (auto i = std::get_if<int>(&v)) { out = *i != 0; return true; }
        return false;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto s = std::get_if<std::string>(&v)) { out = *s; return true; }
        return false;
    } else if constexpr (std::is_same_v<D, Vec3>) {
        if (auto s = std::get_if<Vec3>(&v)) { out = *s; return true; }
        return false;
    } else if constexpr (std::is_same_v<D, Ref<SceneObject>>) {
        if (auto s = std::get_if<Ref<SceneObject>>(&v)) { out = *s; return true; }
        return false;
    } else {
        return false;
    }
}

// A signal payload as a Value, for scene-wired listeners; monostate for types a Value cannot hold.
template <class X>
Value toValue(const X& x) {
    using D = std::decay_t<X>;
    if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, int> || std::is_same_v<D, float> ||
                  std::is_same_v<D, std::string> || std::is_same_v<D, Vec3> || std::is_same_v<D, Ref<SceneObject>>)
        return Value(x);
    else if constexpr (std::is_same_v<D, double>)
        return Value(static_cast<float>(x));
    else
        return Value{};
}
}  // namespace detail

}  // namespace gloam
