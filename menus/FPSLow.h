#pragma once
// Caps the frame rate at 50 frames per second.

#include <gloam/script_component.h>

class FPSLow : public gloam::ScriptComponent {
public:
    static constexpr int kTargetFrameRate = 50;
    void FirstTick();
};
