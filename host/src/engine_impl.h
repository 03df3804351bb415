#pragma once
// Private state of the engine: slot tables, hook lists, the sequence scheduler, pending work.

#include <gloam/engine.h>
#include <gloam/registry.h>
#include <gloam/scene_check.h>

#include <nlohmann/json.hpp>

#include <cassert>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <string>
#include <vector>

namespace gloam {

/// The operations a designer can call on `o`, for messages: "opendoor, AutoCloseF, Open, Close"
/// (each name once, in component order), or "none".
std::string operationsOf(const SceneObject& o);

struct HookEntry {
    ScriptComponent* component;
    SlotId slot;
    HookTable::Plain hook;  // the list's hook of the component's class (null: it has none)
};

struct SequenceRecord {
    Sequence::Handle handle{};
    uint32_t generation = 1;
    ScriptComponent* owner = nullptr;
    uint32_t ownerSlot = 0;  // its place in the owner's list of sequences
    std::string name;
    bool live = false;
    bool stopped = false;
    bool finished = false;
    bool onStack = false;
    bool awaitResult = true;       // what the sequence's last co_await on another sequence yields
    int64_t waitFrame = 0;         // frame in which the current wait began
    std::vector<std::pair<uint32_t, uint32_t>> waiters;  // (record, generation) waiting for this one
};

struct TimedEntry {
    double due;
    uint64_t order;
    uint32_t record;
    uint32_t generation;
};

struct DelayedCall {
    double due;
    uint64_t order;
    SlotId component;
    std::string operation;
    int64_t frame;
};

struct LoadRecord {
    bool done = false;
    std::vector<std::pair<uint32_t, uint32_t>> waiters;
};

/// Lists for work that may nest: each use takes a list and gives it back cleared, so that steady
/// frames reuse their capacity instead of allocating.
template <class T>
class ScratchPool {
public:
    class Lease {
    public:
        explicit Lease(ScratchPool& pool) : pool_(pool) {
            if (!pool.free_.empty()) {
                list = std::move(pool.free_.back());
                pool.free_.pop_back();
            }
        }
        ~Lease() {
            list.clear();
            pool_.free_.push_back(std::move(list));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::vector<T> list;

    private:
        ScratchPool& pool_;
    };

private:
    std::vector<std::vector<T>> free_;
};

struct Engine::Impl {
    explicit Impl(Engine& e) : engine(e) {}
    Engine& engine;

    // What the loader found wrong with the current scene's references (scene_check.h), and the
    // file it was read from.
    std::vector<CheckFinding> loadFindings;
    std::string sceneFile;
    // The folder and plain name of the build-list scene being loaded (set by loadSceneNow for the
    // one loadSceneFromString it makes) and of the current one; empty for scenes from text.
    std::pair<std::filesystem::path, std::string> nextSource, source;
    // build.json's "searchFolders": where scenes and parts missing from the scenes folder are found.
    std::vector<std::filesystem::path> searchFolders;
    std::vector<Vec3> includeOffsets;  // each included part's "position", as readIncludes read them
    /// The scenes folder when it holds `relative`, else the first search folder that does, else
    /// the scenes folder (whose read then names the missing file).
    std::filesystem::path folderOf(const std::filesystem::path& scenes, const std::filesystem::path& relative) const {
        std::error_code ec;
        if (std::filesystem::exists(scenes / relative, ec)) return scenes;
        for (auto& f : searchFolders)
            if (std::filesystem::exists(f / relative, ec)) return f;
        return scenes;
    }

    // Slot tables; index 0 is never used so that a zero SlotId is none.
    struct ObjectSlot {
        std::unique_ptr<SceneObject> object;
        uint32_t generation = 1;
        bool alive = false;
    };
    std::vector<ObjectSlot> objects{1};
    std::vector<uint32_t> freeObjects;
    std::vector<detail::ComponentSlot> components{1};  // detail::g_componentSlots shows it to handles
    std::vector<uint32_t> freeComponents;

    std::vector<SceneObject*> roots;      // scene roots then kept roots, in order of creation
    std::vector<SceneObject*> templates;  // template roots of the current scene

    // Hook lists, in activation order; entries of components that left are skipped and compacted.
    std::vector<HookEntry> tick, lateTick, physicsTick, overlayDraw, firstTick;
    // A component with entries in them was switched off since they were last compacted (the
    // lists of destroyed components are compacted as they are freed).
    bool hookListsStale = false;

    // Sequences.
    std::vector<SequenceRecord> records{1};
    std::vector<uint32_t> freeRecords;
    // Time waits: those due within kTimedBuckets frames sit in per-frame buckets (a ring keyed by
    // the due time in frame lengths), longer ones in a min-heap by (due, order).
    static constexpr int64_t kTimedBuckets = 64;
    static constexpr size_t kStaleHeapFloor = 64;  // a smaller heap is never rebuilt (reap)
    std::vector<TimedEntry> timed;
    std::vector<std::vector<TimedEntry>> timedBuckets = std::vector<std::vector<TimedEntry>>(kTimedBuckets);
    int64_t timedCursor = 0;  // the earliest bucket key that may hold entries
    double timedWidth() const { return engine.config().frameTime; }  // fixed for the engine's life
    void addTimed(const TimedEntry& e);
    void takeDueTimed(double now);
    std::vector<TimedEntry> dueScratch;
    size_t timedReserve = 0;  // the capacity every bucket has
    std::vector<std::pair<uint32_t, uint32_t>> frameWaits, frameWaitsNext;
    std::vector<std::pair<uint32_t, uint32_t>> endWaits, endWaitsNext;
    std::vector<std::pair<uint32_t, uint32_t>> ready;  // woken by a sequence end or a load
    std::vector<std::pair<uint32_t, uint32_t>> readyBatch;  // traded with `ready`, never freed
    std::vector<uint32_t> reapList;
    std::vector<uint32_t> stopList;  // sequences a component is about to stop
    uint64_t order = 0;

    std::vector<DelayedCall> delayed;  // min-heap by (due, order)

    // Random streams seeded since the scene loaded, by key ("path:Class"): the next index.
    std::unordered_map<uint64_t, uint32_t> streamKeys;

    // Lists for activity changes, which nest (an Activated hook switching another object on).
    ScratchPool<ScriptComponent*> componentLists;
    ScratchPool<Ref<ScriptComponent>> refLists;

    // Objects whose placement changed since takeMovedObjects last ran (listing starts with it).
    bool listsMoved = false;
    std::vector<SlotId> moved;

    std::vector<SceneObject*> pendingDestroy;
    std::vector<ScriptComponent*> pendingComponentDestroy;
    std::optional<std::string> pendingScene;
    std::vector<uint32_t> pendingLoads;
    std::vector<LoadRecord> loads{1};

    int depth = 0;  // script code on the stack
    bool loading = false;
    bool unloading = false;  // the current scene's objects are being marked for a scene switch
    double fixedAccumulator = 0;
    Vec3 pickedAt{};  // where the pointer was at the last pick (it starts at the origin, up)

    // slots
    SlotId addObject(std::unique_ptr<SceneObject> o);
    SlotId addComponent(ScriptComponent* c);
    void releaseObjectSlot(SlotId id);
    void releaseComponentSlot(SlotId id);

    // lifecycle
    void activateComponent(ScriptComponent& c);
    void deactivateComponent(ScriptComponent& c, bool stopSequences);
    void refreshHierarchy(SceneObject& o, bool parentActive, std::vector<ScriptComponent*>& turnedOn,
                          std::vector<ScriptComponent*>& turnedOff);
    void applyActivity(std::vector<ScriptComponent*>& on, std::vector<ScriptComponent*>& off);
    void markDestroyed(SceneObject& o);
    void finishDestroy(SceneObject& o);
    void freeObject(SceneObject& o);
    void unloadScene();

    // hooks
    template <class F>
    void guarded(ScriptComponent& c, const char* hook, F&& f);
    void runList(std::vector<HookEntry>& list, const char* name);
    /// One overlay pass: each script's drawing starts at depth 0, as a draw depth is the setting
    /// of the script that sets it (the fader's cover stays over everything drawn after it).
    void runOverlayDraw();
    /// Drops the entries of components switched off or destroyed from every hook list at once.
    void compactHookLists();
    static void compact(std::vector<HookEntry>& list);

    // sequences
    SequenceHandle start(ScriptComponent& owner, Sequence seq, std::string_view name);
    void resume(uint32_t record);
    void resumed(uint32_t record, bool done);  // the rare ends of a resume: it finished or stopped itself
    void stop(uint32_t record);
    void finish(uint32_t record, bool finished);
    void wake(std::vector<std::pair<uint32_t, uint32_t>>& waiters, bool result);
    bool valid(uint32_t record, uint32_t generation) const;
    void runSequencePass();
    void runEndOfFrame();
    void runReady();
    /// Between phases: frees the frames of the sequences that ended, and rebuilds the time-wait
    /// heap when it is mostly stale. Inline: most phases end with nothing for it to do.
    void reap() {
        assert(depth == 0 && "coroutine frames are destroyed only when no script code runs");
        if (!reapList.empty() || timed.size() > kStaleHeapFloor) reapNow();
    }
    void reapNow();

    void runDelayedCalls();
    void runTaps();
    void runFirstTicks();
    void destroyPending();
    void switchScene();

    std::string hookError(ScriptComponent& c, const char* hook, const char* what) const;
    /// The error of a script that used a none handle, naming the field when the handle is one of
    /// the component's described references ("field 'Sound'"). Empty when that field was told
    /// already from the same hook and has not changed since: a per-frame use is told once.
    std::string missingError(ScriptComponent& c, const std::string& where, const MissingReference& ex);
    std::map<std::tuple<uint32_t, uint32_t, std::string, int, std::string>, SlotId> toldMissing;  // by component, field, entry, hook
};

template <class F>
inline void Engine::Impl::guarded(ScriptComponent& c, const char* hook, F&& f) {
    ++depth;
    try {
        f();
    } catch (const MissingReference& ex) {
        if (std::string text = missingError(c, c.describe() + ": " + hook, ex); !text.empty()) engine.log().error("{}", text);
    } catch (const std::exception& ex) {
        engine.log().error("{}", hookError(c, hook, ex.what()));
    }
    --depth;
}


Engine::Impl& impl();

}  // namespace gloam
