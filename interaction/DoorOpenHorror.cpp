/*
 * Reuses the inherited Move, so these motions share dclosed with the ordinary pair.
 */
#include "DoorOpenHorror.h"

gloam::Sequence DoorOpenHorror::OpenHorror() { return Move(horrorOpenClip, openSoundH, false); }

gloam::Sequence DoorOpenHorror::CloseHorror() { return Move(DoorCloseHorror, closeSoundH, true); }
