/*
 * Turns the text of an input script into commands sorted by the moment they are due. Each line
 * loses its comment and outer blanks and is split into words; the first word gives the time, the
 * second is looked up in kVerbs, and a switch on the verb checks and stores the rest. The first
 * bad line ends the parse, so a caller gets either the whole script or none of it, with a message.
 * The same table serves verbName and the usage text in messages.
 */
#include "InputScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>

namespace gloam::app {

namespace {

struct Verbs {
    const char* name;
    InputCommand::Verb verb;
    const char* usage;
};
// A new verb needs a row here, a case in parseInputScript's switch, and its name in the
// unknown-verb message, whose list is written out by hand.
constexpr Verbs kVerbs[] = {
    {"tap", InputCommand::Verb::Tap, "tap <target>"},
    {"send", InputCommand::Verb::Send, "send <target> <operation> [number]"},
    {"activate", InputCommand::Verb::Activate, "activate <target>"},
    {"deactivate", InputCommand::Verb::Deactivate, "deactivate <target>"},
    {"inspect", InputCommand::Verb::Inspect, "inspect <target>"},
    {"key", InputCommand::Verb::Key, "key <name>"},
    {"accel", InputCommand::Verb::Accel, "accel <x> <y> <z>"},
    {"walk", InputCommand::Verb::Walk, "walk <x> <z>"},
    {"look", InputCommand::Verb::Look, "look <yaw> <pitch>"},
    {"place", InputCommand::Verb::Place, "place <x> <y> <z>"},
    {"stick", InputCommand::Verb::Stick, "stick <x> <y>"},
    {"press", InputCommand::Verb::Press, "press <x> <y>"},
    {"release", InputCommand::Verb::Release, "release [<x> <y>]"},
    {"quit", InputCommand::Verb::Quit, "quit"},
    {"pause", InputCommand::Verb::Pause, "pause"},
    {"resume", InputCommand::Verb::Resume, "resume"},
    {"shot", InputCommand::Verb::Shot, "shot <file.png>"},
};

// Splits at blanks; "..." keeps blanks inside one word. False for an unclosed quote.
bool splitWords(const std::string& s, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        std::string w;
        // A quote counts only where a word begins: "A B"C gives the words A B and C, but x"A B"
        // gives x"A and B". An empty pair of quotes gives an empty word.
        if (s[i] == '"') {
            size_t end = s.find('"', i + 1);
            if (end == std::string::npos) return false;
            w = s.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) w += s[i++];
        }
        words.push_back(std::move(w));
    }
    return true;
}

// Accepts a string only when all of it is one finite number, so 1.5x fails because reading stops
// before its end. from_chars takes no leading plus, hence the skip, but it does read inf and nan,
// which isfinite then refuses.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    const char* first = s.data();
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

// Cuts a comment: '#' outside quotes.
std::string withoutComment(const std::string& line) {
    // Outside quotes a '#' cuts even in the middle of a word: tap Door#2 becomes tap Door. A name
    // holding one must be quoted.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        else if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

// The '\r' matters for files with Windows line ends, since getline removes just the '\n'.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

const char* verbName(InputCommand::Verb verb) {
    for (auto& v : kVerbs)
        if (v.verb == verb) return v.name;
    return "?";
}

std::optional<InputScript> parseInputScript(std::istream& in, const std::string& fileName, std::string& error) {
    InputScript script;
    std::string raw;
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being read when it is called.
    // The nullopt converts to the parser's own return type.
    auto fail = [&](const std::string& what) {
        error = fmt::format("{}:{}: {}", fileName, lineNo, what);
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string text = trimmed(withoutComment(raw));
        if (text.empty()) continue;
        std::vector<std::string> w;
        if (!splitWords(text, w)) return fail("a quote is not closed");
        InputCommand c;
        c.line = lineNo;
        c.text = text;
        // "<seconds>+<frames>": frames after the first one at that time (game time stood still).
        std::string seconds = w[0];
        // The last '+' splits the word: 12.5+3 is 12.5 seconds and 3 frames. A '+' in first place
        // is a sign and one after an e belongs to the exponent, so 1e+3 stays 1000 seconds.
        if (const size_t plus = seconds.rfind('+');
            plus != std::string::npos && plus > 0 && seconds[plus - 1] != 'e' && seconds[plus - 1] != 'E') {
            const std::string frames = seconds.substr(plus + 1);
            // An overflowing count sets ec, and the comparison with the end refuses leftovers such
            // as 3x.
            auto [p, ec] = std::from_chars(frames.data(), frames.data() + frames.size(), c.frames);
            if (frames.empty() || ec != std::errc() || p != frames.data() + frames.size() || c.frames < 0)
                return fail(fmt::format("expected a count of frames after the '+' of '{}'", w[0]));
            seconds.resize(plus);
        }
        if (!parseNumber(seconds, c.time) || c.time < 0)
            return fail(fmt::format("expected the time in seconds (0 or more) first, got '{}'", w[0]));
        if (w.size() < 2) return fail("expected a verb after the time");
        const Verbs* verb = nullptr;
        for (auto& v : kVerbs)
            if (w[1] == v.name) verb = &v;
        if (!verb)
            return fail(fmt::format("unknown verb '{}' (verbs: tap, send, activate, deactivate, inspect, key, "
                                    "accel, walk, look, place, stick, press, release, quit, pause, resume, shot)",
                                    w[1]));
        c.verb = verb->verb;
        // Words after the time and the verb, so argument i is w[2 + i]; each case checks this
        // count before it indexes.
        const size_t args = w.size() - 2;
        auto wrongCount = [&] { return fail(fmt::format("'{}' takes: {}", verb->name, verb->usage)); };
        switch (c.verb) {
            case InputCommand::Verb::Tap:
            case InputCommand::Verb::Activate:
            case InputCommand::Verb::Deactivate:
            case InputCommand::Verb::Inspect:
                if (args != 1) return wrongCount();
                c.target = w[2];
                break;
            case InputCommand::Verb::Send: {
                if (args != 2 && args != 3) return wrongCount();
                c.target = w[2];
                c.operation = w[3];
                if (args == 3) {
                    double n;
                    if (!parseNumber(w[4], n)) return fail(fmt::format("send's argument must be a number, got '{}'", w[4]));
                    c.number = n;
                    // Judged by spelling, not value: 5 is an integer, 5.0 and 5e0 are not.
                    c.integer = w[4].find_first_of(".eE") == std::string::npos;
                }
                break;
            }
            case InputCommand::Verb::Key:
                if (args != 1) return wrongCount();
                c.key = w[2];
                break;
            case InputCommand::Verb::Accel: {
                if (args != 3) return wrongCount();
                double v[3];
                for (int i = 0; i < 3; ++i)
                    if (!parseNumber(w[2 + i], v[i]))
                        return fail(fmt::format("accel takes three numbers (units of standard gravity), got '{}'", w[2 + i]));
                c.x = float(v[0]), c.y = float(v[1]), c.z = float(v[2]);
                break;
            }
            case InputCommand::Verb::Walk:
            case InputCommand::Verb::Look:
            case InputCommand::Verb::Place:
            case InputCommand::Verb::Stick:
            case InputCommand::Verb::Press:
            case InputCommand::Verb::Release: {
                const bool release = c.verb == InputCommand::Verb::Release;
                // Place needs three numbers, a bare release none, the others two. A release with
                // one number therefore expects two and fails the count.
                const size_t n = c.verb == InputCommand::Verb::Place ? 3 : release && args == 0 ? 0 : 2;
                if (args != n) return wrongCount();
                c.hasPosition = n > 0;
                // Zeros stand in for the coordinates a verb does not give, such as walk's third
                // one, which lands in c.z.
                double v[3] = {0, 0, 0};
                for (size_t i = 0; i < n; ++i)
                    if (!parseNumber(w[2 + i], v[i]))
                        return fail(fmt::format("'{}' takes numbers, got '{}'", verb->name, w[2 + i]));
                c.x = float(v[0]), c.y = float(v[1]), c.z = float(v[2]);
                // Checked after rounding to float, so 1.00000001 becomes 1 and passes.
                if (c.verb == InputCommand::Verb::Stick && (std::fabs(c.x) > 1 || std::fabs(c.y) > 1))
                    return fail(fmt::format("stick takes x and y from -1 to 1, got {} {}", w[2], w[3]));
                break;
            }
            case InputCommand::Verb::Shot:
                if (args != 1) return wrongCount();
                // A quoted empty word passes the count above, so it has to be caught here.
                if (w[2].empty()) return fail("shot needs a file name");
                c.target = w[2];
                break;
            case InputCommand::Verb::Quit:
            case InputCommand::Verb::Pause:
            case InputCommand::Verb::Resume:
                if (args != 0) return wrongCount();
                break;
        }
        // Shot is exempt because its target holds a file name, not an object.
        if (c.verb != InputCommand::Verb::Shot && !c.target.empty() && c.target == ":") return fail("a target ':' names no script");
        script.commands.push_back(std::move(c));
    }
    // getline stops alike at the end of the file and on a read error. Without this check a script
    // cut short by an error would pass as complete.
    if (in.bad()) {
        error = fmt::format("{}: cannot be read", fileName);
        return std::nullopt;
    }
    // Lines may be written in any order: 5, 2+1, 2 come out as 2, 2+1, 5. The sort must be stable
    // to keep lines of the same time and frame as written, and lastTime relies on the latest
    // command being at the back.
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const InputCommand& a, const InputCommand& b) {
                         return a.time != b.time ? a.time < b.time : a.frames < b.frames;
                     });
    return script;
}

}  // namespace gloam::app
