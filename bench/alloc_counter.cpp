// The replaced global operator new behind AllocCounter, and its optional stack recorder.
#include "alloc_counter.h"

#include <LinearMath/btAlignedAllocator.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<uint64_t> g_allocations{0};

// The recorder: a fixed table (no allocation of its own), stacks told apart by their frames.
constexpr int kDepth = 24, kStacks = 512;
struct Stack {
    void* frames[kDepth];
    int depth = 0;
    uint64_t count = 0;
};
Stack g_stacks[kStacks];
int g_stackCount = 0;
// Between beginAllocFrame() and endAllocFrame() stacks wait here until the frame is judged.
constexpr int kPending = 256;
Stack g_pending[kPending];
int g_pendingCount = 0;
bool g_framed = false;
bool g_traceWanted = std::getenv("GLOAM_BENCH_ALLOC_TRACE") != nullptr;
// GLOAM_BENCH_ALLOC_TRACE=all: every frame's stacks, told frames too.
bool g_keepEveryFrame = g_traceWanted && std::strcmp(std::getenv("GLOAM_BENCH_ALLOC_TRACE"), "all") == 0;
bool g_armed = false;
thread_local bool t_inside = false;

void add(const Stack& s) {
    int i = 0;
    for (; i < g_stackCount; ++i)
        if (g_stacks[i].depth == s.depth && std::memcmp(g_stacks[i].frames, s.frames, sizeof(void*) * size_t(s.depth)) == 0) break;
    if (i == g_stackCount && g_stackCount < kStacks) {
        g_stacks[g_stackCount] = s;
        g_stacks[g_stackCount++].count = 0;
    }
    if (i < g_stackCount) g_stacks[i].count += s.count;
}

void record() {
    if (!g_armed || t_inside) return;
    t_inside = true;
    Stack s;
    s.depth = backtrace(s.frames, kDepth);
    s.count = 1;
    if (!g_framed) add(s);
    else if (g_pendingCount < kPending) g_pending[g_pendingCount++] = s;
    t_inside = false;
}

}  // namespace

uint64_t gloam::bench::allocations() { return g_allocations.load(std::memory_order_relaxed); }

void gloam::bench::armAllocTrace(bool on) {
    if (!g_traceWanted) return;
    if (on) {
        // backtrace() loads its unwinder on first use, which allocates: not while armed.
        void* warm[2];
        t_inside = true;
        backtrace(warm, 2);
        t_inside = false;
    }
    g_armed = on;
}

namespace {
bool g_armedBeforeFrame = false;
}

void gloam::bench::beginAllocFrame() {
    if (!g_traceWanted) return;
    g_armedBeforeFrame = g_armed;
    armAllocTrace(true);
    g_framed = true;
    g_pendingCount = 0;
}

void gloam::bench::endAllocFrame(bool keep) {
    if (!g_traceWanted) return;
    if (keep || g_keepEveryFrame)
        for (int i = 0; i < g_pendingCount; ++i) add(g_pending[i]);
    g_pendingCount = 0;
    g_framed = false;
    g_armed = g_armedBeforeFrame;
}

void gloam::bench::printAllocTrace(const char* title) {
    if (!g_traceWanted || g_stackCount == 0) return;
    std::sort(g_stacks, g_stacks + g_stackCount, [](const Stack& a, const Stack& b) { return a.count > b.count; });
    std::fprintf(stderr, "== allocation stacks of %s (%d)\n", title, g_stackCount);
    for (int i = 0; i < g_stackCount; ++i) {
        std::fprintf(stderr, "-- %llu allocations:\n", static_cast<unsigned long long>(g_stacks[i].count));
        backtrace_symbols_fd(g_stacks[i].frames + 1, g_stacks[i].depth - 1, 2);
    }
    g_stackCount = 0;
}

// Bullet allocates through its own allocator (btAlignedAlloc, then malloc), which operator new
// never sees: its pools' overflow, its growing arrays, a world's first contacts. It is handed a
// counting malloc before main, so that those count as the program's allocations too.
namespace {
void* bulletAlloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    record();
    return std::malloc(n ? n : 1);
}
void bulletFree(void* p) { std::free(p); }
const bool g_bulletCounted = (btAlignedAllocSetCustom(bulletAlloc, bulletFree), true);
}  // namespace

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    record();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    record();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
