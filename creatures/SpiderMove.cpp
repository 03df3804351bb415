#include "SpiderMove.h"

#include "GameSettings.h"
#include "SpiderTrace.h"

#include <gloam/engine.h>
#include <gloam/overlay.h>

#include <fmt/format.h>

#include <algorithm>

using namespace gloam;

namespace {
// Probe lengths, in units of the spider's size.
constexpr float kFrontReach = 0.3f, kFrontBelowReach = 0.3f, kBackBelowReach = 0.25f, kBelowReach = 0.4f;
// The force pressing a touching spider onto its surface, in its own frame (N).
constexpr Vec3 kClingForce{0, -2, 0};
// Height changes below this (m) count as a stalled descent; more than kStallTicks of them end it.
constexpr float kStallHeight = 0.1f;
constexpr int kStallTicks = 100;
// How close (distance between unit vectors) the belly probe must point to world up for a spider
// to count as hanging from a ceiling.
constexpr float kUpsideDown = 0.2f;
// Ticks in a row with no probe touching after which the spider is falling, not crossing an edge.
constexpr int kAirTicks = 3;
// Physics ticks after a fall's landing in which the body's speed along the surface is taken away
// and it is held belly down; and the most it keeps of the fall's speed into the surface (m/s).
constexpr int kLandingTicks = 15;
constexpr float kLandingSpeed = 1.0f;
}  // namespace

void SpiderMove::FirstTick() {
    body = getComponent<Rigidbody>();
    if (SceneObject* m = SpiderModel.get()) model = m->getComponent<ClipPlayer>();
    // A probe the scene left empty finds nothing; saying so once beats an error every tick.
    const std::pair<const char*, const Ref<SceneObject>*> probes[] = {
        {"CheckFront", &CheckFront}, {"CheckBackBelow", &CheckBackBelow}, {"CheckBelow", &CheckBelow},
        {"CheckFrontBelow", &CheckFrontBelow}};
    for (auto& [name, probe] : probes)
        if (!*probe) engine().log().error("{}: the probe {} is not set; it finds nothing", ScriptComponent::describe(), name);
    _size = random().range(MinSize, MaxSize);
    transform().setLocalScale({_size, _size, _size});
    _speed = random().range(MinSpeed, MaxSpeed);

    if (!HasClip("Walk")) {
        engine().log().info("There's no animation attached to the spider model that's called 'Walk'");
    } else {
        PlayClip("Walk");
        PaceClip("Walk");
    }
    if (CanProduceSilk && !HasClip("Descent"))
        engine().log().info("There's no animation attached to the spider model that's called 'Descent'");
}

void SpiderMove::Tick() {
    CheckMovement();
    Brain();
}

void SpiderMove::Upright() {
    Vec3 f = _heading;
    f.y = 0;
    if (f.lengthSquared() < 1e-6f) f = Vec3::forward();  // it last walked straight up or down a wall
    transform().setRotation(Quat::lookRotation(f.normalized(), Vec3::up()));
    if (Rigidbody* b = body.get()) b->setAngularVelocity({});
}

void SpiderMove::Land() { _landing = kLandingTicks; }

float SpiderMove::surfaceSpeedLimit() const {
    return 1.7f * std::max(MaxSpeed, MinSpeed) * std::max(1.0f, _size * 0.5f);
}

void SpiderMove::PhysicsTick() {
    if (!_touchsomething) return;
    Rigidbody* b = body.get();
    if (!b) return;
    b->addRelativeForce(kClingForce);
    const Vec3 n = transform().up();
    const Vec3 v = b->velocity();
    const Vec3 across = v - n * dot(v, n);
    if (_landing > 0) {
        // Just down from a fall (its probes feel the ground a little before its body does): what
        // it keeps of the fall's speed along the surface goes, what presses it on stays, and no
        // faster than it would land on its feet (faster, it sinks in, and its probes, starting
        // inside the ground, find nothing).
        --_landing;
        b->setVelocity(n * std::max(dot(v, n), -kLandingSpeed));
    } else if (const float room = std::max(0.0f, surfaceSpeedLimit() - _crawl); across.length() > room) {
        // Knocked or sliding along its surface: no faster, with its crawl, than it could run.
        b->setVelocity(n * dot(v, n) + across * (room / across.length()));
    }
}

void SpiderMove::CheckMovement() {
    const char* clipToPace = "Walk";
    _crawl = 0;
    if (!CanProduceSilk || !_silkCreated) {
        _touchsomething = false;

        auto front = Probe(CheckFront, _size * kFrontReach);
        _hit = front.value_or(RaycastHit{});
        if (front) {
            SceneObject* other = front->object().get();
            // Climbs what is ahead of it, but not another spider.
            if (!(other && other->compareTag(game::Tags::Spider))) transform().rotate({-15, 0, 0}, Space::Self);
            _touchsomething = true;
        }

        auto frontBelow = Probe(CheckFrontBelow, _size * kFrontBelowReach);
        _hit = frontBelow.value_or(RaycastHit{});
        if (frontBelow) {
            Move(_speed * 0.5f);
            _touchsomething = true;
        } else {
            transform().rotate({8, 0, 0}, Space::Self);  // front down: follows an edge over
        }

        if (Probe(CheckBackBelow, _size * kBackBelowReach)) {
            Move(_speed / 5);
            _touchsomething = true;
        }
        if (Probe(CheckBelow, _size * kBelowReach)) {
            Move(_speed);
            _touchsomething = true;
        }

        // Falling (a few ticks with nothing under any probe), it turns belly down with the heading it
        // had on its last surface, so that it lands on its feet rather than on its side or back;
        // landing, it keeps nothing of the fall's speed along the ground (it would skate).
        if (_touchsomething) {
            if (_airTicks >= kAirTicks) Land();
            _airTicks = 0;
            _heading = transform().forward();
            // Coming down, its probes feel the ground before its feet are on it; until they are,
            // the probes' turns (which read that ground as an edge to follow over) would tip it.
            if (_landing > 0) Upright();
        } else if (++_airTicks >= kAirTicks) {
            Upright();
        }
        if (Rigidbody* b = body.get(); b && b->useGravity != !_touchsomething) b->setUseGravity(!_touchsomething);
    } else {
        clipToPace = "Descent";
        const Vec3 start = _silkStringStartPosition;
        const Vec3 here = transform().position();
        const float d = distance(start, here);
        const Vec3 middle = lerp(here, start, 0.5f);
        if (SceneObject* thread = _slikString.get()) {
            thread->transform().setLocalScale({0.02f, d * 0.5f, 0.02f});
            thread->transform().setPosition(middle);
        }
        // Drawn under the attachment point, hanging as it was when the thread began.
        transform().setPosition({middle.x, here.y, middle.z});
        transform().setRotation(_lastRotation);
        const float drop = _speed * engine().clock().deltaTime();
        transform().setLocalPosition(transform().localPosition() - Vec3{0, drop, 0});

        const float height = transform().position().y;
        if (height > _oldPositionY - kStallHeight && height < _oldPositionY + kStallHeight) {
            if (++_timeOut > kStallTicks) EndDescent("stalled in mid-air");
        } else {
            _timeOut = 0;
            _oldPositionY = height;
        }
        if (_silkCreated) {
            if (auto below = Probe(CheckBelow, _size * kBelowReach)) {
                SceneObject* other = below->object().get();
                EndDescent(other ? "on " + other->name() : std::string("on a surface"));
            }
        }
    }
    PaceClip(clipToPace);
}

void SpiderMove::Brain() {
    const int a = random().range(1, SpiderChoice);
    // Unlike the set-up, the re-roll scales with size; it happens during a descent too.
    if (a == 1) _speed = random().range(MinSpeed, MaxSpeed) * (_size * 0.5f);
    if (_silkCreated) return;
    if (a == 3) transform().rotate({0, float(random().range(1, 20)), 0}, Space::Self);
    if (a == 2) transform().rotate({0, float(random().range(-20, -1)), 0}, Space::Self);
    if (a == 4 && CanProduceSilk) {
        SceneObject* below = CheckBelow.get();
        // Only against a ceiling: belly up and touching it.
        if (below && distance(below->transform().forward(), Vec3::up()) < kUpsideDown &&
            Probe(CheckBelow, _size * kBelowReach))
            CreateSilk();
    }
}

void SpiderMove::CreateSilk() {
    SceneObject* silk = SilkStringModel.get();
    if (!silk) {
        engine().log().warning("There is no SilkString model assigned in the SpiderMove script!");
        return;
    }
    _silkStringStartPosition = transform().position();
    SceneObject& thread = engine().instantiate(*silk, _silkStringStartPosition, Quat::identity());
    thread.setName("SilkString");
    thread.transform().setPosition(lerp(transform().position(), _silkStringStartPosition, 0.5f));
    thread.transform().setLocalScale({0.02f, 0.01f, 0.02f});
    _slikString = thread;
    _silkCreated = true;
    _touchsomething = false;
    PlayClip("Descent");
    transform().rotate({180, 0, 0}, Space::Self);
    _lastRotation = transform().rotation();
    trace("descent", "from " + spider_trace::point(_silkStringStartPosition));
}

void SpiderMove::EndDescent(std::string_view how) {
    if (SceneObject* thread = _slikString.get()) engine().destroy(*thread);
    _slikString = nullptr;
    _silkCreated = false;
    _touchsomething = true;
    PlayClip("Walk");
    trace("landed", std::string(how) + " at " + spider_trace::point(transform().position()));
}

void SpiderMove::DrawLinesAndIcons() {
    Overlay& overlay = engine().overlay();
    const std::pair<const Ref<SceneObject>*, float> probes[] = {
        {&CheckFront, kFrontReach}, {&CheckFrontBelow, kFrontBelowReach}, {&CheckBackBelow, kBackBelowReach},
        {&CheckBelow, kBelowReach}};
    for (auto& [probe, reach] : probes)
        if (SceneObject* p = probe->get())
            overlay.debugLine(p->transform().position(), p->transform().position() + p->transform().forward() * (_size * reach),
                              Rgba::red());
    overlay.debugLine(transform().position(), transform().position() + Vec3::up() * (_size * 0.3f), Rgba::white());
}

std::optional<RaycastHit> SpiderMove::Probe(const Ref<SceneObject>& probe, float length) const {
    SceneObject* p = probe.get();
    if (!p) return std::nullopt;
    // A probe never feels its own spider (its body may still stand where the last physics step
    // left it): its body nearest means nothing found.
    Vec3 at;
    Quat turn;
    p->transform().pose(at, turn);  // one walk up the probe's parents for both
    return Physics::RaycastBy(object(), at, turn * Vec3::forward(), length);
}

bool SpiderMove::HasClip(std::string_view clip) const {
    ClipPlayer* m = model.get();
    return m && m->mixer().hasClip(clip);
}

void SpiderMove::PlayClip(std::string_view clip) {
    if (HasClip(clip)) model->Play(clip);
}

void SpiderMove::PaceClip(std::string_view clip) {
    // A mixer without the clip leaves it: one look-up for both.
    if (ClipPlayer* m = model.get()) m->mixer().setSpeed(clip, _speed / (_size * 0.5f));
}

void SpiderMove::Move(float speed) {
    _crawl += speed;
    transform().translate(transform().forward() * (speed * engine().clock().deltaTime()), Space::World);
}

void SpiderMove::trace(const char* action, std::string detail) {
    spider_trace::event(engine(), object(), action, std::move(detail));
}
