#pragma once
// DoorOpeningInterior: an interior door worked by the E key inside its trigger volume; clips
// "OpenInteriorDoor" and "CloseInteriorDoor" on the object's own ClipPlayer (see ClipOpening).

#include "ClipOpening.h"

class DoorOpeningInterior : public ClipOpening {
public:
    DoorOpeningInterior() : ClipOpening("OpenInteriorDoor", "CloseInteriorDoor") {}
};
