#include "DoorMonstrOpen.h"

void DoorMonstrOpen::VolumeEntered(gloam::Collider& other) {
    if (other.object().compareTag("Monstri") && dclosed) StartSequence(Open(), "Open");
}

gloam::Sequence DoorMonstrOpen::VolumeExited(gloam::Collider& other) {
    // `other` is read before the wait only: the collider may be gone by the time it ends.
    if (!other.object().compareTag("Monstri") || dclosed) co_return;
    co_await gloam::WaitSeconds(kCloseAfterMonsterLeft);
    StartSequence(Close(), "Close");
}
