#pragma once
// The fields an expected event carries, for tests that read the event log or the trace:
//
//   EventFields want{{"object", "Relic01"}, {"state", "activated"}, {"count", 14}};
//   EXPECT_TRUE(hasFields(event, want)) << describe(want);
//
// A light list of names and values (text, numbers, true/false), so that a test's tables of
// expected events do not build JSON values in the test's own code: JSON's braced initialisers are
// slow to compile, and a table of them made a test file of a hundred lines cost a quarter of a
// minute. The comparison and the text are compiled once, in the testkit.

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace gloam::testing {

/// One expected value: text, a number (compared as numbers are in JSON) or true/false.
class FieldValue {
public:
    FieldValue(const char* text) : kind_(Kind::Text), text_(text) {}
    FieldValue(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    FieldValue(bool b) : kind_(Kind::Bool), number_(b ? 1 : 0) {}
    FieldValue(int n) : kind_(Kind::Number), number_(n) {}
    FieldValue(long n) : kind_(Kind::Number), number_(double(n)) {}
    FieldValue(long long n) : kind_(Kind::Number), number_(double(n)) {}
    FieldValue(double n) : kind_(Kind::Number), number_(n) {}
    FieldValue(float n) : kind_(Kind::Number), number_(n) {}

    /// Whether a JSON value is this one.
    bool matches(const nlohmann::json& value) const;
    /// As JSON text: "text", 14, true.
    std::string dump() const;

private:
    enum class Kind { Text, Number, Bool } kind_;
    std::string text_;
    double number_ = 0;
};

using EventFields = std::vector<std::pair<std::string, FieldValue>>;

/// JSON text read into a value (nlohmann's parse, compiled once here: its parser is the heaviest
/// part of the JSON library to compile). Throws on malformed text, as parse does.
nlohmann::json parseJson(const std::string& text);
/// The same for a stream (a file's whole text).
nlohmann::json parseJson(std::istream& in);
nlohmann::json parseJson(std::istream&& in);

/// Whether `event` (a JSON object) has each of `fields` with its value; other fields may be anything.
bool hasFields(const nlohmann::json& event, const EventFields& fields);
/// The fields as a JSON object's text, for failure messages: {"object":"Relic01","state":"activated"}.
std::string describe(const EventFields& fields);

}  // namespace gloam::testing
