#include "Diff.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace gloam::app {

namespace {

struct Log {
    std::string name;
    std::vector<std::string> lines;                 // as written, one event each
    std::vector<bool> isHash;                       // whether that line is a "hash" event
    std::vector<std::pair<int64_t, std::string>> hashes;  // (frame, hash) in order
};

// The events of a log; a line that is not an event (a log cut short) is compared as text.
std::optional<Log> readLog(const std::filesystem::path& file, std::ostream& err) {
    std::error_code ec;
    std::ifstream in(file);
    if (!in || std::filesystem::is_directory(file, ec)) {
        err << "gloam: cannot read the event log " << file.string() << "\n";
        return std::nullopt;
    }
    Log log{file.string(), {}, {}};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        const bool hash = j.is_object() && j.value("type", "") == "hash" && j.contains("frame") &&
                          j["frame"].is_number_integer() && j.contains("hash") && j["hash"].is_string();
        if (hash) log.hashes.emplace_back(j["frame"].get<int64_t>(), j["hash"].get<std::string>());
        log.lines.push_back(std::move(line));
        log.isHash.push_back(hash);
    }
    if (in.bad()) {
        err << "gloam: reading the event log " << file.string() << " failed\n";
        return std::nullopt;
    }
    return log;
}

// " (frame F, t T)" of an event line, or nothing when it has neither.
std::string whereOf(const std::string& line) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("frame")) return {};
    return fmt::format(" (frame {}, t {})", j["frame"].dump(), j.value("t", nlohmann::json()).dump());
}

// Where two logs part: the index in each of the first line that differs (or the end of one).
struct Parting {
    bool differ = false;
    size_t inA = 0, inB = 0;
    std::vector<size_t> a, b;  // the lines compared, by index
    size_t at = 0;             // position in a and b of the first difference
};

Parting part(const Log& la, const Log& lb, bool skipHashes) {
    Parting p;
    for (size_t i = 0; i < la.lines.size(); ++i)
        if (!skipHashes || !la.isHash[i]) p.a.push_back(i);
    for (size_t i = 0; i < lb.lines.size(); ++i)
        if (!skipHashes || !lb.isHash[i]) p.b.push_back(i);
    const size_t common = std::min(p.a.size(), p.b.size());
    while (p.at < common && la.lines[p.a[p.at]] == lb.lines[p.b[p.at]]) ++p.at;
    p.differ = p.at < common || p.a.size() != p.b.size();
    p.inA = p.at < p.a.size() ? p.a[p.at] : la.lines.size();
    p.inB = p.at < p.b.size() ? p.b[p.at] : lb.lines.size();
    return p;
}

// The first difference with kDiffContext events before it and after it in each log. Events are
// numbered from 1, as the lines of the files (empty lines left out).
void show(const Log& la, const Log& lb, const Parting& p, const char* lead, std::ostream& out) {
    if (p.at == std::min(p.a.size(), p.b.size())) {
        const bool aLonger = p.a.size() > p.b.size();
        const Log& longer = aLonger ? la : lb;
        const size_t next = aLonger ? p.inA : p.inB;
        out << fmt::format("{}{} ends after event {}; {} goes on at event {}{}:\n", lead, aLonger ? lb.name : la.name,
                           p.at == 0 ? 0 : (aLonger ? p.b : p.a)[p.at - 1] + 1,
                           longer.name, next + 1, whereOf(longer.lines[next]));
    } else {
        out << fmt::format("{}the logs part at event {} of {} and {} of {}{}:\n", lead, p.inA + 1, la.name, p.inB + 1,
                           lb.name, whereOf(la.lines[p.inA]));
    }
    for (size_t i = p.at > size_t(kDiffContext) ? p.at - kDiffContext : 0; i < p.at; ++i)
        out << "  " << la.lines[p.a[i]] << "\n";
    for (int side = 0; side < 2; ++side) {
        const Log& log = side == 0 ? la : lb;
        const std::vector<size_t>& idx = side == 0 ? p.a : p.b;
        const char* mark = side == 0 ? "- " : "+ ";
        out << log.name << ":\n";
        for (size_t i = p.at; i < std::min(idx.size(), p.at + kDiffContext); ++i) out << mark << log.lines[idx[i]] << "\n";
        if (p.at >= idx.size()) out << mark << "(no more events)\n";
    }
}

}  // namespace

int diffEventLogs(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& out, std::ostream& err) {
    std::optional<Log> la = readLog(a, err), lb = readLog(b, err);
    if (!la || !lb) return 2;

    const Parting whole = part(*la, *lb, false);
    if (!whole.differ) {
        out << fmt::format("the logs are the same: {} events", la->lines.size())
            << (la->hashes.empty() ? "" : fmt::format(", {} state hashes", la->hashes.size())) << "\n";
        return 0;
    }
    show(*la, *lb, whole, "", out);
    // State hashes part where the state does; what came of it shows in the first other event.
    if (whole.inA < la->lines.size() && whole.inB < lb->lines.size() && la->isHash[whole.inA] && lb->isHash[whole.inB]) {
        const Parting events = part(*la, *lb, true);
        if (events.differ) show(*la, *lb, events, "leaving the hashes aside, ", out);
        else out << "leaving the hashes aside, the logs are the same\n";
    }

    if (!la->hashes.empty() && !lb->hashes.empty()) {
        std::map<int64_t, std::string> hb(lb->hashes.begin(), lb->hashes.end());
        std::optional<int64_t> lastSame;
        bool parted = false;
        for (auto& [frame, hash] : la->hashes) {
            auto it = hb.find(frame);
            if (it == hb.end()) continue;
            if (it->second != hash) {
                out << fmt::format("the state hashes part at frame {} ({} in {}, {} in {})", frame, hash, la->name,
                                   it->second, lb->name)
                    << (lastSame ? fmt::format("; the last frame alike is {}", *lastSame) : std::string("; the first hash already differs"))
                    << "\n";
                parted = true;
                break;
            }
            lastSame = frame;
        }
        if (!parted)
            out << (lastSame ? fmt::format("the state hashes agree on every frame both logs hash (the last is {})\n", *lastSame)
                             : std::string("the logs hash no frame in common\n"));
    }
    return 1;
}

}  // namespace gloam::app
