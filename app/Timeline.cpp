/*
 * Turns trace events into text and thins out the noisy ones. An event's fields are gathered into
 * key order, then written either as one JSON line for the event log or as a phrase for the
 * timeline; lookups are binary searches, so that order is required. Two filters decide what is
 * told: one holds back the switches of a flickering object, the other repeats of the same "ai"
 * action. Both count what they drop between calls, and settle() has to be called as game time
 * advances for those counts to be reported. Line buffers and map nodes are reused, so a returned
 * view lasts only until the next call on the same object.
 */
#include "Timeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace gloam::app {

namespace {

// Times to the microsecond, and a time within 0.1 ms of a whole millisecond as that millisecond:
// the clock sums float frame times, so frame 1065 at 60 fps comes at 17.7500009 s (17.750001 when
// rounded), and ten minutes in it is 27 microseconds off. Frame times that fall between whole
// milliseconds (1/60 s is 16.667 ms) keep their microseconds.
double roundedTime(double t) {
    // For 17.7500009 the nearest millisecond is 17.75, 0.9 microseconds away, so 17.75 is
    // returned. For 0.0166667 it is 0.017, 333 microseconds away, so the second rounding gives
    // 0.016667.
    const double ms = std::round(t * 1e3) / 1e3;
    return std::abs(t - ms) < 1e-4 ? ms : std::round(t * 1e6) / 1e6;
}

using Field = EventWriter::Field;

// ---- JSON as the JSON library writes it: the event log's bytes are what they were when every
// event was built as a JSON object and dumped.

template <class Out>
Out writeChars(Out out, std::string_view s) {
    return std::copy(s.begin(), s.end(), out);
}

// Whether s[i..] starts a well-formed UTF-8 sequence; its length, or 0.
size_t utf8Length(std::string_view s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    // The second byte's range is narrowed for four lead bytes: after E0 and F0 a lower value would
    // be an overlong form, after ED a higher one would be a surrogate, and after F4 a higher one
    // would pass U+10FFFF. C0, C1 and stray continuation bytes match no branch and give 0.
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // The length test has to come first: it keeps b(i + 1) from reading past the end when the text
    // stops in the middle of a sequence.
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// A quoted string: quotes, backslashes and control characters escaped, other text as it is.
// A byte that is not UTF-8 is written as U+FFFD (the JSON library would refuse the whole line).
template <class Out>
Out writeString(Out out, std::string_view s) {
    *out++ = '"';
    // The step depends on the character: one byte for an escape or a bad byte, the whole sequence
    // for UTF-8. Each branch therefore advances i itself.
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const char* escape = nullptr;
        switch (c) {
            case '\b': escape = "\\b"; break;
            case '\t': escape = "\\t"; break;
            case '\n': escape = "\\n"; break;
            case '\f': escape = "\\f"; break;
            case '\r': escape = "\\r"; break;
            case '"': escape = "\\\""; break;
            case '\\': escape = "\\\\"; break;
            default: break;
        }
        if (escape) {
            out = writeChars(out, escape);
            ++i;
        } else if (c < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            out = writeChars(out, "\\u00");
            *out++ = hex[c >> 4];
            *out++ = hex[c & 15];
            ++i;
        } else if (const size_t n = utf8Length(s, i)) {
            out = writeChars(out, s.substr(i, n));
            i += n;
        } else {
            // Only the one byte is skipped, so reading resumes at the very next one. The bytes E2
            // 82 followed by "a" give two replacement characters and then the "a".
            out = writeChars(out, "\xEF\xBF\xBD");
            ++i;
        }
    }
    *out++ = '"';
    return out;
}

template <class Out>
Out writeReal(Out out, double x) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(x)) return writeChars(out, "null");
    // The library's own shortest round-trip digits, so that every number keeps its bytes.
    char buffer[64];
    // This function writes no terminating zero, so the returned end is what bounds the text. It
    // keeps a fraction on whole reals: 1.0 is written "1.0", while writeWhole() writes the integer
    // as "1". It belongs to the JSON library's internal namespace, so check it when that library
    // is upgraded.
    char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, x);
    return std::copy(buffer, end, out);
}

template <class Out, class I>
Out writeWhole(Out out, I i) {
    // The longest 64-bit value takes 20 characters with its sign, so the buffer always suffices
    // and the error code needs no check.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, i);
    return std::copy(buffer, r.ptr, out);
}

template <class Out>
Out writeValue(Out out, const Field& f) {
    // A field carrying a list or an object has a null value beside its JSON pointer, so the
    // pointer must be looked at before the kind, or the list would be written as null.
    if (f.json) return writeChars(out, f.json->dump());
    const TraceValue& v = f.value;
    switch (v.kind()) {
        case TraceValue::Kind::Null: return writeChars(out, "null");
        case TraceValue::Kind::Bool: return writeChars(out, v.boolean() ? "true" : "false");
        case TraceValue::Kind::Signed: return writeWhole(out, v.whole());
        case TraceValue::Kind::Unsigned: return writeWhole(out, v.unsignedWhole());
        case TraceValue::Kind::Real: return writeReal(out, v.real());
        case TraceValue::Kind::Text: return writeString(out, v.text());
        case TraceValue::Kind::Point: {
            const Vec3 p = v.point();
            *out++ = '[';
            out = writeReal(out, p.x);
            *out++ = ',';
            out = writeReal(out, p.y);
            *out++ = ',';
            out = writeReal(out, p.z);
            *out++ = ']';
            return out;
        }
    }
    return out;
}

// The fields as one JSON object, keys in order.
template <class Out>
Out writeObject(Out out, std::span<const Field> fields) {
    *out++ = '{';
    for (const Field& f : fields) {
        // Comparing addresses finds the first field without a counter; it works because the loop
        // takes the fields by reference.
        if (&f != fields.data()) *out++ = ',';
        out = writeString(out, f.key);
        *out++ = ':';
        out = writeValue(out, f);
    }
    *out++ = '}';
    return out;
}

// Strings are passed as a view of v's own text, and lists and objects as a pointer to v, so v must
// stay alive and unchanged while the field is in use.
Field fieldOf(std::string_view key, const nlohmann::json& v) {
    using T = nlohmann::json::value_t;
    switch (v.type()) {
        case T::null: return {key, nullptr};
        case T::boolean: return {key, v.get<bool>()};
        case T::number_integer: return {key, v.get<int64_t>()};
        case T::number_unsigned: return {key, v.get<uint64_t>()};
        case T::number_float: return {key, v.get<double>()};
        case T::string: return {key, std::string_view(v.get_ref<const std::string&>())};
        default: return {key, nullptr, &v};  // a list or an object
    }
}

// A field shown on the timeline: text as it is, anything else as its JSON; as a number, a
// fraction as printf's %g.
struct Shown {
    // Null when the event has no such field; it then prints as nothing and the words around it
    // stay.
    const Field* field;
    bool number;
};

}  // namespace
}  // namespace gloam::app

// The specialization has to stand outside the unnamed namespace and ahead of the first format call
// that uses Shown. That is why the namespaces are closed here and opened again below.
template <>
struct fmt::formatter<gloam::app::Shown> {
    // No format specification is accepted: a Shown can only be used as a plain {}. Lines that need
    // a precision take the value through Fields::real() instead.
    constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
    template <class Context>
    auto format(const gloam::app::Shown& s, Context& ctx) const {
        using gloam::TraceValue;
        if (!s.field) return ctx.out();
        const gloam::app::Field& f = *s.field;
        if (!f.json && f.value.kind() == TraceValue::Kind::Text) return gloam::app::writeChars(ctx.out(), f.value.text());
        // Six significant digits are enough for a reader: 12.3456789 shows as 12.3457. A real
        // asked for as text falls through and keeps all its digits.
        if (s.number && !f.json && f.value.kind() == TraceValue::Kind::Real) return fmt::format_to(ctx.out(), "{:g}", f.value.real());
        return gloam::app::writeValue(ctx.out(), f);
    }
};

namespace gloam::app {
namespace {

// The event's fields as the timeline reads them. A field of another kind than the line expects
// reads as absent.
class Fields {
public:
    // Holds only a view: the fields must be sorted by key, as EventWriter::gather() leaves them,
    // and must outlive this object.
    explicit Fields(std::span<const Field> fields) : fields_(fields) {}

    // The binary search can miss keys if the span is not sorted. The pointer returned points into
    // the span, which lets eventLine() recognise a field by its address.
    const Field* find(std::string_view key) const {
        auto at = std::lower_bound(fields_.begin(), fields_.end(), key, [](const Field& f, std::string_view k) { return f.key < k; });
        return at != fields_.end() && at->key == key ? &*at : nullptr;
    }
    bool has(std::string_view key) const { return find(key); }
    Shown text(std::string_view key) const { return {find(key), false}; }
    Shown number(std::string_view key) const { return {find(key), true}; }
    /// Absent, or empty text.
    bool empty(std::string_view key) const {
        const Field* f = find(key);
        // Only text can be empty here: a null, a zero or an empty list counts as present.
        return !f || (!f->json && f->value.kind() == TraceValue::Kind::Text && f->value.text().empty());
    }
    bool textIs(std::string_view key, std::string_view value) const {
        const Field* f = find(key);
        return f && !f->json && f->value.kind() == TraceValue::Kind::Text && f->value.text() == value;
    }
    // An absent field, or one that is not a boolean, reads as false, so a switch event without its
    // flag is told as "off".
    bool flag(std::string_view key) const {
        const Field* f = find(key);
        return f && !f->json && f->value.kind() == TraceValue::Kind::Bool && f->value.boolean();
    }
    double real(std::string_view key, double otherwise) const {
        const Field* f = find(key);
        if (!f || f->json) return otherwise;
        switch (f->value.kind()) {
            case TraceValue::Kind::Signed: return double(f->value.whole());
            case TraceValue::Kind::Unsigned: return double(f->value.unsignedWhole());
            case TraceValue::Kind::Real: return f->value.real();
            default: return otherwise;
        }
    }
    // A real is cut toward zero, so 59.9 gives 59. The stored number is expected to fit an int.
    int whole(std::string_view key, int otherwise) const {
        const Field* f = find(key);
        if (!f || f->json) return otherwise;
        switch (f->value.kind()) {
            case TraceValue::Kind::Signed: return int(f->value.whole());
            case TraceValue::Kind::Unsigned: return int(f->value.unsignedWhole());
            case TraceValue::Kind::Real: return int(f->value.real());
            default: return otherwise;
        }
    }
    /// A point, or a list of three numbers.
    bool point(std::string_view key, double (&p)[3]) const {
        // On false, p may already be partly overwritten, as when the third element of a list is
        // not a number. Callers read p only after true.
        const Field* f = find(key);
        if (!f) return false;
        if (!f->json) {
            if (f->value.kind() != TraceValue::Kind::Point) return false;
            const Vec3 v = f->value.point();
            p[0] = v.x, p[1] = v.y, p[2] = v.z;
            return true;
        }
        const nlohmann::json& j = *f->json;
        if (!j.is_array() || j.size() != 3) return false;
        for (size_t i = 0; i < 3; ++i) {
            if (!j[i].is_number()) return false;
            p[i] = j[i].get<double>();
        }
        return true;
    }
    /// A list of values given as JSON, else null.
    const nlohmann::json* list(std::string_view key) const {
        const Field* f = find(key);
        return f && f->json && f->json->is_array() ? f->json : nullptr;
    }
    std::span<const Field> all() const { return fields_; }

private:
    std::span<const Field> fields_;
};

const char* onOff(bool on) { return on ? "on" : "off"; }

// The timeline's words for an event, appended to `out`.
void describe(std::string& out, const EventView& e, const Fields& d) {
    auto line = [&](std::string_view text) { out += text; };
    // Format strings are checked against their arguments at compile time. Both helpers return
    // nothing, which lets a branch write its line and leave in one statement.
    auto put = [&]<class... A>(fmt::format_string<A...> f, A&&... a) { fmt::format_to(std::back_inserter(out), f, std::forward<A>(a)...); };
    const std::string_view type = e.type;
    if (type == "scene") return put("scene {} loaded", d.text("name"));
    if (type == "active") return put("{} switched {}", d.text("object"), onOff(d.flag("active")));
    if (type == "destroyed") return put("{} destroyed", d.text("object"));
    if (type == "damage") return put("{} hurt by {}, health {}", d.text("object"), d.number("amount"), d.number("health"));
    if (type == "death") return put("{} died", d.text("object"));
    if (type == "ai") {
        put("{} {}", d.text("object"), d.text("action"));
        if (!d.empty("detail")) put(": {}", d.text("detail"));
        return;
    }
    if (type == "spider") return put("{} {}: {}", d.text("object"), d.text("action"), d.text("detail"));
    if (type == "doll") return put("{} phase {}", d.text("object"), d.number("phase"));
    if (type == "store") {
        if (d.flag("deleted")) return put("store {} deleted", d.text("key"));
        return put("store {} = {}", d.text("key"), d.number("value"));
    }
    // Shared by the branches that show a position; it has no value until point() returns true.
    double p[3];
    if (type == "sound") {
        put("sound {}", d.text("clip"));
        if (!d.empty("object")) put(" on {}", d.text("object"));
        if (d.point("position", p)) put(" at ({:g}, {:g}, {:g})", p[0], p[1], p[2]);
        return put(" (volume {})", d.number("volume"));
    }
    if (type == "sound-stop") return put("sound on {} stopped", d.text("object"));
    if (type == "particles") return put("particles on {} {}", d.text("object"), d.flag("emitting") ? "started" : "stopped");
    if (type == "anim") return put("animator {}: {} = {}", d.text("object"), d.text("parameter"), d.text("value"));
    if (type == "log") return put("{}: {}", d.text("level"), d.text("text"));
    if (type == "quality") return put("quality level {}", d.number("level"));
    if (type == "resolution") return put("rendering at {}x{}", d.number("width"), d.number("height"));
    if (type == "frame-rate") {
        // A missing target reads as -1 and so lands here too, along with zero and negative
        // targets.
        if (d.whole("target", -1) < 1) return line("frame rate: the platform's default");
        return put("frame rate {} fps", d.number("target"));
    }
    if (type == "vibrate") return line("vibrate");
    if (type == "effect") return put("{} on {} switched {}", d.text("effect"), d.text("object"), onOff(d.flag("enabled")));
    if (type == "light" || type == "renderer") return put("{} {} switched {}", type, d.text("object"), onOff(d.flag("enabled")));
    if (type == "flickering") {
        // A flicker of the object's own active state names just the object; for a light or a
        // renderer the kind comes first, as in "light lamp flickering".
        if (!d.textIs("switch", "active")) put("{} ", d.text("switch"));
        put("{}", d.text("object"));
        const char* state = onOff(d.flag("on"));
        // The two kinds of flickering event are told apart by this field: SwitchFilter::settle()
        // adds "since" when a flicker ends, while the event that opens one has none.
        if (d.has("since"))
            return put(" stopped flickering: {} since {:.3f} ({} switches not shown)", state, d.real("since", 0.0), d.whole("switches", 0));
        return put(" flickering (now {}; quiet until it rests {:g} s)", state, SwitchFilter::kRest);
    }
    if (type == "dissolve") {
        if (d.textIs("state", "started")) return put("{} dissolving from power {:.4g}", d.text("object"), d.real("power", 0.0));
        return put("{} dissolve {} at power {:.4g}", d.text("object"), d.text("state"), d.real("power", 0.0));
    }
    if (type == "shader") return put("{} shader {}", d.text("object"), d.text("shader"));
    if (type == "portal") return put("portal {} {}", d.text("object"), d.flag("open") ? "opened" : "shut");
    if (type == "door") return put("door {} {}", d.text("object"), d.text("state"));
    if (type == "item") return put("item {} {}", d.text("object"), d.text("state"));
    if (type == "key") return put("key {} taken: {} unlocked", d.text("object"), d.text("door"));
    if (type == "quest") return put("quest {} = {} ({})", d.text("counter"), d.number("count"), d.text("object"));
    if (type == "collider") return put("collider of {} switched {}", d.text("object"), onOff(d.flag("enabled")));
    if (type == "teleport") {
        put("{} teleported from {} to {}", d.text("object"), d.text("from"), d.text("to"));
        if (d.point("position", p)) put(" at ({:g}, {:g}, {:g})", p[0], p[1], p[2]);
        return;
    }
    if (type == "walk") {
        put("{} walk {}", d.text("object"), d.text("state"));
        if (d.point("position", p)) put(" at ({:g}, {:g}, {:g})", p[0], p[1], p[2]);
        if (!d.empty("by")) put(" by {}", d.text("by"));
        return;
    }
    if (type == "camera") return put("camera {} switched {}", d.text("object"), onOff(d.flag("enabled")));
    if (type == "inspect") {
        put("inspect {}: {}, {}; components: ", d.text("object"), d.flag("active") ? "active" : "inactive",
            d.flag("visible") ? "visible" : "not visible");
        const nlohmann::json* components = d.list("components");
        if (!components || components->empty()) return line("none");
        for (const nlohmann::json& c : *components) {
            // A separator goes before every component but the first, which is known by its
            // address.
            if (&c != &components->front()) line(", ");
            if (c.is_string()) out += c.get_ref<const std::string&>();
            else out += c.dump();
        }
        return;
    }
    if (type == "hash") return put("state hash {}", d.text("hash"));
    // Types added later read well enough as their fields.
    put("{} ", type);
    // Data that is not an object yields no fields in gather(), so it is printed whole; otherwise
    // the line would end in an empty pair of braces.
    if (e.data && !e.data->is_object()) out += e.data->dump();
    else writeObject(std::back_inserter(out), d.all());
}

// The JSON event's own text, for the filters' JSON side.
std::string textOf(const nlohmann::json& j, const char* key) {
    // An absent key gives empty text. A value that is not a string is used as its JSON, so the
    // number 7 becomes "7", the same key shownText() makes from a plain field.
    auto it = j.find(key);
    if (it == j.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

// The key is built in a member to reuse its room, so the reference returned changes with the next
// call. The newline keeps the type and the object apart.
const std::string& SwitchFilter::keyOf(std::string_view type, std::string_view object) {
    key_.assign(type);
    key_ += '\n';
    key_.append(object);
    return key_;
}

// Looks through the few gates used last without building a key or searching the map. Null only
// means the gate is not among them; it may still be in the map.
SwitchFilter::Gate* SwitchFilter::recentGate(std::string_view type, std::string_view object) const {
    const size_t size = type.size() + 1 + object.size();
    for (const Recent& r : recent_) {
        // Once the sizes agree, the three tests below cover the whole key and the index of the
        // newline is in range. For "light" and "lamp" the key must be 5 + 1 + 4 = 10 characters.
        if (!r.key || r.key->size() != size) continue;
        const std::string_view k(*r.key);
        if (k.starts_with(type) && k[type.size()] == '\n' && k.ends_with(object)) return r.gate;
    }
    return nullptr;
}

SwitchFilter::Verdict SwitchFilter::admit(double t, std::string_view type, std::string_view object, bool on) {
    // What is gone does not come to rest: a new scene forgets every flicker, a destroyed object
    // its own.
    // A gate that goes lends its node (and the room of its strings) to the next one made.
    if (type == "scene") {
        // The recent entries and the flickering list point into map nodes, so both are cleared
        // before the nodes are taken out and lent to other keys.
        forgetRecent();
        flickering_.clear();
        while (!gates_.empty()) spare_.push_back(gates_.extract(gates_.begin()));
        return Verdict::Pass;
    }
    if (type == "destroyed") {
        forgetRecent();
        // A gate's object text is set when it starts to flicker, so it can be relied on for every
        // gate in this list. The gates must leave the list before their nodes are extracted below.
        std::erase_if(flickering_, [&](Gate* g) { return g->object == object; });
        // An object can have one gate for each kind of switch. A kind that isSwitch() accepts but
        // this list lacks would keep its gate, and its timing, after the object is gone.
        for (const char* switchType : {"active", "light", "renderer"})
            if (auto it = gates_.find(keyOf(switchType, object)); it != gates_.end()) spare_.push_back(gates_.extract(it));
        return Verdict::Pass;
    }
    if (!isSwitch(type)) return Verdict::Pass;
    return admitSwitch(t, type, object, on);
}

// Decides one switch by the time since the last one of the same type and object. With gaps shorter
// than kRest, the first passes, the second passes with quick at 1, the third brings quick to 2 and
// returns Flicker, and the fourth is dropped with left at 1. A gap of kRest or more starts the
// count over.
SwitchFilter::Verdict SwitchFilter::admitSwitch(double t, std::string_view type, std::string_view object, bool on) {
    Gate* found = recentGate(type, object);
    if (!found) {
        // keyOf() leaves the key in key_, which the insertions below use again; nothing in between
        // may call it for another gate.
        auto it = gates_.find(keyOf(type, object));
        if (it == gates_.end()) {
            if (spare_.empty()) {
                it = gates_.emplace(key_, Gate{}).first;
                if (spare_.capacity() < gates_.size()) spare_.reserve(2 * gates_.size());  // room to lend them all
            } else {
                auto node = std::move(spare_.back());
                spare_.pop_back();
                // A key can be changed only while its node is outside the map. Assigning to it
                // reuses the string's room.
                node.key() = key_;
                Gate& g = node.mapped();
                // The lent gate still holds its former object's state. Its type and object texts
                // may stay, since they are overwritten before the gate enters the flickering list.
                g.last = 0, g.seen = false, g.quick = 0, g.flickering = false, g.on = false, g.left = 0;
                it = gates_.insert(std::move(node)).position;
            }
        }
        found = &it->second;
        // The cache is a ring, so the oldest entry is replaced. Its pointers stay valid as other
        // gates come and go, because map nodes do not move.
        recent_[recentNext_] = {&it->first, found};
        recentNext_ = (recentNext_ + 1) % recent_.size();
    }
    Gate& g = *found;
    // A microsecond of slack: frame times are sums of 1/60 s and rarely land exactly.
    const bool quick = g.seen && t - g.last < kRest - 1e-6;
    g.seen = true;
    g.last = t;
    g.on = on;
    // After a rest the switch is told as an ordinary event. If a flicker was still open it ends
    // here without a closing line, and the count in left is not reported.
    if (!quick) {
        g.quick = 0;
        if (g.flickering) std::erase(flickering_, &g);  // settle() had not run yet: this tells it
        g.flickering = false;
        return Verdict::Pass;
    }
    if (g.flickering) {
        ++g.left;
        // earliestLast_ is a lower bound on the last switch of all flickering gates. It is not
        // raised when the earliest gate switches again; settle() then merely scans the list once
        // and works it out anew.
        earliestLast_ = std::min(earliestLast_, t);
        return Verdict::Drop;
    }
    if (++g.quick >= 2) {
        g.flickering = true;
        g.left = 0;
        // The texts are copied because the arguments are views, while settle() needs them frames
        // later.
        g.type.assign(type);
        g.object.assign(object);
        // With no gate flickering, the old bound belongs to flickers already over, so it starts
        // again from t.
        earliestLast_ = flickering_.empty() ? t : std::min(earliestLast_, t);
        flickering_.push_back(&g);
        return Verdict::Flicker;
    }
    return Verdict::Pass;
}

// The same filter for events held as JSON. On Flicker the event is rewritten in place, so the
// caller writes it out as a "flickering" event.
bool SwitchFilter::pass(TraceEvent& e) {
    const std::string object = textOf(e.data, "object");
    const bool on = e.type == "active" ? e.data.value("active", false) : e.data.value("enabled", false);
    switch (admit(e.t, e.type, object, on)) {
        case Verdict::Drop: return false;
        case Verdict::Flicker:
            // The data takes the old type as "switch", so it must be built before e.type is
            // overwritten.
            e.data = {{"object", object}, {"switch", e.type}, {"on", on}};
            e.type = "flickering";
            return true;
        case Verdict::Pass: return true;
    }
    return true;
}

void SwitchFilter::settle(double now, int64_t frame, const EventEmit& emit) {
    // None has rested while the one switched longest ago has not (a later switch is no nearer
    // its rest): most frames end here.
    if (flickering_.empty() || now - earliestLast_ < kRest - 1e-6) return;
    // The predicate also resets gates and emits events while the list is being compacted, so emit
    // must not lead back into admit(), which changes the same list.
    std::erase_if(flickering_, [&](Gate* g) {
        if (now - g->last < kRest - 1e-6) return false;
        g->flickering = false;
        g->quick = 0;
        if (g->left == 0) return true;  // it rests as the flickering line told
        // These fields live on the stack and the view only refers to them, so emit has to use them
        // before it returns. "since" is the time of the last switch, while the event itself is
        // stamped with now.
        const TraceField fields[] = {
            {"object", g->object}, {"switch", g->type}, {"on", g->on}, {"since", roundedTime(g->last)}, {"switches", g->left}};
        emit(EventView{now, frame, "flickering", fields});
        return true;
    });
    // Gates may have left, so the bound is taken afresh from those that remain. With none left it
    // keeps its old value, which is not read while the list is empty.
    for (const Gate* g : flickering_) earliestLast_ = g == flickering_.front() ? g->last : std::min(earliestLast_, g->last);
}

bool RepeatFilter::pass(const TraceEvent& event) {
    // Checked here as well as in admit() so that other events do not pay for building the two
    // texts.
    if (event.type != "ai") return true;
    return admit(event.t, event.type, textOf(event.data, "object"), textOf(event.data, "action"));
}

// Lets the first kFree events of an object and action through in full, then drops and counts the
// rest until settle() closes the window.
bool RepeatFilter::admit(double t, std::string_view type, std::string_view object, std::string_view action) {
    if (type != "ai") return true;
    key_.assign(object);
    key_ += '\n';
    key_.append(action);
    auto it = runs_.find(key_);
    if (it == runs_.end()) {
        // A run that went quiet lends its node (and the room of its strings) to the new one.
        if (spare_.empty()) {
            it = runs_.emplace(key_, Run{}).first;
            if (spare_.capacity() < runs_.size()) spare_.reserve(2 * runs_.size());  // room to lend them all
        } else {
            auto node = std::move(spare_.back());
            spare_.pop_back();
            node.key() = key_;
            // Both counts at zero mark the run as new, which makes the code below fill in its
            // texts and start time.
            node.mapped().told = node.mapped().held = 0;
            it = runs_.insert(std::move(node)).position;
        }
    }
    Run& r = it->second;
    // True only for a new run: settle() leaves told at kFree for one that goes on, so its window
    // start is not moved by later events.
    if (r.told == 0 && r.held == 0) {
        r.object.assign(object);
        r.action.assign(action);
        r.since = t;
    }
    if (r.told < kFree) {
        ++r.told;
        return true;
    }
    ++r.held;
    return false;
}

void RepeatFilter::settle(double now, int64_t frame, const EventEmit& emit) {
    for (auto it = runs_.begin(); it != runs_.end();) {
        Run& r = it->second;
        // The small slack absorbs rounding in summed frame times, so a window ending on this frame
        // is not put off to the next.
        if (now < r.since + kWindow - 1e-9) {
            ++it;
            continue;
        }
        // Nothing was held back in this window, so the run is forgotten, and the next such event
        // starts a new one and is told in full.
        if (r.held == 0) {
            // The iterator moves on before its old position is extracted; extraction invalidates
            // only the node taken out.
            spare_.push_back(runs_.extract(it++));
            continue;
        }
        detail_.clear();
        // The wording says "second" whatever kWindow is, so the two have to be changed together.
        fmt::format_to(std::back_inserter(detail_), "... repeated {} time{} in the last second", r.held, r.held == 1 ? "" : "s");
        const TraceField fields[] = {{"object", r.object}, {"action", r.action}, {"detail", detail_}};
        emit(EventView{now, frame, "ai", fields});
        // Still going: from now on every one is counted, none told in full, until a quiet window.
        r.since = now;
        r.told = kFree;
        r.held = 0;
        ++it;
    }
}

// Fills fields_ in key order for either form of event. The fields refer to the event's own data,
// so they are good only while that event lives.
void EventWriter::gather(const EventView& e) {
    fields_.clear();
    if (e.data) {
        if (e.data->is_object())
            for (auto it = e.data->begin(); it != e.data->end(); ++it) fields_.push_back(fieldOf(it.key(), it.value()));
        return;  // a JSON object keeps its keys in order, each once
    }
    // In the order of the keys, as a JSON object would keep them; a key given again replaces
    // the value it had.
    for (const TraceField& f : e.fields) {
        // Inserting each field at its sorted place turns "object", "switch", "on" into "object",
        // "on", "switch". Events have few fields, so moving the later ones costs little.
        auto at = std::lower_bound(fields_.begin(), fields_.end(), f.key, [](const Field& a, std::string_view k) { return a.key < k; });
        if (at != fields_.end() && at->key == f.key) at->value = f.value;
        else fields_.insert(at, Field{f.key, f.value});
    }
}

std::string_view EventWriter::eventLine(const EventView& e) {
    gather(e);
    line_.clear();
    // The inserter always appends at the end of line_ and holds no position, so it can be mixed
    // with += and the iterators the writers return can be ignored.
    auto out = std::back_inserter(line_);
    // "t", "frame" and "type" come first; a field of the same name gives its value in their place.
    const Fields d(fields_);
    const Field* t = d.find("t");
    const Field* frame = d.find("frame");
    const Field* type = d.find("type");
    line_ += "{\"t\":";
    if (t) writeValue(out, *t);
    else writeReal(out, roundedTime(e.t));
    line_ += ",\"frame\":";
    if (frame) writeValue(out, *frame);
    else writeWhole(out, e.frame);
    line_ += ",\"type\":";
    if (type) writeValue(out, *type);
    else writeString(out, e.type);
    for (const Field& f : fields_) {
        // The three leading fields are recognised by address and not repeated. A death at
        // 17.7500009 s in frame 1065 comes out as
        // {"t":17.75,"frame":1065,"type":"death","object":"spider"}.
        if (&f == t || &f == frame || &f == type) continue;
        line_ += ',';
        writeString(out, f.key);
        line_ += ':';
        writeValue(out, f);
    }
    line_ += '}';
    return line_;
}

std::string_view EventWriter::timelineLine(const EventView& e) {
    gather(e);
    line_.clear();
    // The time is right-aligned in eight columns with milliseconds, so 17.75 takes two leading
    // spaces; from 10000 s on the column grows wider. It is the event's own time, even if a field
    // named "t" exists.
    fmt::format_to(std::back_inserter(line_), "{:8.3f}  ", e.t);
    describe(line_, e, Fields(fields_));
    return line_;
}

// Returns the field's text itself, or a view of scratch when the value had to be written out, so
// scratch must outlive the result and not be shared by two results in use. An absent key gives an
// empty view.
std::string_view shownText(std::span<const TraceField> fields, std::string_view key, std::string& scratch) {
    const TraceField* found = nullptr;
    // The search goes on after a match so that the last field of a repeated key counts, as in
    // gather().
    for (const TraceField& f : fields)
        if (f.key == key) found = &f;
    if (!found) return {};
    if (found->value.kind() == TraceValue::Kind::Text) return found->value.text();
    scratch.clear();
    writeValue(std::back_inserter(scratch), Field{key, found->value});
    return scratch;
}

// The writer is a temporary and the view points into its buffer, so the text is copied before the
// statement ends.
std::string eventLine(const TraceEvent& event) { return std::string(EventWriter().eventLine(event.view())); }

std::string timelineLine(const TraceEvent& event) { return std::string(EventWriter().timelineLine(event.view())); }

// Uses the same time column as timelineLine(), so notes line up with events; a change to one
// format needs the other changed too.
std::string timelineNote(double t, std::string_view text) { return fmt::format("{:8.3f}  {}", t, text); }

}  // namespace gloam::app
