#pragma once
// Signal: a listener list with a payload of zero, one or two values.
//
// Listeners are added and removed by (receiver, handler) pair and called in the order they were
// added; listeners wired by scene data (a target component and a named operation) come first.
// Adding or removing listeners while Invoke runs is safe: a listener removed meanwhile is not
// called, one added meanwhile is called from the next Invoke on. A receiver that has been
// destroyed is skipped. Invoke does not allocate.

#include <gloam/ref.h>
#include <gloam/value.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace gloam {

/// A listener wired by scene data: call `operation` on `target`, with `argument` when it is set,
/// otherwise with the signal's payload when the operation takes one argument (the first value
/// of a two-value payload).
struct PersistentCall {
    Ref<ScriptComponent> target;
    std::string operation;
    Value argument;
};

namespace detail {
// Calls `operation` by name on `target` (defined by the engine). Logs when it cannot.
void callPersistent(const PersistentCall& call, const Value& payload);
}  // namespace detail

template <class... Args>
class Signal {
    static_assert(sizeof...(Args) <= 2, "a signal carries at most two values");

public:
    Signal() = default;
    // Copies carry the scene-wired listeners only; runtime listeners belong to the original.
    Signal(const Signal& o) : persistent_(o.persistent_) {}
    Signal& operator=(const Signal& o) {
        persistent_ = o.persistent_;
        return *this;
    }

    /// Adds `handler` on `receiver`. A ScriptComponent receiver is skipped once destroyed.
    template <class R>
    void AddListener(R* receiver, void (R::*handler)(Args...)) {
        auto lp = std::make_unique<Listener>();
        Listener& l = *lp;
        l.receiver = receiver;
        if constexpr (std::is_base_of_v<ScriptComponent, R>) l.slot = detail::slotOfComponent(receiver);
        static_assert(sizeof(handler) <= sizeof(l.method), "member function pointer too large");
        std::memcpy(l.method, &handler, sizeof(handler));
        l.thunk = [](void* r, const unsigned char* m, Args... a) {
            void (R::*h)(Args...);
            std::memcpy(&h, m, sizeof(h));
            (static_cast<R*>(r)->*h)(a...);
        };
        listeners_.push_back(std::move(lp));
    }
    template <class R>
    void RemoveListener(R* receiver, void (R::*handler)(Args...)) {
        unsigned char m[sizeof(Listener::method)] = {};
        std::memcpy(m, &handler, sizeof(handler));
        for (auto& l : listeners_) {
            if (l->alive && l->receiver == receiver && !l->function && std::memcmp(l->method, m, sizeof(m)) == 0) {
                kill(*l);
                return;  // one pair removes one registration
            }
        }
    }
    /// Adds a plain function; `owner` (may be null) names it for RemoveListeners(owner).
    void AddListener(std::function<void(Args...)> fn, const void* owner = nullptr) {
        auto l = std::make_unique<Listener>();
        l->receiver = const_cast<void*>(owner);
        l->function = std::move(fn);
        listeners_.push_back(std::move(l));
    }
    /// Removes every runtime listener whose receiver is `receiver`.
    void RemoveListeners(const void* receiver) {
        for (auto& l : listeners_)
            if (l->alive && l->receiver == receiver) kill(*l);
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) kill(*l);
    }

    void Invoke(Args... args) {
        ++depth_;
        const size_t persistentCount = persistent_.size();
        for (size_t i = 0; i < persistentCount && i < persistent_.size(); ++i)
            detail::callPersistent(persistent_[i], payloadValue(args...));
        const size_t count = listeners_.size();  // listeners added meanwhile wait for the next Invoke
        for (size_t i = 0; i < count; ++i) {
            // Listeners live on the heap so that one stays put while it runs, whatever is added meanwhile.
            Listener* l = listeners_[i].get();
            if (!l->alive) continue;
            if (l->slot.index != 0 && !detail::resolveComponent(l->slot)) continue;
            if (l->function) l->function(args...);
            else l->thunk(l->receiver, l->method, args...);
        }
        if (--depth_ == 0 && dead_ > 0) compact();
    }

    /// Runtime listeners currently registered (scene-wired ones not counted).
    size_t listenerCount() const {
        size_t n = 0;
        for (auto& l : listeners_) n += l->alive ? 1 : 0;
        return n;
    }

    std::vector<PersistentCall>& persistentCalls() { return persistent_; }
    const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }

private:
    struct Listener {
        void* receiver = nullptr;
        SlotId slot;
        alignas(void*) unsigned char method[16] = {};
        void (*thunk)(void*, const unsigned char*, Args...) = nullptr;
        std::function<void(Args...)> function;
        bool alive = true;
    };

    static Value payloadValue() { return {}; }
    template <class A>
    static Value payloadValue(const A& a) { return detail::toValue(a); }
    // Of two values (a damage amount and where it hit), an operation that takes one gets the first.
    template <class A, class B>
    static Value payloadValue(const A& a, const B&) { return detail::toValue(a); }

    void kill(Listener& l) {
        if (!l.alive) return;
        l.alive = false;
        ++dead_;
        if (depth_ == 0) compact();
    }
    void compact() {
        std::erase_if(listeners_, [](const std::unique_ptr<Listener>& l) { return !l->alive; });
        dead_ = 0;
    }

    std::vector<PersistentCall> persistent_;
    std::vector<std::unique_ptr<Listener>> listeners_;
    int depth_ = 0;
    size_t dead_ = 0;
};

}  // namespace gloam
