// The frame loop. The order of phases is written down in docs/frame.md; keep the two in step.
#include "engine_impl.h"

#include <algorithm>

namespace gloam {

namespace {
constexpr int kMaxFixedStepsPerFrame = 8;  // a long frame does not spiral into ever more steps
bool delayedLater(const DelayedCall& a, const DelayedCall& b) { return std::tie(a.due, a.order) > std::tie(b.due, b.order); }
}  // namespace

void Engine::Impl::runList(std::vector<HookEntry>& list, const char* name) {
    // By index: components switched on meanwhile are appended and wait for the next frame.
    // An entry's component lives until the lists are compacted, before it is freed; one
    // destroyed meanwhile is marked so (its handles read none from then on).
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        ScriptComponent& c = *list[i].component;
        const HookTable::Plain hook = list[i].hook;  // taken before the call, which may grow the list
        if (c.destroyed_ || !c.active_ || !c.firstTickDone_) continue;
        guarded(c, name, [&c, hook] { hook(c); });
    }
}

void Engine::Impl::runOverlayDraw() {
    const size_t count = overlayDraw.size();
    for (size_t i = 0; i < count; ++i) {
        ScriptComponent& c = *overlayDraw[i].component;
        const HookTable::Plain hook = overlayDraw[i].hook;
        if (c.destroyed_ || !c.active_ || !c.firstTickDone_) continue;
        engine.overlay().setDepth(0);
        guarded(c, "OverlayDraw", [&c, hook] { hook(c); });
    }
}

void Engine::Impl::runFirstTicks() {
    // Entries added while this runs (objects switched on by a FirstTick) run in the same pass.
    for (size_t i = 0; i < firstTick.size(); ++i) {
        HookEntry e = firstTick[i];
        if (!detail::resolveComponent(e.slot)) continue;
        ScriptComponent& c = *e.component;
        if (!c.active_) {
            c.firstTickQueued_ = false;  // queued again when it comes back
            continue;
        }
        if (c.firstTickDone_) continue;
        c.firstTickDone_ = true;
        if (e.hook) guarded(c, "FirstTick", [&] { e.hook(c); });
    }
    firstTick.clear();
}

void Engine::Impl::runTaps() {
    Input& in = engine.input();
    std::vector<Ref<SceneObject>> taps;
    Ref<SceneObject> under;
    // The pick ray is cast only while the pointer is down, in the frames it goes down or up, or
    // when it moved: a finger that is not on the screen points at nothing new.
    const bool pick = in.pointerHeld() || in.pointerPressed() || in.pointerReleased() ||
                      !(in.pointerPosition() == pickedAt);
    if (in.picker()) {
        if (pick) {
            under = in.picker()(in.pointerPosition());
            pickedAt = in.pointerPosition();
        } else {
            under = in.hovered();
        }
        if (in.pointerPressed() && under) taps.push_back(under);
    }
    for (auto& t : in.takeTaps()) taps.push_back(t);
    for (auto& target : taps) {
        SceneObject* o = target.get();
        if (!o || !o->activeInHierarchy()) continue;
        // Only an enabled collider catches a touch.
        Ref<Collider> collider = o->getComponent<Collider>();
        bool catches = false;
        for (auto& c : o->components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->participates()) catches = true;
        if (!collider || !catches) continue;
        std::vector<Ref<ScriptComponent>> receivers;
        for (auto& c : o->components())
            if (c->classInfo().hooks.Tapped && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
        for (auto& r : receivers)
            if (ScriptComponent* c = r.get()) guarded(*c, "Tapped", [&] { c->classInfo().hooks.Tapped(*c); });
    }
    for (auto& m : in.takeMessages())
        if (SceneObject* o = m.target.get(); o && o->activeInHierarchy()) engine.sendMessage(*o, m.operation, m.argument);
    if (!in.picker()) return;
    Ref<SceneObject> before = in.hovered();
    if (before == under) return;
    in.setHovered(under);
    auto run = [&](SceneObject* o, HookTable::Plain HookTable::*hook, const char* name) {
        if (!o || !o->activeInHierarchy()) return;
        std::vector<Ref<ScriptComponent>> receivers;
        for (auto& c : o->components())
            if (c->classInfo().hooks.*hook && c->isActiveAndEnabled()) receivers.emplace_back(c.get());
        for (auto& r : receivers)
            if (ScriptComponent* c = r.get()) guarded(*c, name, [&] { (c->classInfo().hooks.*hook)(*c); });
    };
    run(before.get(), &HookTable::PointerExited, "PointerExited");
    run(under.get(), &HookTable::PointerEntered, "PointerEntered");
}

void Engine::Impl::runDelayedCalls() {
    const double now = engine.clock().time();
    const int64_t frame = engine.clock().frameCount();
    std::vector<DelayedCall> later;
    while (!delayed.empty() && delayed.front().due <= now + 1e-6) {
        std::pop_heap(delayed.begin(), delayed.end(), delayedLater);
        DelayedCall call = std::move(delayed.back());
        delayed.pop_back();
        if (call.frame >= frame) {
            later.push_back(std::move(call));  // scheduled in this frame: from the next one on
            continue;
        }
        if (ScriptComponent* c = detail::resolveComponent(call.component)) engine.callOperation(*c, call.operation);
    }
    for (auto& c : later) {
        delayed.push_back(std::move(c));
        std::push_heap(delayed.begin(), delayed.end(), delayedLater);
    }
}

void Engine::step() {
    auto& im = *impl_;
    clock_.beginFrame(config_.frameTime);
    input_.beginFrame();

    // Fixed physics steps of scaled time.
    im.fixedAccumulator += clock_.deltaTime();
    const double fixed = clock_.fixedDeltaTime();
    for (int n = 0; n < kMaxFixedStepsPerFrame && im.fixedAccumulator + 1e-7 >= fixed; ++n) {
        im.fixedAccumulator -= fixed;
        clock_.setInFixedStep(true);
        im.runList(im.physicsTick, "PhysicsTick");
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(float(fixed));
        clock_.setInFixedStep(false);
        im.reap();
    }
    if (im.fixedAccumulator > fixed) im.fixedAccumulator = 0;

    im.runTaps();
    im.reap();
    im.runFirstTicks();
    im.reap();
    im.runList(im.tick, "Tick");
    im.reap();
    im.runSequencePass();
    im.reap();
    im.runDelayedCalls();
    im.reap();
    // By index: a hook run from a system may install another system (an animator switched on).
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->update(clock_.deltaTime());
    im.reap();
    im.runList(im.lateTick, "LateTick");
    im.reap();
    overlay_.beginPass(OverlayPass::Layout);
    im.runOverlayDraw();
    overlay_.beginPass(OverlayPass::Paint);
    im.runOverlayDraw();
    im.reap();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->draw();
    im.runEndOfFrame();
    im.reap();
    im.destroyPending();
    im.reap();
    im.switchScene();
    im.reap();
    log_.summariseRepeats(clock_.unscaledTime());
    if (im.hookListsStale) im.compactHookLists();
}

void Engine::stepSeconds(double seconds) {
    const int64_t frames = int64_t(seconds / config_.frameTime + 0.5);
    for (int64_t i = 0; i < frames; ++i) step();
}

// ---------------------------------------------------------------- scene switches

void Engine::loadScene(std::string_view name) {
    if (std::find(build_.begin(), build_.end(), name) == build_.end()) {
        log_.error("Scene '{}' cannot be loaded: it is not in the build list", name);
        return;
    }
    impl_->pendingScene = std::string(name);  // the last request of a frame wins
}

LoadOperation Engine::loadSceneAsync(std::string_view name) {
    auto& im = *impl_;
    uint32_t id = uint32_t(im.loads.size());
    im.loads.emplace_back();
    if (std::find(build_.begin(), build_.end(), name) == build_.end()) {
        log_.error("Scene '{}' cannot be loaded: it is not in the build list", name);
        return LoadOperation(id);  // never completes: the waiting sequence stays where it is
    }
    im.pendingScene = std::string(name);
    im.pendingLoads.push_back(id);
    return LoadOperation(id);
}

void Engine::Impl::switchScene() {
    if (!pendingScene) return;
    std::string name = std::move(*pendingScene);
    pendingScene.reset();
    auto ops = std::move(pendingLoads);
    pendingLoads.clear();
    if (!engine.loadSceneNow(name)) return;  // a failed load leaves the current scene
    for (uint32_t id : ops) {
        loads[id].done = true;
        wake(loads[id].waiters, true);  // resumed in the next sequence pass
    }
}

bool Engine::boot(std::string_view startScene) {
    if (!loadBuildList()) return false;
    if (build_.empty()) {
        log_.error("The build list in {} names no scene", (config_.scenesDir / "build.json").string());
        return false;
    }
    std::string first = startScene.empty() ? build_.front() : std::string(startScene);
    if (std::find(build_.begin(), build_.end(), first) == build_.end()) {
        std::string names;
        for (auto& n : build_) names += (names.empty() ? "" : ", ") + n;
        log_.error("Scene '{}' is not in the build list ({}: {})", first, (config_.scenesDir / "build.json").string(), names);
        return false;
    }
    return loadSceneNow(first);
}

}  // namespace gloam
