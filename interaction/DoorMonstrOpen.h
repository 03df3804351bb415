#pragma once
// The monster door: a DoorOpenOclusion that also opens for a monster (tag "Monstri") walking into
// the trigger volume on this script's object, and closes again 1 s after the monster has left.
// Place the script on the object with that volume.

#include "DoorOpenOclusion.h"

#include <gloam/collider.h>

class DoorMonstrOpen : public DoorOpenOclusion {
public:
    static constexpr double kCloseAfterMonsterLeft = 1;  // seconds of game time

    /// A monster coming in opens a shut door (not one that is still closing).
    void VolumeEntered(gloam::Collider& other);
    /// A monster leaving an open door closes it a second later (not one that is still opening).
    gloam::Sequence VolumeExited(gloam::Collider& other);

    static void describe(auto& c) { DoorOpenOclusion::describe(c); }
};
