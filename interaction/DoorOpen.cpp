/*
 * Runs both directions of a door through one coroutine, Move, whose arguments are the only
 * difference between them.
 */
#include "DoorOpen.h"

#include "DoorParts.h"

void DoorOpen::opendoor() {
    if (dclosed) StartSequence(Open(), "Open");
    else StartSequence(Close(), "Close");
}

gloam::Sequence DoorOpen::Open() { return Move(openClip, openSound, false); }

gloam::Sequence DoorOpen::Close() { return Move(DoorClose, closeSound, true); }

gloam::Sequence DoorOpen::Move(gloam::AnimationClip clip, gloam::SoundClip sound, bool closedAfter) {
    door::setUseCollider(DoorO, false);
    const float length = door::startMotion(*this, Door, clip, sound, 1.0f, closedAfter ? "closing" : "opening");
    co_await gloam::WaitSeconds(length);
    door::setUseCollider(DoorO, true);
    // Set after the wait, so opendoor chooses by the last finished motion, not by the one under
    // way.
    dclosed = closedAfter;
    door::trace(*this, closedAfter ? "shut" : "open");
}
