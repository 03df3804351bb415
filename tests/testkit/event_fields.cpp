/*
 * Compares expected fields with a parsed JSON event and prints them for failure messages.
 * hasFields looks up each expected name and leaves the value to FieldValue::matches, while
 * describe joins the dumps into one object; both take the fields in the order given.
 */
#include "event_fields.h"

#include <nlohmann/json.hpp>

#include <istream>

namespace gloam::testing {

bool FieldValue::matches(const nlohmann::json& value) const {
    switch (kind_) {
    case Kind::Text: return value.is_string() && value.get_ref<const std::string&>() == text_;
    case Kind::Bool: return value.is_boolean() && value.get<bool>() == (number_ != 0);
    // Integers and reals both compare as double, so an expected 14 matches 14 and 14.0, but not
    // true or "14".
    case Kind::Number: return value.is_number() && value.get<double>() == number_;
    }
    return false;
}

std::string FieldValue::dump() const {
    switch (kind_) {
    case Kind::Text: return nlohmann::json(text_).dump();
    case Kind::Bool: return number_ != 0 ? "true" : "false";
    case Kind::Number: {
        // A whole number prints without a fraction, 14.0 as 14; others, such as 1.5, go through
        // the JSON library.
        if (number_ == double(static_cast<long long>(number_))) return std::to_string(static_cast<long long>(number_));
        return nlohmann::json(number_).dump();
    }
    }
    return "";
}

nlohmann::json parseJson(const std::string& text) { return nlohmann::json::parse(text); }
nlohmann::json parseJson(std::istream& in) { return nlohmann::json::parse(in); }
nlohmann::json parseJson(std::istream&& in) { return nlohmann::json::parse(in); }

bool hasFields(const nlohmann::json& event, const EventFields& fields) {
    if (!event.is_object()) return false;
    for (const auto& [name, value] : fields) {
        auto it = event.find(name);
        if (it == event.end() || !value.matches(*it)) return false;
    }
    return true;
}

std::string describe(const EventFields& fields) {
    std::string out = "{";
    for (const auto& [name, value] : fields) {
        if (out.size() > 1) out += ",";
        out += nlohmann::json(name).dump() + ":" + value.dump();
    }
    return out + "}";
}

}  // namespace gloam::testing
