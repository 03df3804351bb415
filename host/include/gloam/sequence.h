#pragma once
// Sequences: resumable routines (C++20 coroutines) owned by a ScriptComponent.
//
//   Sequence Intro() {
//       co_await WaitSeconds(1);
//       Z1->setActive(true);
//       co_await WaitFrame();
//   }
//   StartSequence(Intro(), "Intro");
//
// Rules (see docs/frame.md for where in the frame each wait resumes):
// - Starting a sequence runs it at once up to its first wait.
// - A wait in seconds counts scaled game time; a time scale of 0 freezes it.
// - Stopping marks a sequence; it is never resumed again. A sequence that stops itself (or all of
//   its component's sequences) runs on to its next wait and ends there.
// - Coroutine frames are destroyed only by the engine between frame phases, never while any script
//   code runs, so no frame can be destroyed while it is executing.
// - `co_await` on another sequence waits until it ends and yields true when it finished, false
//   when it was stopped (the waiter wakes in the next sequence pass).
// - Deactivating or destroying the owner's object stops its sequences; disabling the component
//   does not.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace gloam {

class ScriptComponent;
class LoadOperation;

namespace detail {
// Coroutine frames come from per-size free lists: a sequence started every few frames reuses the
// frame of one that ended instead of asking the heap.
void* allocateFrame(std::size_t size);
void freeFrame(void* frame, std::size_t size) noexcept;
}  // namespace detail

class Sequence {
public:
    struct promise_type {
        uint32_t record = 0;  // the engine's record of this sequence, set when started
        ScriptComponent* owner = nullptr;

        static void* operator new(std::size_t size) { return detail::allocateFrame(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { detail::freeFrame(frame, size); }

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    /// An empty sequence; starting it does nothing.
    Sequence() = default;
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool empty() const { return !h_; }
    /// Hands the coroutine to the engine (StartSequence does this).
    Handle release() { return std::exchange(h_, {}); }

    /// Starts this sequence on the awaiting sequence's component and waits until it ends.
    struct Awaiter;
    Awaiter operator co_await() &&;

private:
    explicit Sequence(Handle h) : h_(h) {}
    void reset() {
        if (h_) h_.destroy();  // never started: the frame has not run
        h_ = {};
    }
    Handle h_;
};

/// Names a started sequence. Reads as not running once it has ended or was stopped.
class SequenceHandle {
public:
    SequenceHandle() = default;
    SequenceHandle(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    bool running() const;
    explicit operator bool() const { return running(); }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }

    struct Awaiter {
        uint32_t index, generation;
        bool await_ready() const noexcept;
        bool await_suspend(Sequence::Handle waiter) noexcept;
        bool await_resume() const noexcept;  // true: it finished; false: it was stopped
        mutable bool finished = true;
        Sequence::Handle self{};
    };
    /// Waits until the sequence ends; yields true when it finished, false when it was stopped.
    Awaiter operator co_await() const { return Awaiter{index_, generation_}; }

private:
    uint32_t index_ = 0, generation_ = 0;
};

struct Sequence::Awaiter {
    Sequence seq;
    SequenceHandle::Awaiter inner{0, 0};
    bool await_ready() noexcept { return false; }
    bool await_suspend(Sequence::Handle waiter) noexcept;
    bool await_resume() const noexcept { return inner.await_resume(); }
};
inline Sequence::Awaiter Sequence::operator co_await() && { return Awaiter{std::move(*this)}; }

/// Wait `seconds` of scaled game time (resumes in the first frame at or after that time, never
/// in the frame the wait began).
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Wait one frame: resumes in the next frame's sequence pass.
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

/// Wait until the end of this frame (after the overlay passes).
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

}  // namespace gloam
