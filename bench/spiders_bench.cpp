// Spiders in numbers: one 60 Hz frame of a room where N spiders crawl over the floor, walls and
// ceiling (each casts its four probe rays and is a rigid body), beside the bare probe rays of the
// same spiders in the same world; and the cost of copying one spider from its template.

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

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

// The same room's colliders in a bare Bullet collision world (boxes, as the room has), each
// knowing its scene object: the world the probes were cast in before.
struct BareRoom {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BareRoom(Engine& engine) {
        engine.forEachObject([&](SceneObject& o) {
            Ref<Collider> c = o.getComponent<Collider>();
            if (!c || !c->participates()) return;
            const Vec3 s = o.transform().lossyScale();
            const Vec3 half = scale(c->size, Vec3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * 0.5f;
            const Quat q = o.transform().rotation();
            const Vec3 at = o.transform().position() + q * scale(c->center, s);
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(shapes.back().get());
            objects.back()->setWorldTransform(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(at.x, at.y, at.z)));
            objects.back()->setUserPointer(&o);
            world.addCollisionObject(objects.back().get());
        });
        world.updateAabbs();
        world.performDiscreteCollisionDetection();  // the broadphase settled, as in a running world
    }
};

// The probe rays alone: four per spider from where the spiders stand. Mode 0 is the original cost:
// each ray on bare Bullet (the same boxes where they stand, Bullet's ray test with its convex cast),
// the nearest hit set aside when it is the spider's own body, as the spiders did; mode 1 as they do
// now (Physics::RaycastBy: the own body skipped at the broadphase and tested only when something
// else was met, boxes tested exactly). Both meet the same colliders; run them interleaved:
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
    std::unique_ptr<BareRoom> bare = byself ? nullptr : std::make_unique<BareRoom>(*room.engine);
    int hits = 0;
    for (auto _ : state)
        for (auto& p : probes) {
            if (byself) {
                std::optional<RaycastHit> hit = Physics::RaycastBy(*p.spider, p.origin, p.direction, p.length);
                hits += hit.has_value();
                benchmark::DoNotOptimize(hit);
            } else {
                const Vec3 to = p.origin + p.direction.normalized() * p.length;
                const btVector3 a(p.origin.x, p.origin.y, p.origin.z), b(to.x, to.y, to.z);
                btCollisionWorld::ClosestRayResultCallback cb(a, b);
                bare->world.rayTest(a, b, cb);
                hits += cb.hasHit() && cb.m_collisionObject->getUserPointer() != p.spider;
                benchmark::DoNotOptimize(cb.m_hitPointWorld);
            }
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
