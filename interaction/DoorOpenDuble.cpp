/*
 * Plays an opening or closing motion, waits out its length, then updates the state and turns both
 * colliders back on. Open ends by starting a timer that calls Close.
 */
#include "DoorOpenDuble.h"

#include "DoorParts.h"

void DoorOpenDuble::opendoor() {
    if (dclosed) StartSequence(Open(), "Open");
    else StartSequence(Close(), "Close");
}

gloam::Sequence DoorOpenDuble::Open() {
    // An older timer would cut the new open time short: reopened 8 s into its 10 s, the door would
    // start closing 2 s later.
    StopSequence("AutoCloseF");
    setUseColliders(false);
    const float length = door::startMotion(*this, DoorAnimationRoot, DoorOpen, openSound, openvolum, "opening");
    co_await gloam::WaitSeconds(length);
    dclosed = false;
    autoclose = true;
    setUseColliders(true);
    door::trace(*this, "open");
    StartSequence(AutoCloseF(), "AutoCloseF");
}

gloam::Sequence DoorOpenDuble::Close() {
    StopSequence("AutoCloseF");
    setUseColliders(false);
    const float length = door::startMotion(*this, DoorAnimationRoot, DoorClose, closeSound, closevolum, "closing");
    co_await gloam::WaitSeconds(length);
    dclosed = true;
    autoclose = false;
    setUseColliders(true);
    door::trace(*this, "shut");
}

gloam::Sequence DoorOpenDuble::AutoCloseF() {
    co_await gloam::WaitSeconds(kAutoCloseDelay);
    // Tested after the wait, so clearing autoclose meanwhile cancels the close.
    if (autoclose) StartSequence(Close(), "Close");
}

void DoorOpenDuble::setUseColliders(bool on) {
    door::setUseCollider(DoorOFFpicap, on);
    door::setUseCollider(DoorOFFpicap1, on);
}
