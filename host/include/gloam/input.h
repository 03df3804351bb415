#pragma once
// Input of the current frame: keys that went down, accelerometer events, the pointer.
// Headless runs feed it from an input script; tests feed it directly.

#include <gloam/math.h>
#include <gloam/ref.h>
#include <gloam/value.h>

#include <functional>
#include <string>
#include <vector>

namespace gloam {

class Input {
public:
    /// True when the key went down in this frame ("E", "F", ...).
    bool keyDown(std::string_view key) const;
    /// Accelerometer events of this frame in units of standard gravity, in the order reported.
    const std::vector<Vec3>& accelerationEvents() const { return accel_[0]; }
    bool pointerHeld() const { return pointerHeld_; }
    /// Pointer position in screen pixels, origin bottom left.
    Vec3 pointerPosition() const { return pointer_; }

    // Feeding input for the next frame (tests, the input script).
    void pressKey(std::string key) { keys_[1].push_back(std::move(key)); }
    void addAcceleration(Vec3 g) { accel_[1].push_back(g); }
    void setPointer(Vec3 screen, bool held) { pointer_ = screen; pointerHeld_ = held; }
    /// A touch on `target`'s collider, delivered as Tapped in the next frame's input phase.
    void tap(Ref<SceneObject> target) { taps_.push_back(target); }
    /// A message by name to `target` (as a control of the scene would send it), delivered in the
    /// next frame's input phase after the taps; a target gone or switched off by then gets nothing.
    struct Message {
        Ref<SceneObject> target;
        std::string operation;
        Value argument;
    };
    void send(Ref<SceneObject> target, std::string operation, Value argument = {}) {
        messages_.push_back({target, std::move(operation), std::move(argument)});
    }
    std::vector<Message> takeMessages();

    /// True in the frame in which the pointer went down.
    bool pointerPressed() const { return pressed_; }
    /// True in the frame in which the pointer was let go.
    bool pointerReleased() const { return released_; }

    /// Finds the object under a screen point (the physics system sets one: the nearest collider
    /// on the main camera's ray). With a picker, a pointer press taps the object under the
    /// pointer, and the pointer entering and leaving objects runs PointerEntered/PointerExited.
    using Picker = std::function<Ref<SceneObject>(Vec3 screen)>;
    void setPicker(Picker picker) { picker_ = std::move(picker); }
    const Picker& picker() const { return picker_; }
    /// The object the pointer was over at the last input phase (with a picker).
    Ref<SceneObject> hovered() const { return hovered_; }
    void setHovered(Ref<SceneObject> o) { hovered_ = o; }

    // Driven by the engine: makes the fed input current for this frame.
    void beginFrame();
    std::vector<Ref<SceneObject>> takeTaps();

private:
    std::vector<std::string> keys_[2];  // [0] this frame, [1] fed for the next
    std::vector<Vec3> accel_[2];
    std::vector<Ref<SceneObject>> taps_;
    std::vector<Message> messages_;
    Vec3 pointer_{};
    bool pointerHeld_ = false;
    bool wasHeld_ = false;
    bool pressed_ = false;
    bool released_ = false;
    Picker picker_;
    Ref<SceneObject> hovered_;
};

}  // namespace gloam
