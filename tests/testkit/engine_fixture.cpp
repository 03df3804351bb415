/*
 * Runs one engine at a time for a test: start() replaces it, load() starts a default one if there
 * is none, and the frame helpers step it. The log helpers return empty results before an engine
 * exists, while the stepping ones need one. TraceRecorder hooks into an engine's trace sink and
 * copies each event, with the clock's time and frame, into a list that outlives the engine.
 */
#include "engine_fixture.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace gloam::testing {

void EngineTest::SetUp() {}

void EngineTest::TearDown() {
    // The engine goes first, before the folders it may be using and while the members of a derived
    // fixture, such as a recorder its sink writes to, still exist.
    engine_.reset();
    std::error_code ec;
    for (auto& d : temps_) std::filesystem::remove_all(d, ec);
}

Engine& EngineTest::start(EngineConfig config) {
    // Without this the old engine would live on until the new one was fully built.
    engine_.reset();
    engine_ = std::make_unique<Engine>(std::move(config), &registry);
    return *engine_;
}

void EngineTest::load(const std::string& json) {
    if (!engine_) start();
    // A failed ASSERT returns from this helper only; the test body carries on.
    ASSERT_TRUE(engine_->loadSceneFromString(json, "test")) << logText();
}

void EngineTest::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->step();
}

void EngineTest::seconds(double s) { engine_->stepSeconds(s); }

bool EngineTest::runUntil(const std::function<bool()>& done, double maxSeconds) {
    const double end = engine_->clock().time() + maxSeconds;
    while (engine_->clock().time() < end) {
        // Checked before each frame, so a condition that already holds runs none; the check after
        // the loop covers the last frame.
        if (done()) return true;
        frames(1);
    }
    return done();
}

SceneObject& EngineTest::obj(const std::string& name) {
    SceneObject* o = engine_->find(name).get();
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
}

std::filesystem::path EngineTest::tempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test processes running side by side, the counter the calls within
    // one. A leftover folder under a reused id is emptied first.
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

std::vector<std::string> EngineTest::complaints() const {
    std::vector<std::string> out;
    if (!engine_) return out;
    for (auto& l : engine_->log().lines())
        if (l.level != LogLevel::Info) out.push_back(l.text);
    return out;
}

nlohmann::json traceData(std::span<const TraceField> fields) {
    nlohmann::json data = nlohmann::json::object();
    for (const TraceField& f : fields) {
        // Indexing creates a missing key as null, so the Null case has nothing to assign.
        nlohmann::json& v = data[std::string(f.key)];
        switch (f.value.kind()) {
            case TraceValue::Kind::Null: break;
            case TraceValue::Kind::Bool: v = f.value.boolean(); break;
            case TraceValue::Kind::Signed: v = f.value.whole(); break;
            case TraceValue::Kind::Unsigned: v = f.value.unsignedWhole(); break;
            case TraceValue::Kind::Real: v = f.value.real(); break;
            case TraceValue::Kind::Text: v = f.value.text(); break;
            case TraceValue::Kind::Point: {
                const Vec3 p = f.value.point();
                v = {p.x, p.y, p.z};
                break;
            }
        }
    }
    return data;
}

void TraceRecorder::attach(Engine& e) {
    // The sink holds this recorder and the engine by reference, so the recorder must stay in place
    // while the engine can still emit. The type is copied because a string_view does not own its
    // text.
    e.setTraceSink([this, &e](std::string_view type, TraceFields fields) {
        events.push_back({std::string(type), traceData(fields), e.clock().time(), e.clock().frameCount()});
    });
}

std::vector<TraceRecorder::Event> TraceRecorder::ofType(std::string_view type) const {
    std::vector<Event> out;
    for (auto& ev : events)
        if (ev.type == type) out.push_back(ev);
    return out;
}

}  // namespace gloam::testing
