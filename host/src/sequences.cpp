// The sequence scheduler. A record per started sequence; waits park the record in one of the
// wait lists; frames are destroyed only in reap(), which runs between frame phases.
#include "engine_impl.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace gloam {

// ---------------------------------------------------------------- frame pool

namespace {
// Size classes of 64 bytes up to 4 KiB; bigger frames go to the heap directly. Freed frames are
// kept for reuse (a level's sequences come and go in the same few sizes). Under AddressSanitizer
// every frame goes to the heap, so that a use after free is still caught.
constexpr std::size_t kFrameGrain = 64, kFrameClasses = 64;
struct FreeFrame {
    FreeFrame* next;
};
thread_local FreeFrame* g_freeFrames[kFrameClasses] = {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

std::size_t frameClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain - 1; }
}  // namespace

void* detail::allocateFrame(std::size_t size) {
    const std::size_t c = frameClass(size);
    if (!kPoolFrames || c >= kFrameClasses) return ::operator new(size);
    if (FreeFrame* f = g_freeFrames[c]) {
        g_freeFrames[c] = f->next;
        return f;
    }
    return ::operator new((c + 1) * kFrameGrain);
}

void detail::freeFrame(void* frame, std::size_t size) noexcept {
    const std::size_t c = frameClass(size);
    if (!kPoolFrames || c >= kFrameClasses) return ::operator delete(frame);
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = g_freeFrames[c];
    g_freeFrames[c] = f;
}

namespace {
// A functor, not a function pointer, so that the heap operations inline the comparison.
struct TimedLater {
    bool operator()(const TimedEntry& a, const TimedEntry& b) const {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
};
constexpr TimedLater timedLater{};
constexpr double kTimeEpsilon = 1e-6;  // frame times summed in floating point must not cost a frame
}  // namespace

bool Engine::Impl::valid(uint32_t record, uint32_t generation) const {
    if (record == 0 || record >= records.size()) return false;
    const SequenceRecord& r = records[record];
    return r.live && r.generation == generation;
}

SequenceHandle Engine::Impl::start(ScriptComponent& owner, Sequence seq, std::string_view name) {
    if (seq.empty()) return {};
    if (owner.destroyed_ || !owner.object().activeInHierarchy() || owner.object().isDestroyed()) {
        engine.log().error("{}: cannot start sequence '{}' while the object is inactive or destroyed", owner.describe(),
                           name);
        return {};  // `seq` is destroyed unstarted
    }
    uint32_t index;
    if (!freeRecords.empty()) {
        index = freeRecords.back();
        freeRecords.pop_back();
    } else {
        // A record more than ever: the lists that hold records grow with it, once, so that the
        // frames after this one find room in them.
        index = uint32_t(records.size());
        records.emplace_back();
        records.back().waiters.reserve(2);
        if (freeRecords.capacity() < records.capacity()) freeRecords.reserve(records.capacity());
        if (reapList.capacity() < records.capacity()) reapList.reserve(records.capacity());
        // A record waits on one thing at a time: the ready and frame-wait lists hold about one
        // entry per record. Only the lists that take new entries grow here: a start may come from
        // a sequence resumed out of the batch lists, whose entries are being read; they catch up
        // as they are traded (runReady, runSequencePass).
        for (auto* list : {&ready, &frameWaits})
            if (list->capacity() < records.capacity()) list->reserve(records.capacity());
    }
    SequenceRecord& r = records[index];
    r.handle = seq.release();
    r.owner = &owner;
    if (!name.empty() || !r.name.empty()) r.name.assign(name);  // an unnamed one touches no string
    r.live = true;
    r.stopped = r.finished = r.onStack = false;
    r.awaitResult = true;
    r.waiters.clear();
    r.handle.promise().record = index;
    r.handle.promise().owner = &owner;
    r.ownerSlot = uint32_t(owner.sequences_.size());
    // A component that runs sequences mostly runs a few at once (an action and the walk it waits
    // on): room for four at its first, so that the ones it starts in later frames find it.
    if (owner.sequences_.capacity() == 0) owner.sequences_.reserve(4);
    owner.sequences_.push_back(index);
    SequenceHandle h(index, r.generation);
    // Runs at once up to its first wait (resume() without its checks: the record is fresh).
    Sequence::Handle co = r.handle;
    r.onStack = true;
    ++depth;
    co.resume();  // may start sequences, so `records` may grow: look the record up again below
    --depth;
    SequenceRecord& after = records[index];
    after.onStack = false;
    if (co.done() || after.stopped) resumed(index, co.done());
    return h;
}

// Inline in the wait passes; what follows a resume that ended or stopped is out of line.
inline void Engine::Impl::resume(uint32_t index) {
    SequenceRecord& r0 = records[index];
    if (!r0.live || r0.stopped || r0.finished || r0.onStack) return;
    Sequence::Handle h = r0.handle;
    r0.onStack = true;
    ++depth;
    h.resume();  // may start sequences, so `records` may grow: look the record up again below
    --depth;
    SequenceRecord& r = records[index];
    r.onStack = false;
    if (h.done() || r.stopped) [[unlikely]]
        resumed(index, h.done());
}

void Engine::Impl::resumed(uint32_t index, bool done) {
    if (done) finish(index, true);
    else reapList.push_back(index);
}

void Sequence::promise_type::unhandled_exception() {
    Engine* e = Engine::current();
    if (!e) return;
    auto& r = e->impl().records[record];
    const std::string where =
        fmt::format("{}: sequence '{}'", owner ? owner->describe() : std::string("?"), r.name.empty() ? "(unnamed)" : r.name);
    std::string text = where + ": stopped by an unknown error";
    try {
        throw;
    } catch (const MissingReference& m) {
        text = owner ? e->impl().missingError(*owner, where, m) : where + ": " + m.what();
    } catch (const std::exception& ex) {
        text = where + ": " + ex.what();
    } catch (...) {
    }
    if (!text.empty()) e->log().error("{}", text);
}

void Engine::Impl::wake(std::vector<std::pair<uint32_t, uint32_t>>& waiters, bool result) {
    for (auto [idx, gen] : waiters) {
        if (!valid(idx, gen)) continue;
        records[idx].awaitResult = result;
        ready.emplace_back(idx, gen);
    }
    waiters.clear();
}

void Engine::Impl::finish(uint32_t index, bool finished) {
    SequenceRecord& r = records[index];
    if (r.finished) return;
    r.finished = true;
    if (!finished) r.stopped = true;
    if (ScriptComponent* o = r.owner) {
        // O(1): the record knows its place in the owner's list; the last one moves into it.
        auto& list = o->sequences_;
        if (r.ownerSlot < list.size() && list[r.ownerSlot] == index) {
            const uint32_t moved = list.back();
            list[r.ownerSlot] = moved;
            records[moved].ownerSlot = r.ownerSlot;
            list.pop_back();
        }
    }
    // Only queues them, and empties the list, which keeps its capacity.
    if (!r.waiters.empty()) wake(r.waiters, finished);
    reapList.push_back(index);
}

void Engine::Impl::stop(uint32_t index) {
    SequenceRecord& r = records[index];
    if (!r.live || r.stopped || r.finished) return;
    r.stopped = true;
    finish(index, false);
}

void Engine::Impl::reapNow() {
    assert(depth == 0 && "coroutine frames are destroyed only when no script code runs");
    for (uint32_t index : reapList) {
        SequenceRecord& r = records[index];
        if (!r.live || r.onStack || !(r.finished || r.stopped)) continue;
        if (r.handle) r.handle.destroy();
        r.handle = {};
        r.live = false;
        r.owner = nullptr;
        ++r.generation;
        freeRecords.push_back(index);
    }
    reapList.clear();
    // Stale timed entries of stopped sequences would pile up in long runs; rebuild the heap when
    // most of it is stale (an O(1) test: live records against heap size).
    const size_t liveRecords = records.size() - 1 - freeRecords.size();
    if (timed.size() > kStaleHeapFloor && timed.size() > 2 * liveRecords) {
        std::erase_if(timed, [&](const TimedEntry& t) { return !valid(t.record, t.generation); });
        std::make_heap(timed.begin(), timed.end(), timedLater);
    }
}

void Engine::Impl::runReady() {
    // Waiters woken meanwhile are resumed in the same pass, so a parent goes on in the frame its
    // child ended.
    for (int round = 0; !ready.empty() && round < 1000; ++round) {
        readyBatch.clear();
        if (readyBatch.capacity() < ready.capacity()) readyBatch.reserve(ready.capacity());
        std::swap(ready, readyBatch);  // both lists keep their capacity
        for (auto [idx, gen] : readyBatch)
            if (valid(idx, gen)) resume(idx);
    }
    // Nothing is being read now: the batch lists catch up with the records started in this pass,
    // in the frame that started them rather than a later one.
    if (readyBatch.capacity() < ready.capacity()) readyBatch.reserve(ready.capacity());
    if (frameWaitsNext.capacity() < frameWaits.capacity()) frameWaitsNext.reserve(frameWaits.capacity());
}

void Engine::Impl::runSequencePass() {
    const int64_t frame = engine.clock().frameCount();
    // One-frame waits begun in an earlier frame.
    frameWaitsNext.clear();
    if (frameWaitsNext.capacity() < frameWaits.capacity()) frameWaitsNext.reserve(frameWaits.capacity());
    std::swap(frameWaits, frameWaitsNext);
    for (auto [idx, gen] : frameWaitsNext) {
        if (!valid(idx, gen)) continue;
        if (records[idx].waitFrame >= frame) frameWaits.emplace_back(idx, gen);  // begun this frame: next one
        else resume(idx);
    }
    // Time waits that are due, earliest first; never one begun in this very frame.
    takeDueTimed(engine.clock().time());
    for (const TimedEntry& e : dueScratch) {
        if (!valid(e.record, e.generation)) continue;
        if (records[e.record].waitFrame >= frame) {
            addTimed(e);  // begun this frame: it may resume from the next one on
            continue;
        }
        resume(e.record);
    }
    runReady();
}

namespace {
// The bucket of a due time: whole frame lengths of game time (a frame of scaled time is at most
// one length at time scales up to 1; faster clocks take several buckets a frame).
// Rounded down by hand: without SSE4.1 std::floor is a library call.
int64_t timedKey(double due, double width) {
    const double q = due / width;
    const auto k = int64_t(q);
    return double(k) > q ? k - 1 : k;
}
}  // namespace

void Engine::Impl::addTimed(const TimedEntry& e) {
    const double width = timedWidth();
    // Far waits (and not-a-number) go to the heap without a division.
    if (width > 0 && e.due < double(timedCursor + kTimedBuckets) * width) {
        const int64_t key = e.due <= double(timedCursor) * width ? timedCursor : std::max(timedKey(e.due, width), timedCursor);
        if (key - timedCursor < kTimedBuckets) {
            auto& bucket = timedBuckets[size_t(key % kTimedBuckets)];
            // Buckets trade lists with the due list, so all of them grow together, to twice what
            // one has needed: a frame with more waits than ever allocates, the frames after it not.
            if (bucket.size() == bucket.capacity()) {
                timedReserve = std::max<size_t>(2 * bucket.size(), 32);
                for (auto& b : timedBuckets) b.reserve(timedReserve);
                dueScratch.reserve(timedReserve);
            }
            bucket.push_back(e);
            return;
        }
    }
    timed.push_back(e);
    std::push_heap(timed.begin(), timed.end(), timedLater);
}

void Engine::Impl::takeDueTimed(double now) {
    dueScratch.clear();
    const double limit = now + kTimeEpsilon;
    while (!timed.empty() && timed.front().due <= limit) {
        std::pop_heap(timed.begin(), timed.end(), timedLater);
        dueScratch.push_back(timed.back());
        timed.pop_back();
    }
    const double width = timedWidth();
    if (width > 0) {
        const int64_t last = timedKey(limit, width);
        // Buckets before the last hold only due entries; the last one keeps those still to come.
        for (int64_t key = timedCursor; key <= last && key < timedCursor + kTimedBuckets; ++key) {
            auto& bucket = timedBuckets[size_t(key % kTimedBuckets)];
            if (key < last && dueScratch.empty()) {
                std::swap(dueScratch, bucket);  // all due: taken whole, the bucket keeps the old list
                continue;
            }
            size_t kept = 0;
            for (const TimedEntry& e : bucket) {
                if (e.due <= limit) dueScratch.push_back(e);
                else bucket[kept++] = e;
            }
            bucket.resize(kept);
        }
        timedCursor = std::max(timedCursor, last);
    }
    // Earliest first, as one heap would give them; they usually come sorted already.
    auto earlier = [](const TimedEntry& a, const TimedEntry& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; };
    if (!std::is_sorted(dueScratch.begin(), dueScratch.end(), earlier)) std::sort(dueScratch.begin(), dueScratch.end(), earlier);
}

void Engine::Impl::runEndOfFrame() {
    endWaitsNext.clear();
    std::swap(endWaits, endWaitsNext);  // waits begun while this runs belong to the next frame
    for (auto [idx, gen] : endWaitsNext)
        if (valid(idx, gen)) resume(idx);
    runReady();
}

// ---------------------------------------------------------------- awaitables

namespace {
// The record of the sequence about to wait, its wait begun in this frame; none without an engine.
SequenceRecord* waitingRecord(Engine* e, Sequence::Handle h) {
    if (!e) return nullptr;
    SequenceRecord& r = e->impl().records[h.promise().record];
    r.waitFrame = e->clock().frameCount();
    return &r;
}
SequenceRecord* waitingRecord(Sequence::Handle h) { return waitingRecord(Engine::current(), h); }
}  // namespace

bool WaitSeconds::await_suspend(Sequence::Handle h) const noexcept {
    Engine* e = Engine::current();
    SequenceRecord* r = waitingRecord(e, h);
    if (!r || r->stopped) return true;  // stopped: suspend for good
    auto& im = e->impl();
    im.addTimed(TimedEntry{e->clock().time() + seconds, im.order++, h.promise().record, r->generation});
    return true;
}

bool WaitFrame::await_suspend(Sequence::Handle h) const noexcept {
    Engine* e = Engine::current();
    SequenceRecord* r = waitingRecord(e, h);
    if (!r || r->stopped) return true;
    e->impl().frameWaits.emplace_back(h.promise().record, r->generation);
    return true;
}

bool WaitEndOfFrame::await_suspend(Sequence::Handle h) const noexcept {
    Engine* e = Engine::current();
    SequenceRecord* r = waitingRecord(e, h);
    if (!r || r->stopped) return true;
    e->impl().endWaits.emplace_back(h.promise().record, r->generation);
    return true;
}

bool SequenceHandle::running() const {
    Engine* e = Engine::current();
    if (!e || !e->impl().valid(index_, generation_)) return false;
    auto& r = e->impl().records[index_];
    return !r.stopped && !r.finished;
}

bool SequenceHandle::Awaiter::await_ready() const noexcept {
    Engine* e = Engine::current();
    if (!e || !e->impl().valid(index, generation)) return true;  // long gone: it ended
    auto& r = e->impl().records[index];
    if (r.stopped || r.finished) {
        finished = !r.stopped;
        return true;
    }
    return false;
}

bool SequenceHandle::Awaiter::await_suspend(Sequence::Handle waiter) noexcept {
    SequenceRecord* w = waitingRecord(waiter);
    self = waiter;
    if (!w || w->stopped) return true;
    auto& im = engine().impl();
    im.records[index].waiters.emplace_back(waiter.promise().record, w->generation);
    return true;
}

bool SequenceHandle::Awaiter::await_resume() const noexcept {
    if (self) return engine().impl().records[self.promise().record].awaitResult;
    return finished;
}

bool Sequence::Awaiter::await_suspend(Sequence::Handle waiter) noexcept {
    ScriptComponent* owner = waiter.promise().owner;
    SequenceHandle child = owner ? owner->StartSequence(std::move(seq)) : SequenceHandle{};
    inner = SequenceHandle::Awaiter{child.index(), child.generation()};
    if (inner.await_ready()) return false;  // ended at once: go on without suspending
    return inner.await_suspend(waiter);
}

bool LoadOperation::isDone() const {
    Engine* e = Engine::current();
    if (!e || id_ == 0 || id_ >= e->impl().loads.size()) return true;
    return e->impl().loads[id_].done;
}

bool LoadOperation::await_suspend(Sequence::Handle h) const noexcept {
    SequenceRecord* r = waitingRecord(h);
    if (!r || r->stopped) return true;
    engine().impl().loads[id_].waiters.emplace_back(h.promise().record, r->generation);
    return true;
}

// ---------------------------------------------------------------- component side

SequenceHandle ScriptComponent::StartSequence(Sequence seq, std::string_view name) {
    return engine().impl().start(*this, std::move(seq), name);
}

SequenceHandle ScriptComponent::StartSequence(std::string_view operation) {
    const OperationInfo* op = class_->findOperation(operation);
    if (!op || op->arity != 0) {
        engine().log().error("{}: no sequence '{}' to start", describe(), operation);
        return {};
    }
    // The operation starts its own sequence under its name; find it among ours afterwards.
    size_t before = sequences_.size();
    std::string error;
    op->call(*this, Value{}, error);
    auto& im = engine().impl();
    for (size_t i = before; i < sequences_.size(); ++i) {
        auto& r = im.records[sequences_[i]];
        if (r.name == operation) return SequenceHandle(sequences_[i], r.generation);
    }
    return {};
}

// Stopping changes `sequences_`; the ones to stop are listed first (in the engine's reused list:
// stopping runs no script, so the list is never in use twice).
void ScriptComponent::StopSequence(std::string_view name) {
    auto& im = engine().impl();
    im.stopList.clear();
    for (uint32_t idx : sequences_)
        if (im.records[idx].name == name) im.stopList.push_back(idx);
    for (uint32_t idx : im.stopList) im.stop(idx);
}

void ScriptComponent::StopSequence(SequenceHandle handle) {
    auto& im = engine().impl();
    if (!im.valid(handle.index(), handle.generation()) || im.records[handle.index()].owner != this) return;
    im.stop(handle.index());
}

void ScriptComponent::StopAllSequences() {
    auto& im = engine().impl();
    im.stopList.assign(sequences_.begin(), sequences_.end());
    for (uint32_t idx : im.stopList) im.stop(idx);
}

int ScriptComponent::runningSequenceCount() const { return int(sequences_.size()); }

}  // namespace gloam
