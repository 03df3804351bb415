#pragma once
// DoorOpen with a second, frightening pair of motions (a door flung open, slammed shut) that the
// scene starts by name, OpenHorror and CloseHorror; the use action keeps the ordinary pair.

#include "DoorOpen.h"

class DoorOpenHorror : public DoorOpen {
public:
    gloam::AnimationClip horrorOpenClip;   // scene field "DoorOpenHorror" (not the class's name)
    gloam::AnimationClip DoorCloseHorror;
    gloam::SoundClip openSoundH, closeSoundH;

    /// Plays `DoorOpenHorror` with `openSoundH`; ends with the door open.
    gloam::Sequence OpenHorror();
    /// Plays `DoorCloseHorror` with `closeSoundH`; ends with the door shut.
    gloam::Sequence CloseHorror();

    static void describe(auto& c) {
        DoorOpen::describe(c);
        c.field("DoorOpenHorror", &DoorOpenHorror::horrorOpenClip);
        c.field("DoorCloseHorror", &DoorOpenHorror::DoorCloseHorror);
        c.field("openSoundH", &DoorOpenHorror::openSoundH);
        c.field("closeSoundH", &DoorOpenHorror::closeSoundH);
        c.operation("OpenHorror", &DoorOpenHorror::OpenHorror);
        c.operation("CloseHorror", &DoorOpenHorror::CloseHorror);
    }
};
