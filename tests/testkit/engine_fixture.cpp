#include "engine_fixture.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace gloam::testing {

void EngineTest::SetUp() {}

void EngineTest::TearDown() {
    engine_.reset();
    std::error_code ec;
    for (auto& d : temps_) std::filesystem::remove_all(d, ec);
}

Engine& EngineTest::start(EngineConfig config) {
    engine_.reset();
    engine_ = std::make_unique<Engine>(std::move(config), &registry);
    return *engine_;
}

void EngineTest::load(const std::string& json) {
    if (!engine_) start();
    ASSERT_TRUE(engine_->loadSceneFromString(json, "test")) << logText();
}

void EngineTest::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->step();
}

void EngineTest::seconds(double s) { engine_->stepSeconds(s); }

std::filesystem::path EngineTest::tempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path() /
                ("gloam-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    temps_.push_back(base);
    return base;
}

std::filesystem::path EngineTest::sourceDir() {
    if (const char* s = std::getenv("GLOAM_SOURCE_DIR")) return s;
    return std::filesystem::current_path();
}

std::string EngineTest::logText() const {
    std::string out;
    if (!engine_) return out;
    for (auto& l : engine_->log().lines()) out += std::string(toString(l.level)) + ": " + l.text + "\n";
    return out;
}

void TraceRecorder::attach(Engine& e) {
    e.setTraceSink([this, &e](std::string_view type, nlohmann::json&& data) {
        events.push_back({std::string(type), std::move(data), e.clock().time(), e.clock().frameCount()});
    });
}

std::vector<TraceRecorder::Event> TraceRecorder::ofType(std::string_view type) const {
    std::vector<Event> out;
    for (auto& ev : events)
        if (ev.type == type) out.push_back(ev);
    return out;
}

}  // namespace gloam::testing
