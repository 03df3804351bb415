#pragma once
// ScriptComponent: the base of every game script and every engine component.
//
// Hooks are plain public member functions found by name (see class_info.h and docs/frame.md for
// when each runs): Created, Activated, Deactivated, FirstTick, Tick, LateTick, PhysicsTick,
// VolumeEntered/VolumeStaying/VolumeExited(Collider&), ContactBegan(const Contact&), Tapped,
// PointerEntered, PointerExited, Destroyed, LevelLoaded(int), OverlayDraw.

#include <gloam/class_info.h>
#include <gloam/random.h>
#include <gloam/ref.h>
#include <gloam/scene_object.h>
#include <gloam/sequence.h>
#include <gloam/value.h>

#include <string>
#include <string_view>
#include <vector>

namespace gloam {

class Engine;
class GameClock;
class StateHasher;
class SettingsStore;

class ScriptComponent {
public:
    ScriptComponent() = default;
    virtual ~ScriptComponent() = default;
    ScriptComponent(const ScriptComponent&) = delete;
    ScriptComponent& operator=(const ScriptComponent&) = delete;

    SceneObject& object() const { return *object_; }
    /// On an object (false while the component is being made, before it is attached).
    bool attached() const { return object_ != nullptr; }
    TransformNode& transform() const { return object_->transform(); }
    Engine& engine() const { return object_->engine(); }
    const ClassInfo& classInfo() const { return *class_; }
    SlotId slot() const { return slot_; }
    /// "Object/Path:ClassName", for log lines.
    std::string describe() const;

    bool enabled() const { return enabled_; }
    /// Enabling on an active object runs Activated, disabling runs Deactivated; sequences go on.
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy() && !object_->isDestroyed(); }

    /// This script's own random stream; draws from it move no other. Seeded the first time it is
    /// used: from the run's seed, the object's path, the class and the how-manieth stream of that
    /// path and class since the scene loaded; a copy made at run time (instantiate) from its
    /// source's stream and the source's count of copies. See docs/frame.md, "Random streams".
    RandomSource& random() {
        if (!streamSeeded_) seedStream();
        return stream_;
    }
    /// The stream when it has been seeded (used), else null: for state hashes.
    const RandomSource* streamIfSeeded() const { return streamSeeded_ ? &stream_ : nullptr; }

    /// Adds to a state hash (state_hash.h) what decides the component's next steps but its
    /// fields do not show; the fields, the enabled flag and the stream are hashed already.
    virtual void hashState(StateHasher&) const {}

    template <class T>
    Ref<T> getComponent() const { return object_->getComponent<T>(); }

    /// Starts `seq` on this component and runs it up to its first wait. An empty `name` starts it
    /// unnamed. Returns a handle that is not running when the sequence already ended.
    /// Refused (with an error in the log) while the object is inactive or destroyed.
    SequenceHandle StartSequence(Sequence seq, std::string_view name = {});
    /// Starts the sequence returned by the named operation `operation` under that name.
    SequenceHandle StartSequence(std::string_view operation);
    /// Stops the sequences started under `name`.
    void StopSequence(std::string_view name);
    void StopSequence(SequenceHandle handle);
    void StopAllSequences();
    /// Sequences of this component that have not ended or been stopped.
    int runningSequenceCount() const;

    /// Calls this component's own named operation after `seconds` of scaled game time. Not
    /// cancelled by stopping sequences; dropped when the component is destroyed.
    void CallLater(std::string_view operation, float seconds);

protected:
    /// Called by setEnabled after the flag changed (not when scene data places the component),
    /// whatever the object's state; engine components trace their switches from here.
    virtual void enabledChanged() {}

private:
    friend class Engine;
    friend class SceneObject;
    friend class detail::SceneBuilder;

    void seedStream();
    void seedStream(uint64_t seed);

    RandomSource stream_;
    uint64_t streamSeed_ = 0;
    uint32_t streamCopies_ = 0;  // copies made of this component, each with a stream of its own
    bool streamSeeded_ = false;

    SceneObject* object_ = nullptr;
    const ClassInfo* class_ = nullptr;
    SlotId slot_;
    bool enabled_ = true;
    bool created_ = false;       // Created has run
    bool active_ = false;        // Activated ran and Deactivated has not since
    bool firstTickDone_ = false;
    bool firstTickQueued_ = false;
    bool inHookLists_ = false;   // has entries in the engine's per-hook lists
    bool destroyed_ = false;
    std::vector<uint32_t> sequences_;  // engine records of this component's live sequences
};

template <class T>
T& SceneObject::addComponent() {
    return static_cast<T&>(addComponent(ClassInfo::of<T>()));
}

}  // namespace gloam
