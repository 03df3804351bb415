/*
 * Runs one endless sequence that chooses a sound each frame, and only while the emitter is silent.
 */
#include "HauntedMonkeyDoll.h"

#include <gloam/engine.h>

using namespace gloam;

void HauntedMonkeyDoll::FirstTick() {
    if (Ready()) StartSequence(_posoraSound(), "_posoraSound");
}

Sequence HauntedMonkeyDoll::_posoraSound() {
    bool laughOnce = false;
    for (;;) {
        if (!InState("Breath") && Silent()) {
            // Only a new start of sound 0 re-arms the laugh.
            laughOnce = false;
            PlaySound(0);
        } else if (Silent() && InState("Breath") && !laughOnce) {
            PlaySound(random().range(1, 3));
            laughOnce = true;
        }
        co_await WaitFrame();
    }
}
