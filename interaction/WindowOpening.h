#pragma once
// WindowOpening: a window worked by the E key inside its trigger volume; clips "WindowOpen" and
// "WindowClose" on the object's own ClipPlayer (see ClipOpening).

#include "ClipOpening.h"

class WindowOpening : public ClipOpening {
public:
    WindowOpening() : ClipOpening("WindowOpen", "WindowClose") {}
};
