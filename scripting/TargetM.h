#pragma once
// Sends one message by name, without an argument, to another object at its first frame, then
// removes its own object. A target without such an operation (or an empty name) gets nothing, and
// nothing is reported.

#include <gloam/script_component.h>

#include <string>

class TargetM : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Target;
    std::string TargetMessage;

    void FirstTick();

    static void describe(auto& c) {
        c.field("Target", &TargetM::Target);
        c.field("TargetMessage", &TargetM::TargetMessage);
    }
};
