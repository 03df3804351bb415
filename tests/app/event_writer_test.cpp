// The event writer: the event log's lines and the timeline's, written from an event's typed
// fields, byte for byte what they were when every event was built as a JSON object and dumped
// (key order, number formats, escapes), and the same from an event given as JSON.
#include "Timeline.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace gloam;
using namespace gloam::app;
using namespace std::string_view_literals;

namespace {

// Puts a table of typed events through one EventWriter and compares the JSON event line and the
// readable timeline line with exact strings, then does the same through the free functions, which
// take a TraceEvent with JSON data. The table's order matters, because time and frame count up
// from case to case and are part of the expected text. The other tests cover nested JSON data,
// random numbers held against the JSON library's own dump, and bytes that aren't valid UTF-8. A
// change of key order, rounding or spacing fails here.
struct Case {
    const char* type;
    TraceFields fields;
    std::string_view line;      // the event log's
    // A view rather than a C string, because the control character case has raw NUL bytes in its
    // timeline, one of them last. The sv suffix on that literal counts them; as a C string it
    // would end at the first.
    std::string_view timeline;  // the timeline's
};

// The lines as the program wrote them before the writer, when each event went through a JSON
// object: keys in order after "t", "frame" and "type" (a field of one of those names takes its
// place), a key given twice its last value, floats at their double's shortest digits, NaN and
// infinities as null, control characters escaped, UTF-8 as it is.
const Case kCases[] = {
    {"door", {{"object", "Gate"}, {"state", "opening"}},
     R"({"t":4.517,"frame":271,"type":"door","object":"Gate","state":"opening"})", "   4.517  door Gate opening"},
    {"damage", {{"object", "Player"}, {"amount", 12.5f}, {"health", 87.25f}},
     R"({"t":4.533667,"frame":272,"type":"damage","amount":12.5,"health":87.25,"object":"Player"})",
     "   4.534  Player hurt by 12.5, health 87.25"},
    {"damage", {{"object", "Player"}, {"amount", 10}, {"health", 0.1f}},
     R"({"t":4.550333,"frame":273,"type":"damage","amount":10,"health":0.10000000149011612,"object":"Player"})",
     "   4.550  Player hurt by 10, health 0.1"},
    {"sound", {{"object", "Doll"}, {"clip", "laugh"}, {"volume", 0.8f}, {"position", Vec3{1.5f, -2, 0.1f}}},
     R"({"t":4.567,"frame":274,"type":"sound","clip":"laugh","object":"Doll","position":[1.5,-2.0,0.10000000149011612],"volume":0.800000011920929})",
     "   4.567  sound laugh on Doll at (1.5, -2, 0.1) (volume 0.8)"},
    {"sound", {{"clip", "drip"}, {"volume", 1.0}},
     R"({"t":4.583667,"frame":275,"type":"sound","clip":"drip","volume":1.0})", "   4.584  sound drip (volume 1)"},
    {"store", {{"key", "lang"}, {"value", 3}}, R"({"t":4.600333,"frame":276,"type":"store","key":"lang","value":3})",
     "   4.600  store lang = 3"},
    {"store", {{"key", "lang"}, {"deleted", true}}, R"({"t":4.617,"frame":277,"type":"store","deleted":true,"key":"lang"})",
     "   4.617  store lang deleted"},
    {"doll", {{"object", "Baby"}, {"phase", 2}}, R"({"t":4.633667,"frame":278,"type":"doll","object":"Baby","phase":2})",
     "   4.634  Baby phase 2"},
    {"ai", {{"object", "Hound"}, {"action", "patrol"}, {"detail", "heading for \"WP\\2\"\n\tnext"}},
     R"({"t":4.650333,"frame":279,"type":"ai","action":"patrol","detail":"heading for \"WP\\2\"\n\tnext","object":"Hound"})",
     "   4.650  Hound patrol: heading for \"WP\\2\"\n\tnext"},
    {"ai", {{"object", "Hound"}, {"action", "idle"}, {"detail", ""}},
     R"({"t":4.667,"frame":280,"type":"ai","action":"idle","detail":"","object":"Hound"})", "   4.667  Hound idle"},
    {"log", {{"level", "warning"}, {"text", "ctl \x01\x1f\x7f\b\f\r and \xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80 \0 nul\0"sv}},
     "{\"t\":4.683667,\"frame\":281,\"type\":\"log\",\"level\":\"warning\",\"text\":\"ctl \\u0001\\u001f\x7f\\b\\f\\r and "
     "\xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80 \\u0000 nul\\u0000\"}",
     "   4.684  warning: ctl \x01\x1f\x7f\b\f\r and \xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80 \0 nul\0"sv},
    {"quality", {{"level", int64_t(-3)}}, R"({"t":4.700333,"frame":282,"type":"quality","level":-3})",
     "   4.700  quality level -3"},
    {"quality", {{"level", std::numeric_limits<uint64_t>::max()}},
     R"({"t":4.717,"frame":283,"type":"quality","level":18446744073709551615})", "   4.717  quality level 18446744073709551615"},
    {"resolution", {{"width", 1280}, {"height", 720}},
     R"({"t":4.733667,"frame":284,"type":"resolution","height":720,"width":1280})", "   4.734  rendering at 1280x720"},
    {"frame-rate", {{"target", -1}}, R"({"t":4.750333,"frame":285,"type":"frame-rate","target":-1})",
     "   4.750  frame rate: the platform's default"},
    {"frame-rate", {{"target", 30}}, R"({"t":4.767,"frame":286,"type":"frame-rate","target":30})",
     "   4.767  frame rate 30 fps"},
    {"flickering", {{"object", "Lamp"}, {"switch", "light"}, {"on", true}},
     R"({"t":4.783667,"frame":287,"type":"flickering","object":"Lamp","on":true,"switch":"light"})",
     "   4.784  light Lamp flickering (now on; quiet until it rests 1 s)"},
    {"flickering", {{"object", "Ghost"}, {"switch", "active"}, {"on", false}, {"since", 1.3}, {"switches", 4}},
     R"({"t":4.800333,"frame":288,"type":"flickering","object":"Ghost","on":false,"since":1.3,"switch":"active","switches":4})",
     "   4.800  Ghost stopped flickering: off since 1.300 (4 switches not shown)"},
    {"walk", {{"object", "Player"}, {"state", "arrived"}, {"position", Vec3{2, 0, -7.25f}}, {"by", "Lamp"}},
     R"({"t":4.817,"frame":289,"type":"walk","by":"Lamp","object":"Player","position":[2.0,0.0,-7.25],"state":"arrived"})",
     "   4.817  Player walk arrived at (2, 0, -7.25) by Lamp"},
    {"teleport", {{"object", "Player"}, {"from", "A"}, {"to", "B"}, {"position", Vec3{0, 0, 0}}},
     R"({"t":4.833667,"frame":290,"type":"teleport","from":"A","object":"Player","position":[0.0,0.0,0.0],"to":"B"})",
     "   4.834  Player teleported from A to B at (0, 0, 0)"},
    {"dissolve", {{"object", "Fig"}, {"state", "started"}, {"power", 0.123456f}},
     R"({"t":4.850333,"frame":291,"type":"dissolve","object":"Fig","power":0.12345600128173828,"state":"started"})",
     "   4.850  Fig dissolving from power 0.1235"},
    {"active", {{"object", "Door"}, {"active", true}}, R"({"t":4.867,"frame":292,"type":"active","active":true,"object":"Door"})",
     "   4.867  Door switched on"},
    {"light", {{"object", "Torch"}, {"enabled", false}},
     R"({"t":4.883667,"frame":293,"type":"light","enabled":false,"object":"Torch"})", "   4.884  light Torch switched off"},
    {"hash", {{"frame", 77}, {"hash", "00ff"}}, R"({"t":4.900333,"frame":77,"type":"hash","hash":"00ff"})",
     "   4.900  state hash 00ff"},
    {"odd",
     {{"z", 1}, {"a", std::numeric_limits<double>::quiet_NaN()}, {"m", std::numeric_limits<double>::infinity()}, {"n", -0.0},
      {"big", 1e20}, {"small", 1e-7}, {"mid", 123456789.0}, {"neg", -0.5f}, {"b", nullptr}, {"k", "x"}, {"z", "again"},
      {"t", 9.5}, {"type", "shadow"}},
     R"({"t":9.5,"frame":295,"type":"shadow","a":null,"b":null,"big":1e+20,"k":"x","m":null,"mid":123456789.0,"n":-0.0,"neg":-0.5,"small":1e-07,"z":"again"})",
     R"(   4.917  odd {"a":null,"b":null,"big":1e+20,"k":"x","m":null,"mid":123456789.0,"n":-0.0,"neg":-0.5,"small":1e-07,"t":9.5,"type":"shadow","z":"again"})"},
    {"odd", {}, R"({"t":4.933667,"frame":296,"type":"odd"})", "   4.934  odd {}"},
};

TEST(EventWriter, WritesTheLinesTheJsonEventsWere) {
    EventWriter writer;
    // The extra 1e-10 makes rounding visible: the event line must say 4.517. The second case runs
    // at 4.5336666668, written as 4.533667 in the event line (six decimals, trailing zeros
    // dropped) and as 4.534 in the timeline (three decimals, zeros kept, as in 4.700).
    double t = 4.5170000001;
    int64_t frame = 271;
    for (const Case& c : kCases) {
        // The event's own t, frame and type are separate from fields of the same names. In the
        // hash case frame 294 gives way to the field's 77. In the last odd case with fields, t and
        // type are replaced in the event line, while the timeline still starts with 4.917 and odd
        // and lists both fields among the data.
        const EventView typed{t, frame, c.type, c.fields};
        EXPECT_EQ(writer.eventLine(typed), c.line) << c.type;
        EXPECT_EQ(writer.timelineLine(typed), c.timeline) << c.type;
        // The same event given as JSON (a tool's, inspect's) is written alike.
        const TraceEvent kept{t, frame, c.type, gloam::testing::traceData(c.fields)};
        EXPECT_EQ(eventLine(kept), c.line) << c.type;
        EXPECT_EQ(timelineLine(kept), c.timeline) << c.type;
        // A case is one 1/60 s step and one frame later than the case before it. One put into the
        // middle of the table shifts t and frame in the expected lines after it, so new cases are
        // easiest to add at the end.
        t += 1.0 / 60;
        ++frame;
    }
}

TEST(EventWriter, WritesListsAndObjectsGivenAsJson) {
    // The JSON library takes a brace list for an object when its elements are all pairs that start
    // with a string, and otherwise for an array. So animator becomes an object, while components
    // (two plain strings) and position (three numbers) become arrays.
    const TraceEvent inspect{12.25, 735, "inspect",
                             {{"object", "Crate"},
                              {"active", true},
                              {"visible", false},
                              {"components", {"Renderer", "Collider"}},
                              {"position", {1.25, 0.0, -3.0}},
                              {"animator", {{"state", "Idle"}, {"time", 0.5}}}}};
    EXPECT_EQ(eventLine(inspect),
              R"({"t":12.25,"frame":735,"type":"inspect","active":true,"animator":{"state":"Idle","time":0.5},"components":["Renderer","Collider"],"object":"Crate","position":[1.25,0.0,-3.0],"visible":false})");
    EXPECT_EQ(timelineLine(inspect), "  12.250  inspect Crate: active, not visible; components: Renderer, Collider");
    const TraceEvent sound{12.25, 735, "sound", {{"clip", "drip"}, {"position", {1.25, 0.5, -3.0}}, {"volume", 1}}};
    // The volume is an integer here and stays 1, where the table's 1.0 is written as 1.0.
    EXPECT_EQ(eventLine(sound), R"({"t":12.25,"frame":735,"type":"sound","clip":"drip","position":[1.25,0.5,-3.0],"volume":1})");
    EXPECT_EQ(timelineLine(sound), "  12.250  sound drip at (1.25, 0.5, -3) (volume 1)");
    // Null data differs from an empty set of fields. Neither adds keys to the event line, but the
    // timeline ends in null here and in {} for the table's last case.
    const TraceEvent bare{12.25, 735, "mystery", nullptr};
    EXPECT_EQ(eventLine(bare), R"({"t":12.25,"frame":735,"type":"mystery"})");
    EXPECT_EQ(timelineLine(bare), "  12.250  mystery null");
}

// Numbers of every size and sign, as the JSON library writes them.
TEST(EventWriter, WritesNumbersAsTheJsonLibraryDoes) {
    std::mt19937_64 bits(15);
    EventWriter writer;
    // Writes the value as the single field v and expects the text of the library's dump. A failed
    // ASSERT leaves only the lambda, so the loop goes on to the next number after a mismatch.
    auto expectSame = [&](TraceValue value, const nlohmann::json& asJson) {
        const TraceField fields[] = {{"v", value}};
        const std::string want = R"({"t":1.0,"frame":1,"type":"n","v":)" + asJson.dump() + "}";
        ASSERT_EQ(writer.eventLine({1.0, 1, "n", fields}), want);
    };
    for (int i = 0; i < 20000; ++i) {
        const uint64_t b = bits();
        double d;
        // Copying raw bits reaches the whole range of exponents, which a uniform range of values
        // would not. Patterns that are NaN or infinite are passed over; the table has those,
        // written as null.
        std::memcpy(&d, &b, sizeof d);
        if (std::isfinite(d)) expectSame(d, d);
        float f;
        const uint32_t b32 = uint32_t(b >> 32);
        std::memcpy(&f, &b32, sizeof f);
        // The expected value is widened to double first, because a float is written with its
        // double's digits: 0.1f gives 0.10000000149011612.
        if (std::isfinite(f)) expectSame(f, double(f));
        // The remainder is 0 to 2000000, so the values run from -1000 to 1000 in thousandths:
        // 1012500 gives 12.5. The cast to int64_t must come before the subtraction, or a small
        // remainder would wrap round as unsigned.
        const double everyday = double(int64_t(b % 2000001) - 1000000) / 1000;  // what a game writes
        expectSame(everyday, everyday);
        expectSame(float(everyday), double(float(everyday)));
        // The same 64 bits go in as signed and then as unsigned. With the top bit set, the first
        // must come out negative and the second above the int64_t range.
        expectSame(int64_t(b), int64_t(b));
        expectSame(b, b);
    }
}

TEST(EventWriter, WritesABrokenUtf8ByteAsAReplacementCharacter) {
    EventWriter writer;
    // 0xFF can't occur in UTF-8, and 0xC3 opens a two-byte sequence that the end of the text cuts
    // off. Each becomes U+FFFD, the bytes EF BF BD, and the text around them stays.
    const TraceField fields[] = {{"text", "bad \xFF and cut \xC3"sv}};
    const std::string_view line = writer.eventLine({0, 0, "log", fields});
    EXPECT_EQ(line, "{\"t\":0.0,\"frame\":0,\"type\":\"log\",\"text\":\"bad \xEF\xBF\xBD and cut \xEF\xBF\xBD\"}");
    // The library's parser throws on invalid UTF-8, so the line has to be readable as JSON again.
    EXPECT_NO_THROW((void)nlohmann::json::parse(line));
}

}  // namespace
