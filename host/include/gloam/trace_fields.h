#pragma once
// The fields of a trace event as a script hands them over: {{"object", name}, {"state", "open"}}.
// They stay typed (no JSON) until the engine hands the event to its trace sink, and nothing is
// built when there is no sink. A field views its text: it lives only as long as the trace call.

#include <gloam/math.h>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace gloam {

/// A field's value: nothing, true/false, a whole number, a number, text or a point [x, y, z].
class TraceValue {
public:
    enum class Kind : uint8_t { Null, Bool, Signed, Unsigned, Real, Text, Point };

    TraceValue() = default;
    TraceValue(std::nullptr_t) {}
    TraceValue(bool b) : kind_(Kind::Bool), b_(b) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    TraceValue(I i) {
        if constexpr (std::is_signed_v<I>) kind_ = Kind::Signed, i_ = i;
        else kind_ = Kind::Unsigned, u_ = i;
    }
    TraceValue(float f) : kind_(Kind::Real), d_(f) {}
    TraceValue(double d) : kind_(Kind::Real), d_(d) {}
    TraceValue(const char* s) : kind_(Kind::Text), s_(s) {}
    TraceValue(std::string_view s) : kind_(Kind::Text), s_(s) {}
    TraceValue(const std::string& s) : kind_(Kind::Text), s_(s) {}
    TraceValue(Vec3 p) : kind_(Kind::Point), p_(p) {}

    Kind kind() const { return kind_; }
    bool boolean() const { return b_; }
    int64_t whole() const { return i_; }
    uint64_t unsignedWhole() const { return u_; }
    double real() const { return d_; }
    std::string_view text() const { return s_; }
    Vec3 point() const { return p_; }

private:
    Kind kind_ = Kind::Null;
    union {
        bool b_;
        int64_t i_;
        uint64_t u_;
        double d_ = 0;
        Vec3 p_;
    };
    std::string_view s_;
};

struct TraceField {
    std::string_view key;
    TraceValue value;
};

using TraceFields = std::initializer_list<TraceField>;

}  // namespace gloam
