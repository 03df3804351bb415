/*
 * Runs opening, closing and the delayed closing as named sequences, with dclosed choosing the
 * direction of the next use and autoclose deciding whether the delay still counts.
 */
#include "OpenPredmet.h"

#include "DoorParts.h"

void OpenPredmet::opendoor() {
    if (dclosed) StartSequence(Open(), "Open");
    else StartSequence(Close(), "Close");
}

gloam::Sequence OpenPredmet::Open() {
    StopSequence("AutoCloseF");
    door::setUseCollider(DoorOFFpicap, false);
    const float length = door::startMotion(*this, DoorAnimationRoot, DoorOpen, openSound, openvolum, "opening");
    co_await gloam::WaitSeconds(length);
    dclosed = false;
    autoclose = true;
    door::setUseCollider(DoorOFFpicap, true);
    door::trace(*this, "open");
    StartSequence(AutoCloseF(), "AutoCloseF");
}

gloam::Sequence OpenPredmet::Close() {
    // autoclose stays true until the clip has ended, so without this stop a delay running out
    // meanwhile would start a second Close.
    StopSequence("AutoCloseF");
    door::setUseCollider(DoorOFFpicap, false);
    const float length = door::startMotion(*this, DoorAnimationRoot, DoorClose, closeSound, closevolum, "closing");
    co_await gloam::WaitSeconds(length);
    dclosed = true;
    autoclose = false;
    door::setUseCollider(DoorOFFpicap, true);
    door::trace(*this, "shut");
}

gloam::Sequence OpenPredmet::AutoCloseF() {
    // Counted from the end of the opening: with a 1 s clip, closing starts about 11 s after use.
    co_await gloam::WaitSeconds(kAutoCloseDelay);
    if (autoclose) StartSequence(Close(), "Close");
}
