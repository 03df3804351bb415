// The shipped-run helpers out of line: reading the event log (the JSON parser) and matching a story
// are compiled once here instead of in every test that runs a shipped input script.
#include "shipped_run.h"

namespace gloam::testing {

ShippedRun ShippedScriptTest::runFile(const std::filesystem::path& script, const std::vector<std::string>& extra) {
    ShippedRun r;
    r.data = dir_ / "data";
    const auto eventsFile = dir_ / "events.jsonl";
    std::filesystem::remove(eventsFile);
    std::vector<std::string> args{"run", "--data", r.data.string(), "--events", eventsFile.string(),
                                  "--input", script.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::ostringstream out, err;
    r.status = gloam::app::gloamMain(args, out, err);
    r.timeline = out.str();
    r.errors = err.str();
    std::ifstream in(eventsFile);
    for (std::string line; std::getline(in, line);) r.events.push_back(nlohmann::json::parse(line));
    return r;
}

std::vector<double> storyTimes(const std::vector<nlohmann::json>& events, const std::vector<StoryStep>& story) {
    std::vector<double> times;
    for (auto& ev : events) {
        if (times.size() == story.size()) break;
        const StoryStep& s = story[times.size()];
        if (ev.value("type", "") != s.type) continue;
        if (hasFields(ev, s.fields)) times.push_back(ev.value("t", 0.0));
    }
    return times;
}

std::string missingFromStory(const std::vector<nlohmann::json>& events, const std::vector<StoryStep>& story) {
    const size_t told = storyTimes(events, story).size();
    if (told == story.size()) return "";
    return story[told].type + " " + describe(story[told].fields);
}

}  // namespace gloam::testing
