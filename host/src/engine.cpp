// The engine: slot tables, object lifecycle, messages, the frame loop.
#include "engine_impl.h"

#include <gloam/camera.h>
#include <gloam/character_controller.h>
#include <gloam/camera_effects.h>
#include <gloam/clip_player.h>
#include <gloam/particle_emitter.h>
#include <gloam/light.h>
#include <gloam/occlusion_portal.h>
#include <gloam/keyed_door.h>
#include <gloam/pose_animator.h>
#include <gloam/renderer.h>
#include <gloam/sound.h>
#include <gloam/text_label.h>
#include <gloam/touch_button.h>
#include <gloam/touch_look.h>

#include <algorithm>
#include <cassert>
#include <cxxabi.h>

namespace gloam {

namespace {
// Set by the Engine constructor and cleared at the end of its destructor. Object handles are
// resolved through it, so with no engine they read as none instead of touching freed tables.
Engine* g_current = nullptr;
}

Engine* Engine::current() { return g_current; }

Engine& engine() {
    assert(g_current && "no engine is running");
    return *g_current;
}

Engine::Impl& impl() { return engine().impl(); }

// ---------------------------------------------------------------- handles

namespace detail {
// A handle is an index plus the generation its slot had when the handle was made. Releasing the
// slot raises the generation, so a handle to slot 5, generation 2 reads none once the slot is at
// 3, even after another object has moved in. Index 0 stands for no object.
SceneObject* resolveObject(SlotId id) {
    if (!g_current || id.index == 0) return nullptr;
    auto& t = g_current->impl().objects;
    if (id.index >= t.size()) return nullptr;
    auto& s = t[id.index];
    return (s.alive && s.generation == id.generation) ? s.object.get() : nullptr;
}
// A view of the component table, its address and size. Whoever makes the table grow or go away
// must set it again, as addComponent and the Engine constructor and destructor do.
ComponentSlots g_componentSlots;
SlotId slotOfObject(const SceneObject* o) { return o ? o->slot() : SlotId{}; }
SlotId slotOfComponent(const ScriptComponent* c) { return c ? c->slot() : SlotId{}; }
TransformNode* transformOf(SceneObject* o) { return &o->transform(); }
SceneObject* ownerOfTransform(const TransformNode* t) { return t ? &t->object() : nullptr; }
void throwMissing(const char* kind, const void* handle, SlotId held) {
    throw MissingReference(std::string("used a reference to a missing or destroyed ") + kind, handle, held);
}
void throwMissingComponent(const std::type_info& type, const void* handle, SlotId held) {
    // Named as scene data names classes: the host's own without their namespace, a script's
    // namespace joined by a dot.
    std::string name = demangle(type.name());
    // "gloam::KeyedDoor" becomes "KeyedDoor", while "maze::Door" keeps its namespace as
    // "maze.Door". The prefixes are dropped before "::" is replaced, or they would no longer
    // match.
    for (std::string_view drop : {"(anonymous namespace)::", "gloam::", "creatures::"})
        for (size_t at; (at = name.find(drop)) != std::string::npos;) name.erase(at, drop.size());
    for (size_t at; (at = name.find("::")) != std::string::npos;) name.replace(at, 2, ".");
    throw MissingReference("used a reference to a missing or destroyed component (" + name + ")", handle, held);
}
std::string demangle(const char* name) {
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = (status == 0 && d) ? d : name;
    std::free(d);
    if (out.rfind("gloam::", 0) == 0) out = out.substr(7);
    return out;
}
void startHookSequence(ScriptComponent& c, Sequence s, const char* hook) { c.StartSequence(std::move(s), hook); }

void callPersistent(const PersistentCall& call, const Value& payload) {
    ScriptComponent* target = call.target.get();
    if (!target || !g_current) return;  // the wired receiver is gone
    const OperationInfo* op = target->classInfo().findOperation(call.operation);
    if (!op) {
        g_current->log().error("{}: a signal is wired to operation '{}', which it does not have", target->describe(),
                               call.operation);
        return;
    }
    // An argument fixed in the wiring wins over what the signal sends. An operation whose arity is
    // not 1 gets an empty Value, so a signal with a payload can also drive one without parameters.
    const Value& arg = hasValue(call.argument) ? call.argument : payload;
    g_current->callOperation(*target, call.operation, op->arity == 1 ? arg : Value{});
}
}  // namespace detail

// Takes ownership: the slot table holds the object, while roots, templates and children_ hold bare
// pointers. A freed index is used again before the table grows, with the generation it was left
// at, so handles to the previous object do not find the new one.
SlotId Engine::Impl::addObject(std::unique_ptr<SceneObject> o) {
    uint32_t index;
    if (!freeObjects.empty()) {
        index = freeObjects.back();
        freeObjects.pop_back();
    } else {
        index = uint32_t(objects.size());
        objects.emplace_back();
        // An object is listed once until taken: the moved list has room for every object.
        if (moved.capacity() < objects.capacity()) moved.reserve(objects.capacity());
    }
    auto& s = objects[index];
    s.alive = true;
    SlotId id{index, s.generation};
    o->slot_ = id;
    s.object = std::move(o);
    return id;
}

SlotId Engine::Impl::addComponent(ScriptComponent* c) {
    uint32_t index;
    if (!freeComponents.empty()) {
        index = freeComponents.back();
        freeComponents.pop_back();
    } else {
        index = uint32_t(components.size());
        components.emplace_back();
        // emplace_back may have moved the table, which would leave the view pointing at freed
        // memory.
        detail::g_componentSlots = {components.data(), components.size()};
    }
    auto& s = components[index];
    s.alive = true;
    s.component = c;
    return SlotId{index, s.generation};
}

// Only ends the handles. The index goes back to freeObjects in freeObject, so the slot cannot be
// given out while the doomed object still sits in it. The test makes a second release do nothing,
// as happens when a child is destroyed and then its parent.
void Engine::Impl::releaseObjectSlot(SlotId id) {
    auto& s = objects[id.index];
    if (s.alive && s.generation == id.generation) {
        s.alive = false;
        ++s.generation;  // every handle to it reads none from now on
    }
}

void Engine::Impl::releaseComponentSlot(SlotId id) {
    auto& s = components[id.index];
    if (s.alive && s.generation == id.generation) {
        s.alive = false;
        ++s.generation;
    }
}

// ---------------------------------------------------------------- engine

Engine::Engine(EngineConfig config, const ScriptRegistry* registry)
    : config_(std::move(config)), registry_(registry), random_(config_.seed), impl_(std::make_unique<Impl>(*this)) {
    assert(!g_current && "one engine at a time");
    g_current = this;
    detail::g_componentSlots = {impl_->components.data(), impl_->components.size()};
    screen_.engine_ = this;
    device_.engine_ = this;
    static const ScriptRegistry hostOnly = ScriptRegistry::withHostComponents();
    if (!registry_) registry_ = &hostOnly;
    settings_ = config_.dataDir.empty() ? std::make_unique<SettingsStore>() : std::make_unique<SettingsStore>(config_.dataDir);
    settings_->onChange = [this](const std::string& key, std::optional<int> value) {
        if (!tracing()) return;
        if (value) trace("store", {{"key", key}, {"value", *value}});
        else trace("store", {{"key", key}, {"deleted", true}});
    };
}

// The order matters: hooks run in shutdown while the systems and g_current are still there, since
// hooks such as Collider's reach for them. Then the remaining sequence handles are destroyed, then
// the systems, and last the pointers that handles resolve through are cleared.
Engine::~Engine() {
    // Everything still alive is destroyed as at program exit: Deactivated, then Destroyed. The
    // trace sink may already be gone (its owner usually dies first), so nothing is traced now.
    traceSink_ = nullptr;
    shutdown();
    auto& im = *impl_;
    for (auto& r : im.records)
        if (r.handle) r.handle.destroy();
    systems_.clear();
    systemLookups_.clear();
    g_current = nullptr;
    detail::g_componentSlots = {};
}

void Engine::shutdown() {
    auto& im = *impl_;
    std::vector<SceneObject*> all = im.roots;
    for (SceneObject* t : im.templates) all.push_back(t);
    for (SceneObject* o : all)
        if (!o->isDestroyed()) im.markDestroyed(*o);
    im.destroyPending();
    im.reap();
    log_.summariseRepeats(clock_.unscaledTime(), true);
}

void Engine::addSystem(std::unique_ptr<EngineSystem> system) {
    systems_.push_back(std::move(system));
    systemLookups_.clear();
}

void Engine::trace(std::string_view type, TraceFields fields) {
    if (traceSink_) traceSink_(type, fields);
}

// The new object has no components yet, so no hooks run here. A child of a template is a template
// too and stays inactive in the hierarchy. A root made while loading starts inactive; otherwise it
// is active at once.
SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
    auto owned = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* o = owned.get();
    impl_->addObject(std::move(owned));
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
        o->isTemplate_ = parent->isTemplate_;
        o->activeInHierarchy_ = parent->activeInHierarchy_ && !o->isTemplate_;
    } else {
        impl_->roots.push_back(o);
        o->activeInHierarchy_ = !impl_->loading;
    }
    return *o;
}

// Hands over the objects whose transforms changed since the last call and starts a new list. The
// first call only turns the listing on and returns nothing, so the caller has to take in the whole
// scene by itself at that point.
void Engine::takeMovedObjects(std::vector<SlotId>& out) {
    auto& im = *impl_;
    out.clear();
    if (!im.listsMoved) {
        // From now on every change lists its object: forget the marks of the unlisted past.
        im.listsMoved = true;
        forEachObject([](SceneObject& o) { o.transform_.listed_ = false; });
        return;
    }
    // Copied, not traded, so that the engine's list keeps its room; the taker's grows to room for
    // every object the first time it needs more.
    if (out.capacity() < im.moved.size()) out.reserve(im.objects.capacity());
    out.assign(im.moved.begin(), im.moved.end());
    im.moved.clear();
    // With its mark left on, an object would not be listed again when it next moves. Objects
    // destroyed since then do not resolve and are skipped.
    for (SlotId id : out)
        if (SceneObject* o = detail::resolveObject(id)) o->transform_.listed_ = false;
}

// Deferred: handles to the object and everything below it read none at once, but Deactivated,
// Destroyed and the freeing wait for destroyPending. Code further up the call stack can therefore
// still use its bare pointers.
void Engine::destroy(SceneObject& object) {
    if (object.isDestroyed()) return;
    impl_->markDestroyed(object);
}

void Engine::destroy(ScriptComponent& component) {
    if (component.destroyed_) return;
    // The flag makes a second call return early; otherwise the component would be queued twice.
    // active_ is left alone so that destroyPending still runs Deactivated.
    component.destroyed_ = true;
    component.StopAllSequences();
    impl_->releaseComponentSlot(component.slot_);
    impl_->pendingComponentDestroy.push_back(&component);
}

void Engine::dontDestroyOnLoad(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->persistent_ = true;
}

namespace {
// Depth first over the active objects; scripts ask for the player this way every frame, so no
// allocation on the way.
SceneObject* findTagged(SceneObject& o, std::string_view tag) {
    if (o.isDestroyed() || !o.activeInHierarchy()) return nullptr;
    if (o.tag() == tag) return &o;
    for (SceneObject* c : o.children())
        if (SceneObject* f = findTagged(*c, tag)) return f;
    return nullptr;
}
}  // namespace

Ref<SceneObject> Engine::findWithTag(std::string_view tag) const {
    for (SceneObject* r : impl_->roots)
        if (SceneObject* f = findTagged(*r, tag)) return f;
    return {};
}

// With a slash the name is a path from a root, as in "House/Door/Knob", and inactive objects are
// found too. Without one it is the first active object of that name in scene order, at any depth.
Ref<SceneObject> Engine::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::vector<std::string_view> parts;
        size_t start = 0;
        while (start <= nameOrPath.size()) {
            size_t end = nameOrPath.find('/', start);
            if (end == std::string_view::npos) end = nameOrPath.size();
            parts.push_back(nameOrPath.substr(start, end - start));
            start = end + 1;
        }
        for (SceneObject* r : impl_->roots) {
            if (r->isDestroyed() || r->name() != parts[0]) continue;
            SceneObject* o = r;
            for (size_t i = 1; o && i < parts.size(); ++i) o = o->findChild(parts[i]);
            if (o && !o->isDestroyed()) return o;
        }
        return {};
    }
    Ref<SceneObject> found;
    forEachObject([&](SceneObject& o) {
        if (!found && o.activeInHierarchy() && o.name() == nameOrPath) found = &o;
    });
    return found;
}

// ":Lamp" asks for an object with a component of class Lamp; other targets go by object name or
// path. For a class or a plain name the first active match wins, and an inactive one is returned
// only when no active object matches.
Ref<SceneObject> Engine::findForTool(std::string_view target) const {
    bool byScript = !target.empty() && target[0] == ':';
    std::string_view key = byScript ? target.substr(1) : target;
    if (!byScript && key.find('/') != std::string_view::npos) return find(key);
    auto matches = [&](SceneObject& o) {
        if (!byScript) return o.name() == key;
        for (auto& c : o.components()) {
            // The class name matches whole or by its last dotted part: key "Lamp" fits "Lamp" and
            // "props.Lamp", where the 4 characters from index 6 match and index 5 is the dot, but
            // not "BigLamp".
            const std::string& n = c->classInfo().name;
            if (n == key || (n.size() > key.size() && n.compare(n.size() - key.size(), key.size(), key) == 0 &&
                             n[n.size() - key.size() - 1] == '.'))
                return true;
        }
        return false;
    };
    Ref<SceneObject> active, inactive;
    forEachObject([&](SceneObject& o) {
        if (!matches(o)) return;
        if (o.activeInHierarchy() && !active) active = &o;
        if (!o.activeInHierarchy() && !inactive) inactive = &o;
    });
    return active ? active : inactive;
}

std::vector<SceneObject*> Engine::roots() const {
    std::vector<SceneObject*> out;
    for (SceneObject* r : impl_->roots)
        if (!r->isDestroyed()) out.push_back(r);
    return out;
}

// Visits parents before children and skips destroyed subtrees. The root list is copied, so fn may
// add or remove roots, but children are walked in place: fn must not change a child list that is
// being walked. Destroying an object only marks it and does not disturb the walk.
void Engine::forEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        if (o.isDestroyed()) return;
        fn(o);
        for (SceneObject* c : o.children()) walk(*c);
    };
    for (SceneObject* r : std::vector<SceneObject*>(impl_->roots)) walk(*r);
}

SceneObject* Engine::findTemplate(std::string_view name) const {
    for (SceneObject* t : impl_->templates)
        if (!t->isDestroyed() && t->name() == name) return t;
    return nullptr;
}

// ---------------------------------------------------------------- copies

namespace {
// Copies the tree without the component fields, parents first, and records each original's slot
// with its copy's in map. The pairs in comps let the caller fill the fields once all the copies
// exist.
void copyTree(Engine& e, const SceneObject& src, SceneObject* parent, RemapTable& map,
              std::vector<std::pair<const ScriptComponent*, ScriptComponent*>>& comps, SceneObject*& out) {
    SceneObject& dst = e.createObject(src.name(), parent);
    out = &dst;
    dst.setActive(src.activeSelf());  // silent: the engine is in its loading state here
    dst.setTag(src.tag());
    dst.setLayer(src.layer());
    dst.setStatic(src.isStatic());
    dst.transform().setLocalPosition(src.transform().localPosition());
    dst.transform().setLocalRotation(src.transform().localRotation());
    dst.transform().setLocalScale(src.transform().localScale());
    map.addObject(src.slot(), dst.slot());
    for (auto& c : src.components()) {
        ScriptComponent& copy = dst.addComponent(c->classInfo());
        comps.emplace_back(c.get(), &copy);
        map.addComponent(c->slot(), copy.slot());
    }
    for (SceneObject* child : src.children()) {
        if (child->isDestroyed()) continue;
        SceneObject* ignored = nullptr;
        copyTree(e, *child, &dst, map, comps, ignored);
    }
}
}  // namespace

SceneObject& Engine::instantiate(const SceneObject& original, std::optional<Vec3> position,
                                 std::optional<Quat> rotation, SceneObject* parent) {
    auto& im = *impl_;
    // Build the copy inactive and out of the hooks' way, then switch it on as a whole.
    bool wasLoading = im.loading;
    // While loading is set, addComponent runs no hooks and setActive only stores its flag, so no
    // script sees a copy whose fields are not filled yet. The old value is put back later, so a
    // copy made during a scene load leaves the loading state on.
    im.loading = true;
    RemapTable map;
    std::vector<std::pair<const ScriptComponent*, ScriptComponent*>> comps;
    SceneObject* root = nullptr;
    copyTree(*this, original, parent, map, comps, root);
    for (auto& [from, to] : comps) {
        for (auto& f : from->classInfo().fields) f.copy(*from, *to);
        to->enabled_ = from->enabled_;
        // The copy's stream comes from its source's and the source's count of copies, so a
        // copy draws the same whatever else the level holds.
        auto& source = const_cast<ScriptComponent&>(*from);
        if (!source.streamSeeded_) source.seedStream();
        // The count goes up before it is used: the first copy adds 1, the second 2, so copies of
        // one source get different seeds.
        to->seedStream(RandomSource::mix(source.streamSeed_, 0x636f7079ull + ++source.streamCopies_));
    }
    // The copied fields still refer to parts of the original. The table pairs the old and new
    // slots of the copied tree, so references inside the tree can be turned to the copies.
    for (auto& [from, to] : comps)
        for (auto& f : to->classInfo().fields) f.remap(*to, map);
    im.loading = wasLoading;

    // Under a parent the copy keeps the local pose copied from the original, unless a position or
    // rotation is given; those are set in world space.
    if (!parent) {
        // A root copy takes the original's world placement unless told otherwise.
        root->transform().setPosition(original.transform().position());
        root->transform().setRotation(original.transform().rotation());
    }
    if (position) root->transform().setPosition(*position);
    if (rotation) root->transform().setRotation(*rotation);

    bool parentActive = parent ? parent->activeInHierarchy() : true;
    std::vector<ScriptComponent*> on, off;
    im.refreshHierarchy(*root, parentActive, on, off);
    im.applyActivity(on, off);
    return *root;
}

// ---------------------------------------------------------------- messages

bool Engine::callOperation(ScriptComponent& component, std::string_view operation, const Value& argument) {
    const OperationInfo* op = component.classInfo().findOperation(operation);
    if (!op) {
        log_.error("{} has no operation '{}'", component.describe(), operation);
        return false;
    }
    std::string error;
    bool ok = true;
    impl_->guarded(component, op->name.c_str(), [&] { ok = op->call(component, argument, error); });
    if (!ok && !error.empty()) log_.error("{}: cannot call '{}': {}", component.describe(), operation, error);
    return ok;
}

std::string operationsOf(const SceneObject& o) {
    std::vector<std::string> names;
    for (auto& c : o.components())
        for (auto& op : c->classInfo().operations)
            if (std::find(names.begin(), names.end(), op.name) == names.end()) names.push_back(op.name);
    std::string out;
    for (auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "none" : out;
}

// Calls the operation on each component of the target that has it. An inactive or destroyed target
// gets nothing and logs nothing, even when a receiver is required. The result says that receivers
// were found, not that their calls succeeded.
bool Engine::sendMessage(SceneObject& target, std::string_view operation, const Value& argument, MessageMode mode) {
    if (target.isDestroyed() || !target.activeInHierarchy()) return false;
    // Gathered as handles before the first call, because an operation may add components, which
    // can move the list, or destroy a later receiver, whose handle then reads none.
    std::vector<Ref<ScriptComponent>> receivers;
    for (auto& c : target.components())
        if (c->classInfo().findOperation(operation)) receivers.emplace_back(c.get());
    for (auto& r : receivers)
        if (ScriptComponent* c = r.get()) callOperation(*c, operation, argument);
    if (receivers.empty() && mode == MessageMode::RequireReceiver)
        log_.error("Message '{}' sent to '{}' has no receiver (its operations: {})", operation, target.path(),
                   operationsOf(target));
    return !receivers.empty();
}

// ---------------------------------------------------------------- lifecycle

std::string Engine::Impl::missingError(ScriptComponent& c, const std::string& where, const MissingReference& ex) {
    // Finds the field behind a failed reference by address: if the handle that threw lies within
    // the bytes of a reference field, that is the field, and in a list the offset gives the entry,
    // so a handle two SlotIds past the start is entry 2.
    const auto* handle = static_cast<const char*>(ex.handle);
    for (const FieldInfo& f : c.classInfo().fields) {
        if (!f.reference.bytes || !handle) continue;
        auto [start, size] = f.reference.bytes(c);
        const auto* begin = static_cast<const char*>(start);
        if (handle < begin || handle >= begin + size) continue;
        const int index = f.reference.list ? int((handle - begin) / sizeof(SlotId)) : -1;
        auto key = std::make_tuple(c.slot().index, c.slot().generation, f.name, index, where);
        // An empty result means already told. The stored value is the reference held at that time,
        // so another missing one in the same field, or a failure in another place, is told again.
        if (auto it = toldMissing.find(key); it != toldMissing.end() && it->second == ex.held) return {};
        toldMissing[key] = ex.held;
        const std::string entry = index >= 0 ? fmt::format(" entry {}", index) : "";
        return fmt::format("{}: field '{}'{} is {}: {} (told once until the field changes)", where, f.name, entry,
                           ex.held.index == 0 ? "not set" : "a destroyed object's", ex.what());
    }
    return fmt::format("{}: {}", where, ex.what());
}

std::string Engine::Impl::hookError(ScriptComponent& c, const char* hook, const char* what) const {
    return fmt::format("{}: {}: {}", c.describe(), hook, what);
}

// Runs Created on the first activation, then enters the component in the hook lists and runs
// Activated. The callers have checked that it is enabled and not already active.
void Engine::Impl::activateComponent(ScriptComponent& c) {
    const HookTable& h = c.classInfo().hooks;
    if (!c.created_) {
        c.created_ = true;
        if (h.Created) guarded(c, "Created", [&] { h.Created(c); });
        if (!c.isActiveAndEnabled() || c.destroyed_ || c.active_) return;  // Created switched it off
    }
    // Set before the hook, so that an Activated which disables its own component goes through
    // deactivateComponent and gets its Deactivated.
    c.active_ = true;
    const SlotId slot = c.slot();
    if (!c.inHookLists_) {  // switched off and on within a frame: its entries are still there
        c.inHookLists_ = true;
        if (h.Tick) tick.push_back({&c, slot, h.Tick});
        if (h.LateTick) lateTick.push_back({&c, slot, h.LateTick});
        if (h.PhysicsTick) physicsTick.push_back({&c, slot, h.PhysicsTick});
        if (h.OverlayDraw) overlayDraw.push_back({&c, slot, h.OverlayDraw});
    }
    if (!c.firstTickDone_ && !c.firstTickQueued_) {
        c.firstTickQueued_ = true;
        firstTick.push_back({&c, slot, h.FirstTick});
    }
    if (h.Activated) guarded(c, "Activated", [&] { h.Activated(c); });
}

// The hook list entries stay until compactHookLists, so a hook called from one of these lists can
// switch components off without shifting it. Sequences stop when the object goes inactive, but not
// when only the component is disabled.
void Engine::Impl::deactivateComponent(ScriptComponent& c, bool stopSequences) {
    if (stopSequences) c.StopAllSequences();
    if (!c.active_) return;
    c.active_ = false;  // hook lists skip it from now on
    const HookTable& h = c.classInfo().hooks;
    if (c.inHookLists_ && (h.Tick || h.LateTick || h.PhysicsTick || h.OverlayDraw)) hookListsStale = true;
    if (h.Deactivated) guarded(c, "Deactivated", [&] { h.Deactivated(c); });
}

// Updates the active flags of the whole subtree and only collects the components affected, so the
// flags are up to date when applyActivity runs the first hook. For a lamp with a bulb below it, on
// holds the lamp's components before the bulb's, and off the bulb's before the lamp's. Disabled
// components are listed too; applyActivity passes over them.
void Engine::Impl::refreshHierarchy(SceneObject& o, bool parentActive, std::vector<ScriptComponent*>& on,
                                    std::vector<ScriptComponent*>& off) {
    bool now = parentActive && o.activeSelf_ && !o.destroyed_ && !o.isTemplate_;
    bool was = o.activeInHierarchy_;
    o.activeInHierarchy_ = now;
    if (now && !was) {
        // Parents first on the way in...
        for (auto& c : o.components_) on.push_back(c.get());
        for (SceneObject* ch : o.children_) refreshHierarchy(*ch, now, on, off);
    } else if (!now && was) {
        // ...children first on the way out.
        for (SceneObject* ch : o.children_) refreshHierarchy(*ch, now, on, off);
        for (auto& c : o.components_) off.push_back(c.get());
    } else {
        for (SceneObject* ch : o.children_) refreshHierarchy(*ch, now, on, off);
    }
}

// Runs the hooks for a change gathered by refreshHierarchy: what goes off first, then what comes
// on. A hook may disable or destroy a component further down the lists, which is why they are
// turned into handles and the state is tested again just before use.
void Engine::Impl::applyActivity(std::vector<ScriptComponent*>& on, std::vector<ScriptComponent*>& off) {
    // One component coming or going (a flickering lamp's light with its object): there is no
    // other in the lists that its hook could destroy, so it needs no handles kept.
    if (off.empty() && on.size() == 1 && on[0]->created_) {
        ScriptComponent* c = detail::resolveComponent(on[0]->slot());
        if (c && !c->active_ && c->isActiveAndEnabled()) activateComponent(*c);
        return;
    }
    if (on.empty() && off.size() == 1) {
        if (ScriptComponent* c = detail::resolveComponent(off[0]->slot())) deactivateComponent(*c, true);
        return;
    }
    ScratchPool<Ref<ScriptComponent>>::Lease offLease(refLists), onLease(refLists);
    std::vector<Ref<ScriptComponent>>& offRefs = offLease.list;
    offRefs.assign(off.begin(), off.end());
    for (auto& r : offRefs)
        if (ScriptComponent* c = r.get()) deactivateComponent(*c, true);
        else {
            // Marked destroyed already: its sequences still must stop.
        }
    std::vector<Ref<ScriptComponent>>& onRefs = onLease.list;
    onRefs.assign(on.begin(), on.end());
    // Created for every component first, then Activated, so Activated can rely on its neighbours.
    for (auto& r : onRefs) {
        ScriptComponent* c = r.get();
        if (!c || c->created_ || !c->isActiveAndEnabled()) continue;
        c->created_ = true;
        if (auto f = c->classInfo().hooks.Created) guarded(*c, "Created", [&] { f(*c); });
    }
    for (auto& r : onRefs) {
        ScriptComponent* c = r.get();
        if (c && !c->active_ && c->isActiveAndEnabled()) activateComponent(*c);
    }
}

// Sets the object's own switch. Hooks run only where activeInHierarchy_ really changes, so under
// an inactive parent none run until the parent comes on. During loading only the flag is stored.
void SceneObject::setActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        activeSelf_ = active;
        return;
    }
    activeSelf_ = active;
    auto& im = engine_->impl();
    if (im.loading) return;
    if (engine_->tracing()) engine_->trace("active", {{"object", name_}, {"active", active}});
    bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    ScratchPool<ScriptComponent*>::Lease on(im.componentLists), off(im.componentLists);
    im.refreshHierarchy(*this, parentActive, on.list, off.list);
    im.applyActivity(on.list, off.list);
}

// Ends the handles and sequences of the subtree at once; hooks and freeing follow in
// destroyPending. Only the top object is queued, because finishDestroy and freeObject go through
// its children themselves.
void Engine::Impl::markDestroyed(SceneObject& o) {
    if (o.destroyed_) return;
    std::function<void(SceneObject&)> mark = [&](SceneObject& x) {
        x.destroyed_ = true;
        for (auto& c : x.components_) {
            c->StopAllSequences();
            c->destroyed_ = true;
            releaseComponentSlot(c->slot_);
        }
        releaseObjectSlot(x.slot_);
        for (SceneObject* ch : x.children_) mark(*ch);
    };
    // A scene being replaced is told by the "scene" event, not by one "destroyed" per object.
    bool traced = engine.tracing() && !o.isTemplate_ && !unloading;
    mark(o);
    if (traced) engine.trace("destroyed", {{"object", o.name_}});
    pendingDestroy.push_back(&o);
}

void Engine::Impl::finishDestroy(SceneObject& o) {
    // As on deactivation: Deactivated children first over the whole subtree, then Destroyed
    // (children first), only for components that were created.
    std::function<void(SceneObject&)> deactivate = [&](SceneObject& x) {
        for (SceneObject* ch : x.children_) deactivate(*ch);
        for (auto& c : x.components_)
            if (c->active_) {
                c->active_ = false;
                if (auto f = c->classInfo().hooks.Deactivated) guarded(*c, "Deactivated", [&] { f(*c); });
            }
        x.activeInHierarchy_ = false;
    };
    std::function<void(SceneObject&)> destroyed = [&](SceneObject& x) {
        for (SceneObject* ch : x.children_) destroyed(*ch);
        for (auto& c : x.components_)
            if (c->created_)
                if (auto f = c->classInfo().hooks.Destroyed) guarded(*c, "Destroyed", [&] { f(*c); });
    };
    deactivate(o);
    destroyed(o);
}

// Frees the children before the object. Sequence records outlive the component, so their owner
// pointer is cleared, and those still running are stopped.
void Engine::Impl::freeObject(SceneObject& o) {
    for (SceneObject* ch : o.children_) freeObject(*ch);
    o.children_.clear();
    for (auto& c : o.components_) {
        for (uint32_t rec : c->sequences_) {
            records[rec].owner = nullptr;
            if (!records[rec].stopped && !records[rec].finished) stop(rec);
        }
        c->sequences_.clear();
    }
    o.components_.clear();
    uint32_t index = o.slot_.index;
    freeObjects.push_back(index);
    objects[index].object.reset();  // deletes o
}

// Runs the outstanding Deactivated and Destroyed hooks and frees the memory. Both queues are moved
// out before their hooks run, because a hook may add to them. Objects are taken in batches until
// none are left: if a Destroyed hook destroys another object, that one goes in the next batch of
// the same call.
void Engine::Impl::destroyPending() {
    // Components destroyed on their own.
    auto comps = std::move(pendingComponentDestroy);
    pendingComponentDestroy.clear();
    for (ScriptComponent* c : comps) {
        if (c->active_) {
            c->active_ = false;
            if (auto f = c->classInfo().hooks.Deactivated) guarded(*c, "Deactivated", [&] { f(*c); });
        }
        if (c->created_)
            if (auto f = c->classInfo().hooks.Destroyed) guarded(*c, "Destroyed", [&] { f(*c); });
        SceneObject& o = c->object();
        if (o.isDestroyed()) continue;  // freed with its object below
        for (uint32_t rec : c->sequences_) records[rec].owner = nullptr;
        c->sequences_.clear();
        freeComponents.push_back(c->slot_.index);
        // The lists hold a bare pointer to the component, so its entries must go before the erase
        // below frees it.
        compactHookLists();
        auto& list = o.components_;
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
    }
    // Objects: every hook first, then the memory, so a hook may still look at a doomed neighbour.
    while (!pendingDestroy.empty()) {
        auto batch = std::move(pendingDestroy);
        pendingDestroy.clear();
        for (SceneObject* o : batch) finishDestroy(*o);
        compactHookLists();
        for (SceneObject* o : batch) {
            for (auto& c : o->components_) freeComponents.push_back(c->slot_.index);
            std::function<void(SceneObject&)> freeSlots = [&](SceneObject& x) {
                for (SceneObject* ch : x.children_) {
                    for (auto& c : ch->components_) freeComponents.push_back(c->slot_.index);
                    freeSlots(*ch);
                }
            };
            freeSlots(*o);
            // Unlinking keeps an object from being freed twice: when a child and its parent are
            // both in the batch, the child has left children_ by the time freeObject reaches the
            // parent.
            if (SceneObject* p = o->parent_) {
                auto& ch = p->children_;
                ch.erase(std::remove(ch.begin(), ch.end(), o), ch.end());
            } else {
                roots.erase(std::remove(roots.begin(), roots.end(), o), roots.end());
                templates.erase(std::remove(templates.begin(), templates.end(), o), templates.end());
            }
            freeObject(*o);
        }
    }
}

// The four lists go together because one flag, inHookLists_, covers them all. Compacting only one
// would clear the flag with entries left in the others, and the next activation would add those a
// second time.
void Engine::Impl::compactHookLists() {
    hookListsStale = false;
    compact(tick), compact(lateTick), compact(physicsTick), compact(overlayDraw);
}

void Engine::Impl::compact(std::vector<HookEntry>& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const HookEntry& e) {
                                  // The slot is tested first: the component pointer may be stale,
                                  // and is read only if the handle still resolves.
                                  if (!detail::resolveComponent(e.slot)) return true;
                                  if (e.component->active_) return false;
                                  e.component->inHookLists_ = false;  // the lists are compacted together
                                  return true;
                              }),
               list.end());
}

// Systems are told while the scene's objects are still there. Then the roots not marked persistent
// and the templates are destroyed, with their hooks run and their memory freed before this
// returns.
void Engine::Impl::unloadScene() {
    toldMissing.clear();
    for (size_t i = 0; i < engine.systems_.size(); ++i) engine.systems_[i]->sceneUnloading();
    std::vector<SceneObject*> doomed;
    for (SceneObject* r : roots)
        if (!r->persistent_ && !r->isDestroyed()) doomed.push_back(r);
    for (SceneObject* t : templates)
        if (!t->isDestroyed()) doomed.push_back(t);
    unloading = true;
    for (SceneObject* o : doomed) markDestroyed(*o);
    unloading = false;
    destroyPending();
    reap();
}

// ---------------------------------------------------------------- scene objects and components

SceneObject::SceneObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)), transform_(*this) {}
SceneObject::~SceneObject() = default;

std::string SceneObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

SceneObject* SceneObject::findChild(std::string_view name) const {
    for (SceneObject* c : children_)
        if (!c->destroyed_ && c->name_ == name) return c;
    return nullptr;
}

// Nothing happens for the same parent, for a destroyed object, or for a parent below this object.
// With keepWorld the world position and rotation are restored under the new parent, while the
// local scale stays as it is.
void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this || destroyed_) return;
    for (SceneObject* p = parent; p; p = p->parent_)
        if (p == this) return;  // would make a cycle
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    auto& im = engine_->impl();
    if (parent_) {
        auto& ch = parent_->children_;
        ch.erase(std::remove(ch.begin(), ch.end(), this), ch.end());
    } else {
        im.roots.erase(std::remove(im.roots.begin(), im.roots.end(), this), im.roots.end());
    }
    parent_ = parent;
    if (parent) parent->children_.push_back(this);
    else im.roots.push_back(this);
    transform_.forgetAll();
    if (!transform_.listed_) transform_.list();
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
    }
    if (!im.loading) {
        std::vector<ScriptComponent*> on, off;
        im.refreshHierarchy(*this, parent ? parent->activeInHierarchy_ : true, on, off);
        im.applyActivity(on, off);
    }
}

// Outside loading, on an active object, Created and Activated have run for an enabled component by
// the time this returns, so fields the caller sets afterwards come too late for them.
ScriptComponent& SceneObject::addComponent(const ClassInfo& info) {
    return attach(info.create ? info.create() : nullptr, info, true);
}

ScriptComponent& SceneObject::attach(std::unique_ptr<ScriptComponent> c, const ClassInfo& info, bool runHooks) {
    assert(c && "class cannot be created (abstract or not default-constructible)");
    ScriptComponent* raw = c.get();
    raw->object_ = this;
    raw->class_ = &info;
    raw->slot_ = engine_->impl().addComponent(raw);
    components_.push_back(std::move(c));
    if (runHooks && !engine_->impl().loading && raw->isActiveAndEnabled()) {
        std::vector<ScriptComponent*> on{raw}, off;
        engine_->impl().applyActivity(on, off);
    }
    return *raw;
}

void ScriptComponent::seedStream() {
    // Key: "path:Class", templates apart from objects of the same path; the index tells apart
    // streams of one key (two of one script on an object, or two objects of one path).
    auto& im = engine().impl();
    const SceneObject* root = object_;
    while (root->parent()) root = root->parent();
    const bool isTemplate = std::find(im.templates.begin(), im.templates.end(), root) != im.templates.end();
    // The key of "path:Class" built piece by piece, so that seeding allocates nothing.
    auto pathKey = [](auto& self, const SceneObject& o, uint64_t h) -> uint64_t {
        if (o.parent()) h = RandomSource::keyOf("/", self(self, *o.parent(), h));
        return RandomSource::keyOf(o.name(), h);
    };
    uint64_t key = pathKey(pathKey, *object_, RandomSource::keyOf(isTemplate ? "template " : ""));
    key = RandomSource::keyOf(class_->name, RandomSource::keyOf(":", key));
    // Two Lamp components on house/hall share the key of "house/hall:Lamp" and get index 0 and 1,
    // in the order in which they are seeded.
    const uint32_t index = im.streamKeys[key]++;
    seedStream(RandomSource::mix(RandomSource::mix(engine().config().seed, key), index));
}

void ScriptComponent::seedStream(uint64_t seed) {
    streamSeed_ = seed;
    stream_.reseed(seed);
    streamSeeded_ = true;
}

std::string ScriptComponent::describe() const {
    return fmt::format("{}:{}", object_ ? object_->path() : std::string("?"), class_ ? class_->name : std::string("?"));
}

// enabledChanged is called on each real change, also while loading; Activated and Deactivated
// depend on the object being active. Enabling a component in an inactive object just stores the
// flag, and the object's activation picks it up later.
void ScriptComponent::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!destroyed_) enabledChanged();
    if (destroyed_ || engine().impl().loading) return;
    if (enabled && isActiveAndEnabled()) {
        auto& im = engine().impl();
        // Created before (the chasers switch their agents on every frame): Activated is all that
        // the activity pass would run for it, so it is run without the pass's lists.
        if (created_) {
            if (!active_) im.activateComponent(*this);
            return;
        }
        ScratchPool<ScriptComponent*>::Lease on(im.componentLists), off(im.componentLists);
        on.list.push_back(this);
        im.applyActivity(on.list, off.list);
    } else if (!enabled) {
        engine().impl().deactivateComponent(*this, false);  // disabling keeps the sequences going
    }
}

// Queues an operation by name, due once the game clock has moved on by the given seconds. That
// clock is the scaled one, so at a time scale of 0 the call waits. The slot is stored rather than
// a pointer, so a component destroyed meanwhile can be recognised.
void ScriptComponent::CallLater(std::string_view operation, float seconds) {
    auto& im = engine().impl();
    if (!class_->findOperation(operation)) {
        engine().log().error("{}: CallLater: no operation '{}'", describe(), operation);
        return;
    }
    im.delayed.push_back(DelayedCall{engine().clock().time() + seconds, im.order++, slot_, std::string(operation),
                                     engine().clock().frameCount()});
    // The comparison is reversed because push_heap puts the largest on top, and here the earliest
    // must be there. Equal times go by order: of two calls due at 2.0 with orders 7 and 8, 7 comes
    // first.
    std::push_heap(im.delayed.begin(), im.delayed.end(),
                   [](const DelayedCall& a, const DelayedCall& b) { return std::tie(a.due, a.order) > std::tie(b.due, b.order); });
}

// ---------------------------------------------------------------- class information

const FieldInfo* ClassInfo::findField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* ClassInfo::findOperation(std::string_view n) const {
    for (auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

// Keeps only a pointer, so info must outlive the registry. Adding a name again replaces the
// earlier entry.
void ScriptRegistry::add(ClassInfo& info) { byName_[info.name] = &info; }

// A full name wins at once. Otherwise the part after the last dot is compared: "Door" finds
// "maze.Door", but if "yard.Door" exists as well the result is null with ambiguous set, which
// tells it from an unknown name.
const ClassInfo* ScriptRegistry::find(std::string_view name, bool* ambiguous) const {
    if (ambiguous) *ambiguous = false;
    if (auto it = byName_.find(name); it != byName_.end()) return it->second;
    const ClassInfo* found = nullptr;
    for (auto& [n, info] : byName_) {
        size_t dot = n.rfind('.');
        if (dot != std::string::npos && std::string_view(n).substr(dot + 1) == name) {
            if (found) {
                if (ambiguous) *ambiguous = true;
                return nullptr;
            }
            found = info;
        }
    }
    return found;
}

ScriptRegistry ScriptRegistry::withHostComponents() {
    ScriptRegistry r;
    r.add<Collider>("Collider");
    r.add<Camera>("Camera");
    r.add<CharacterController>("CharacterController");
    r.add<SoundEmitter>("SoundEmitter");
    r.add<VhsTrackingEffect>("VhsTrackingEffect");
    r.add<TvArtefactEffect>("TvArtefactEffect");
    r.add<FilmNoiseEffect>("FilmNoiseEffect");
    r.add<TextLabel>("TextLabel");
    r.add<TouchLook>("TouchLook");
    r.add<TouchButton>("TouchButton");
    r.add<PoseAnimator>("PoseAnimator");
    r.add<ClipPlayer>("ClipPlayer");
    r.add<ParticleEmitter>("ParticleEmitter");
    r.add<Renderer>("Renderer");
    r.add<Light>("Light");
    r.add<OcclusionPortal>("OcclusionPortal");
    r.add<KeyedDoor>("KeyedDoor");
    return r;
}

// ---------------------------------------------------------------- shorthands

namespace SceneLoader {
void LoadScene(std::string_view name) { engine().loadScene(name); }
LoadOperation LoadSceneAsync(std::string_view name) { return engine().loadSceneAsync(name); }
}  // namespace SceneLoader

// A handle that is empty or whose object is already destroyed does nothing.
void destroy(const Ref<SceneObject>& object) {
    if (SceneObject* o = object.get()) o->engine().destroy(*o);
}
Ref<SceneObject> findWithTag(std::string_view tag) { return engine().findWithTag(tag); }
GameClock& gameClock() { return engine().clock(); }
SettingsStore& settingsStore() { return engine().settings(); }

}  // namespace gloam
