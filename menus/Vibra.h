#pragma once
// Makes the device vibrate once, the first time its object starts.

#include <gloam/script_component.h>

class Vibra : public gloam::ScriptComponent {
public:
    void FirstTick();
};
