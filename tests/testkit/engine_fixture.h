#pragma once
// EngineTest: a fixture with a fresh engine per test, a registry the test fills, helpers to load a
// scene from a few lines of JSON and to run frames. The store is in memory unless a test asks for a
// folder.

#include <gloam/engine.h>
#include <gloam/registry.h>

#include "event_fields.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace gloam::testing {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Makes (or remakes) the engine; tests register their scripts in `registry` first.
    Engine& start(EngineConfig config = {});
    Engine& e() { return *engine_; }

    /// Loads a scene given as JSON text; fails the test when it does not load.
    void load(const std::string& json);
    void frames(int n);
    void seconds(double s);
    /// Runs frames until `done` holds or `maxSeconds` of game time have passed; whether it held.
    bool runUntil(const std::function<bool()>& done, double maxSeconds);

    /// The first active object with this name (or path "A/B/C"); throws when there is none.
    SceneObject& obj(const std::string& name);

    /// A fresh folder under the build's temporary directory, removed after the test.
    std::filesystem::path tempDir();
    /// The repository's root (to reach the shipped scenes).
    static std::filesystem::path sourceDir();

    bool logged(LogLevel level, std::string_view text) const { return engine_->log().contains(level, text); }
    /// Names every log line, for failure messages.
    std::string logText() const;
    /// The log's lines above info (warnings, errors) so far, in order; tests that expect none
    /// compare it with an empty list.
    std::vector<std::string> complaints() const;

    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine_;
    std::vector<std::filesystem::path> temps_;
};

/// An event's fields as one JSON object (a key given twice keeps its last value).
nlohmann::json traceData(std::span<const TraceField> fields);

/// Records the trace events of a run: type and data, in order.
struct TraceRecorder {
    struct Event {
        std::string type;
        nlohmann::json data;
        double t;
        int64_t frame;
    };
    std::vector<Event> events;
    void attach(Engine& e);
    std::vector<Event> ofType(std::string_view type) const;
};

}  // namespace gloam::testing
