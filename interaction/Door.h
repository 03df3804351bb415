#pragma once
// Door: a hinged door that swings about one of its local axes by easing its rotation towards the
// open or the shut pose every frame. It is used through InteractWithThisDoor (the E key while the
// screen-centre ray of Interactions rests on it). The poses are taken at FirstTick from the pose the
// scene gives the door, so the scene places it shut. A door named "Door_Top" also switches the first
// light under its parent.
//
// Naming: KeyScript has a field called `Door` (an object of the door package, not this class); code
// outside this class names the class `::Door` where such a field is in scope.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class Door : public gloam::ScriptComponent {
public:
    enum rotOrient { Y_Axis_Up = 0, Z_Axis_Up = 1, X_Axis_Up = 2 };
    enum rotFixAxis { Y = 0, Z = 1 };

    rotOrient rotationOrientation = Y_Axis_Up;
    bool applyRotationFix = false;        // X_Axis_Up only: a fixed open pose instead of adding doorOpenAngle
    rotFixAxis rotationAxisFix = Y;
    float doorOpenAngle = 90;             // degrees from the shut pose
    float speed = 10;                     // share of the remaining angle per second, 1..15
    gloam::SoundClip doorOpenSound;       // when opening starts
    gloam::SoundClip doorCloseSound;      // speed / 40 s after closing starts
    gloam::Quat doorOpen;                 // local rotations, set at FirstTick
    gloam::Quat doorClosed;
    bool doorStatus = false;              // true = open; flips when a motion arrives

    static constexpr float kMinSpeed = 1, kMaxSpeed = 15;

    void FirstTick();
    /// Opens the door if it is shut, shuts it if it is open. A use while the door is still moving
    /// is ignored.
    void InteractWithThisDoor();
    /// True from a use until its motion arrives (or is cut off by switching the door's object off).
    bool moving() const { return swinging && motion.running(); }

    static void describe(auto& c) {
        c.field("rotationOrientation", &Door::rotationOrientation);
        c.field("applyRotationFix", &Door::applyRotationFix);
        c.field("rotationAxisFix", &Door::rotationAxisFix);
        c.field("doorOpenAngle", &Door::doorOpenAngle);
        c.field("speed", &Door::speed);
        c.field("doorOpenSound", &Door::doorOpenSound);
        c.field("doorCloseSound", &Door::doorCloseSound);
        c.field("doorStatus", &Door::doorStatus);
        c.operation("InteractWithThisDoor", &Door::InteractWithThisDoor);
    }

private:
    gloam::Sequence moveDoor(gloam::Quat target);
    gloam::Sequence delayedCloseAudio(float delay);
    void switchTopLight();
    void trace(const char* state);

    bool swinging = false;
    gloam::SequenceHandle motion;
};
