// Runs the program on the shipped scenes the way a player or a designer does (`gloam run ...`),
// in a data folder of its own, and hands back what it printed and logged. For tests of the
// shipped input scripts; storyTimes/missingFromStory read a story told by the event log.
#pragma once

#include "Cli.h"
#include "event_fields.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace gloam::testing {

/// The source tree (ctest sets GLOAM_SOURCE_DIR; else the working directory).
inline std::filesystem::path sourceDir() {
    if (const char* s = std::getenv("GLOAM_SOURCE_DIR")) return s;
    return std::filesystem::current_path();
}

struct ShippedRun {
    int status = -1;
    std::string timeline;                   // standard output
    std::string errors;                     // standard error
    std::vector<nlohmann::json> events;     // the event log, one object per line
    std::filesystem::path data;             // the run's settings folder
};

/// A fresh folder per test, removed afterwards; run() plays one input script of scenes/input.
class ShippedScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("gloam-shipped-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    /// `gloam run --data D --events E --input scenes/input/<script> <extra...>` (extra: "--start", "Level1d", ...).
    ShippedRun run(const std::string& script, const std::vector<std::string>& extra = {}) {
        return runFile(sourceDir() / "scenes/input" / script, extra);
    }

    /// The same for an input script anywhere (a variant a test writes into its folder).
    ShippedRun runFile(const std::filesystem::path& script, const std::vector<std::string>& extra = {});

    std::filesystem::path dir_;
};

/// One step of a story told by the event log: an event of `type` in which each of `fields` is
/// present with its value (other fields may be anything).
struct StoryStep {
    std::string type;
    EventFields fields;
};

/// The times ("t") of the events that tell `story` in order, other events coming between: each
/// step is met by the first matching event after the previous step's. Stops at the first step not
/// met, so the result is shorter than `story` when the log does not tell all of it.
std::vector<double> storyTimes(const std::vector<nlohmann::json>& events, const std::vector<StoryStep>& story);

/// "" when the event log tells the whole of `story` in order; else the first step it misses, as
/// "type {fields}", for a failure message.
std::string missingFromStory(const std::vector<nlohmann::json>& events, const std::vector<StoryStep>& story);

/// Test names from script names: "monster-hunt.txt" -> "monsterhunt".
inline std::string scriptTestName(std::string script) {
    script = script.substr(0, script.find('.'));
    std::erase(script, '-');
    return script;
}

}  // namespace gloam::testing
