#include "Door.h"

#include <gloam/engine.h>
#include <gloam/light.h>

#include <algorithm>

using namespace gloam;

void Door::trace(const char* state) {
    if (engine().tracing()) engine().trace("door", {{"object", object().name()}, {"state", state}});
}

void Door::FirstTick() {
    if (object().isStatic()) {
        log().info("This door has been set to static and won't be openable. Doorscript has been removed.");
        engine().destroy(*this);
        return;
    }
    // The scene may hold any number; the swing is tuned for this range.
    if (speed < kMinSpeed || speed > kMaxSpeed) {
        float clamped = std::clamp(speed, kMinSpeed, kMaxSpeed);
        log().warning("{}: speed {} is outside {} to {}; using {}", ScriptComponent::describe(), speed, kMinSpeed, kMaxSpeed, clamped);
        speed = clamped;
    }
    Vec3 e = transform().localEulerAngles();
    switch (rotationOrientation) {
    case Y_Axis_Up: doorOpen = Quat::euler(e.x, e.y + doorOpenAngle, e.z); break;
    case Z_Axis_Up: doorOpen = Quat::euler(e.x, e.y, e.z + doorOpenAngle); break;
    case X_Axis_Up:
        if (!applyRotationFix) doorOpen = Quat::euler(e.x + doorOpenAngle, e.y, e.z);
        else if (rotationAxisFix == Y) doorOpen = Quat::euler(e.x + 90, 90, 270);
        else doorOpen = Quat::euler(e.x + 90, 270, 90);
        break;
    }
    doorClosed = Quat::euler(e);
}

void Door::InteractWithThisDoor() {
    // Two motions at once would both flip doorStatus on arrival and leave it wrong; a use while
    // the door swings is dropped.
    if (moving()) return;
    if (object().name() == "Door_Top") switchTopLight();
    if (doorStatus) {
        motion = StartSequence(moveDoor(doorClosed), "moveDoor");
        if (!doorCloseSound.empty()) StartSequence(delayedCloseAudio(speed / 40), "delayedCloseAudio");
        trace("closing");
    } else {
        motion = StartSequence(moveDoor(doorOpen), "moveDoor");
        if (!doorOpenSound.empty()) SoundEmitter::PlayClipAtPoint(doorOpenSound, transform().position(), 1.0f);
        trace("opening");
    }
}

// The light goes by the status at the moment of use: on as the shut door starts to open, off as
// the open door starts to close.
void Door::switchTopLight() {
    SceneObject* parent = object().parent();
    if (!parent) return;
    if (Ref<Light> light = parent->getComponentInChildren<Light>()) light->setEnabled(!doorStatus);
}

Sequence Door::moveDoor(Quat target) {
    swinging = true;
    while (angleBetween(transform().localRotation(), target) > 0.5f) {
        float t = std::clamp(gameClock().deltaTime() * speed, 0.0f, 1.0f);
        transform().setLocalRotation(Quat::slerp(transform().localRotation(), target, t));
        co_await WaitFrame();
    }
    doorStatus = !doorStatus;
    swinging = false;
    trace(doorStatus ? "open" : "shut");
    co_await WaitFrame();
}

Sequence Door::delayedCloseAudio(float delay) {
    co_await WaitSeconds(delay);
    SoundEmitter::PlayClipAtPoint(doorCloseSound, transform().position(), 1.0f);
}
