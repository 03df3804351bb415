#pragma once
// Spins its object in its own frame by 10, 20 and 30 degrees per second about X, Y and Z (one
// Euler turn per frame, in the engine's order: Z, then X, then Y).

#include <gloam/script_component.h>

class Rotate : public gloam::ScriptComponent {
public:
    void Tick();
};
