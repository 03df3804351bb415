// Spiders in numbers: one 60 Hz frame of a room where N spiders crawl over the floor, walls and
// ceiling (each casts its four probe rays and is a rigid body), beside the bare probe rays of the
// same spiders in the same world; and the cost of copying one spider from its template.

#include <benchmark/benchmark.h>

#include <gloam/engine.h>
#include <gloam/physics_system.h>
#include <gloam/registry.h>

#include "CreatureScripts.h"
#include "SpiderMove.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace gloam;

// The level's crawling spider (scenes/Level1d/spiders.json), sizes 0.5 to 1.5.
constexpr const char* kSpider = R"({"name": "Crawler", "tag": "Spider", "components": [
    {"type": "Collider", "size": [0.16, 0.08, 0.24]},
    {"type": "Rigidbody", "mass": 0.2, "constraints": 56},
    {"type": "SpiderMove", "SpiderModel": "Crawler/Model", "CheckFront": "Crawler/Front",
     "CheckFrontBelow": "Crawler/FrontBelow", "CheckBelow": "Crawler/Below", "CheckBackBelow": "Crawler/BackBelow",
     "MaxSize": 1.5}],
  "children": [
    {"name": "Model", "components": [{"type": "ClipPlayer", "clip": {"name": "Walk", "length": 0.6, "wrapMode": "loop"},
                                      "clips": [{"name": "Descent", "length": 1, "wrapMode": "loop"}]}]},
    {"name": "Front", "position": [0, 0, 0.08]},
    {"name": "FrontBelow", "position": [0, 0, 0.08], "rotation": [90, 0, 0]},
    {"name": "Below", "rotation": [90, 0, 0]},
    {"name": "BackBelow", "position": [0, 0, -0.08], "rotation": [90, 0, 0]}]})";

std::string box(const char* name, float x, float y, float z, float sx, float sy, float sz) {
    return fmt::format(R"({{"name": "{}", "position": [{}, {}, {}], "components": [{{"type": "Collider", "size": [{}, {}, {}]}}]}})",
                       name, x, y, z, sx, sy, sz);
}

// A 20 m x 20 m room, 3 m high, with a ceiling and a few crates to climb.
std::string room() {
    std::string s = box("Floor", 10, -0.1f, 10, 20, 0.2f, 20) + "," + box("Ceiling", 10, 3.1f, 10, 20, 0.2f, 20) + "," +
                    box("South", 10, 1.5f, -0.2f, 20.8f, 3, 0.4f) + "," + box("North", 10, 1.5f, 20.2f, 20.8f, 3, 0.4f) +
                    "," + box("West", -0.2f, 1.5f, 10, 0.4f, 3, 20) + "," + box("East", 20.2f, 1.5f, 10, 0.4f, 3, 20);
    for (int i = 0; i < 8; ++i)
        s += "," + box("Crate", 3 + 2.0f * i, 0.5f, 4 + 1.5f * (i % 4) * 3, 1, 1, 1);
    return s;
}

struct SpiderRoom {
    ScriptRegistry registry = ScriptRegistry::withHostComponents();
    std::unique_ptr<Engine> engine;
    std::vector<Ref<SceneObject>> spiders;

    explicit SpiderRoom(int count) {
        registerPhysicsComponents(registry);
        registerCreatureScripts(registry);
        engine = std::make_unique<Engine>(EngineConfig{}, &registry);
        installPhysics(*engine);
        engine->log().clear();
        if (!engine->loadSceneFromString(R"({"objects": [)" + room() + R"(], "templates": [)" + kSpider + "]}", "bench"))
            throw std::runtime_error("the spider room did not load");
        SceneObject& tmpl = *engine->findTemplate("Crawler");
        RandomSource& random = engine->random();
        for (int i = 0; i < count; ++i) {
            Vec3 at{random.range(1.0f, 19.0f), 0.05f, random.range(1.0f, 19.0f)};
            spiders.emplace_back(engine->instantiate(tmpl, at, Quat::euler(0, random.range(0.0f, 360.0f), 0)));
        }
        // A few seconds in: spiders on walls and the ceiling as well as the floor.
        engine->stepSeconds(5);
    }
};

void BM_SpidersCrawling(benchmark::State& state) {
    SpiderRoom room(int(state.range(0)));
    for (auto _ : state) room.engine->step();
    state.counters["spiders"] = double(state.range(0));
}
BENCHMARK(BM_SpidersCrawling)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// The probe rays alone: four per spider from where the spiders stand, in the same world. Mode 0
// casts them as the spiders did (a plain ray, then its own body set aside when it was the nearest),
// mode 1 as they do now (Physics::RaycastBy: the own body skipped at the broadphase and tested only
// when something else was met). Both give the same answers; run them interleaved:
//   --benchmark_filter=SpiderProbeRays --benchmark_enable_random_interleaving=true --benchmark_repetitions=9
void BM_SpiderProbeRays(benchmark::State& state) {
    SpiderRoom room(int(state.range(0)));
    struct Probe {
        const SceneObject* spider;
        Vec3 origin, direction;
        float length;
    };
    std::vector<Probe> probes;
    for (auto& s : room.spiders) {
        SpiderMove& m = *s->getComponent<SpiderMove>();
        const float size = s->transform().localScale().x;
        for (auto [p, reach] : {std::pair{m.CheckFront, 0.3f}, {m.CheckFrontBelow, 0.3f}, {m.CheckBackBelow, 0.25f},
                                {m.CheckBelow, 0.4f}})
            probes.push_back({s.get(), p->transform().position(), p->transform().forward(), reach * size});
    }
    const bool byself = state.range(1) == 1;
    int hits = 0;
    for (auto _ : state)
        for (auto& p : probes) {
            std::optional<RaycastHit> hit;
            if (byself) {
                hit = Physics::RaycastBy(*p.spider, p.origin, p.direction, p.length);
            } else {
                hit = Physics::Raycast(p.origin, p.direction, p.length);
                if (hit && hit->object().get() == p.spider) hit.reset();
            }
            hits += hit.has_value();
            benchmark::DoNotOptimize(hit);
        }
    state.counters["rays"] = double(probes.size());
    state.counters["hit share"] = double(hits) / double(probes.size()) / double(state.iterations());
}
BENCHMARK(BM_SpiderProbeRays)->ArgsProduct({{50, 200}, {0, 1}})->ArgNames({"spiders", "byself"})->Unit(benchmark::kMicrosecond);

// Copying one spider (six objects, seven components) from its template, as a nest or a finger
// does; the copies are cleared away every 200, outside the timing.
void BM_SpiderCopy(benchmark::State& state) {
    SpiderRoom room(0);
    SceneObject& tmpl = *room.engine->findTemplate("Crawler");
    std::vector<SceneObject*> made;
    for (auto _ : state) {
        made.push_back(&room.engine->instantiate(tmpl, Vec3{10, 0.05f, 10}, Quat::identity()));
        if (made.size() == 200) {
            state.PauseTiming();
            for (SceneObject* o : made) room.engine->destroy(*o);
            room.engine->step();
            made.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SpiderCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
