/*
 * Wraps each door motion in a change of the occlusion portal and, after an opening, arms a timer
 * that runs Close. DoorMonstrOpen starts the same two sequences from its trigger volume.
 */
#include "DoorOpenOclusion.h"

#include "DoorParts.h"

void DoorOpenOclusion::opendoor() {
    if (dclosed) StartSequence(Open(), "Open");
    else StartSequence(Close(), "Close");
}

gloam::Sequence DoorOpenOclusion::Open() {
    OccluBox->setOpen(true);
    StopSequence("AutoCloseF");
    door::setUseCollider(DoorOFFpicap, false);
    const float length = door::startMotion(*this, DoorAnimationRoot, DoorOpen, openSound, openvolum, "opening");
    co_await gloam::WaitSeconds(length);
    dclosed = false;
    autoclose = true;
    door::setUseCollider(DoorOFFpicap, true);
    door::trace(*this, "open");
    // Started after the clip's wait, so the delay excludes the motion: with a 2 s clip, closing
    // starts 12 s after Open began.
    StartSequence(AutoCloseF(), "AutoCloseF");
}

gloam::Sequence DoorOpenOclusion::Close() {
    StopSequence("AutoCloseF");
    door::setUseCollider(DoorOFFpicap, false);
    const float length = door::startMotion(*this, DoorAnimationRoot, DoorClose, closeSound, closevolum, "closing");
    co_await gloam::WaitSeconds(length);
    dclosed = true;
    // Shutting the portal before the wait would hide the room behind a door still partly open.
    OccluBox->setOpen(false);
    autoclose = false;
    door::setUseCollider(DoorOFFpicap, true);
    door::trace(*this, "shut");
}

gloam::Sequence DoorOpenOclusion::AutoCloseF() {
    co_await gloam::WaitSeconds(kAutoCloseDelay);
    if (autoclose) StartSequence(Close(), "Close");
}
