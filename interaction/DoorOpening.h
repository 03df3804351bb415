#pragma once
// DoorOpening: a door worked by the E key inside its trigger volume; clips "Open" and "Close" on
// the object's own ClipPlayer (see ClipOpening).

#include "ClipOpening.h"

class DoorOpening : public ClipOpening {
public:
    DoorOpening() : ClipOpening("Open", "Close") {}
};
