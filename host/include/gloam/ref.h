#pragma once
// Handles to scene objects and components. A handle names a slot and the slot's generation;
// when the object or component is destroyed the slot's generation moves on, so every handle to
// it reads as none from that moment (even before the memory is freed at the end of the frame).
// Dereferencing a none handle throws MissingReference; the engine catches it at the hook or
// sequence boundary, logs an error naming the object, component and hook, and carries on.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace gloam {

class SceneObject;
class TransformNode;
class ScriptComponent;

struct SlotId {
    uint32_t index = 0;  // 0 is never a live slot, so a default SlotId is none
    uint32_t generation = 0;
    constexpr bool operator==(const SlotId&) const = default;
};

/// Thrown when a script uses a handle that reads as none. Carries where the handle lies and
/// what it held, so that the engine can name the field a script used (a handle inside the
/// component) and tell it once until the field changes.
class MissingReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    MissingReference(const std::string& what, const void* handle, SlotId held)
        : std::runtime_error(what), handle(handle), held(held) {}
    const void* handle = nullptr;  // the Ref that was used; null when not known
    SlotId held;                   // its slot when used (none, or a destroyed target's)
};

namespace detail {
/// A component slot of the running engine: the component, and the generation a handle must hold
/// to reach it (it moves on when the component is destroyed).
struct ComponentSlot {
    ScriptComponent* component = nullptr;
    uint32_t generation = 1;
    bool alive = false;
};
/// The running engine's component slots, which the engine keeps up to date as its table grows;
/// empty while no engine runs. Read inline by every component handle.
struct ComponentSlots {
    const ComponentSlot* data = nullptr;
    size_t size = 0;
};
extern ComponentSlots g_componentSlots;

SceneObject* resolveObject(SlotId id);
/// The live component a handle names, or null (destroyed, never set, or no engine running).
inline ScriptComponent* resolveComponent(SlotId id) {
    // Slot 0 is never alive, so a none handle needs no test of its own.
    if (id.index >= g_componentSlots.size) return nullptr;
    const ComponentSlot& s = g_componentSlots.data[id.index];
    return (s.alive && s.generation == id.generation) ? s.component : nullptr;
}
SlotId slotOfObject(const SceneObject* o);
SlotId slotOfComponent(const ScriptComponent* c);
TransformNode* transformOf(SceneObject* o);
SceneObject* ownerOfTransform(const TransformNode* t);
[[noreturn]] void throwMissing(const char* kind, const void* handle = nullptr, SlotId held = {});
/// As throwMissing, naming the component class the handle holds ("Light", "Sensors.VisualSensor").
[[noreturn]] void throwMissingComponent(const std::type_info& type, const void* handle = nullptr, SlotId held = {});

template <class T>
constexpr const char* refKind() {
    if constexpr (std::is_same_v<T, SceneObject>) return "object";
    else if constexpr (std::is_same_v<T, TransformNode>) return "transform";
    else return "component";
}
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : id_(slotOf(p)) {}
    Ref(T& p) : id_(slotOf(&p)) {}
    template <class U>
        requires(std::is_base_of_v<T, U> && !std::is_same_v<T, U>)
    Ref(const Ref<U>& other) : id_(other.slot()) {}

    static Ref fromSlot(SlotId id) {
        Ref r;
        r.id_ = id;
        return r;
    }

    /// The live target, or nullptr when the target was destroyed or never set.
    T* get() const {
        if constexpr (std::is_same_v<T, SceneObject>) {
            return detail::resolveObject(id_);
        } else if constexpr (std::is_same_v<T, TransformNode>) {
            SceneObject* o = detail::resolveObject(id_);
            return o ? detail::transformOf(o) : nullptr;
        } else if constexpr (std::is_base_of_v<ScriptComponent, T>) {
            return static_cast<T*>(detail::resolveComponent(id_));
        } else {
            return dynamic_cast<T*>(detail::resolveComponent(id_));
        }
    }
    T* operator->() const {
        T* p = get();
        if (!p) {
            if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, TransformNode>)
                detail::throwMissing(detail::refKind<T>(), this, id_);
            else
                detail::throwMissingComponent(typeid(T), this, id_);
        }
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }

    /// Two handles are equal when they resolve to the same live target (two none handles are equal).
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return static_cast<const void*>(baseOf(get())) == static_cast<const void*>(Ref<U>::baseOf(o.get()));
    }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    SlotId slot() const { return id_; }

    static const void* baseOf(T* p) {
        if constexpr (std::is_same_v<T, SceneObject> || std::is_same_v<T, TransformNode>) return p;
        else return static_cast<const void*>(toComponent(p));
    }

private:
    template <class>
    friend class Ref;

    static const ScriptComponent* toComponent(T* p) {
        if constexpr (std::is_base_of_v<ScriptComponent, T>) return p;
        else return dynamic_cast<const ScriptComponent*>(p);
    }
    static SlotId slotOf(T* p) {
        if (!p) return {};
        if constexpr (std::is_same_v<T, SceneObject>) return detail::slotOfObject(p);
        else if constexpr (std::is_same_v<T, TransformNode>) return detail::slotOfObject(detail::ownerOfTransform(p));
        else return detail::slotOfComponent(toComponent(p));
    }

    SlotId id_;
};

/// Handle to the same component as `r`, when it is a `T`; none otherwise.
template <class T, class U>
Ref<T> refCast(const Ref<U>& r) {
    U* p = r.get();
    if (!p) return {};
    if constexpr (std::is_same_v<U, SceneObject> || std::is_same_v<U, TransformNode>) {
        static_assert(std::is_same_v<T, U>, "refCast converts between component types only");
        return r;
    } else {
        return Ref<T>(dynamic_cast<T*>(p));
    }
}

}  // namespace gloam
