/*
 * Runs the doll's sounds as one endless coroutine that looks at the animator and emitter about
 * once a frame. The phase counter picks what to wait for, and goes 0, 1, 2 and back to 0.
 */
#include "HauntedBabyDoll.h"

using namespace gloam;

void HauntedBabyDoll::Created() {
    // The base call fetches the emitter, so it must come before the volume is set.
    HauntedDoll::Created();
    if (_audioSource) _audioSource->volume = 0.3f;
}

void HauntedBabyDoll::FirstTick() {
    if (Ready()) StartSequence(_posoraSound(), "_posoraSound");
}

Sequence HauntedBabyDoll::_posoraSound() {
    int headCount = 0;
    for (;;) {
        switch (iterations) {
            case 0:
                if (InState("Bug") && Silent()) {
                    PlaySound(0);
                    co_await __nextIteration();
                }
                break;
            case 1:
                co_await WaitSeconds(0.6);
                // If sound 0 is still playing, the phase stays and another 0.6 s passes before the
                // next look.
                if (Silent()) {
                    PlaySound(1);
                    co_await __nextIteration();
                }
                break;
            case 2:
                if (InState("HeadBug") && Silent()) {
                    PlaySound(0);
                    co_await WaitSeconds(0.5);
                    ++headCount;
                }
                break;
        }
        // The count rises only in phase 2. Left at 3, it would force the phase back to 0 on every
        // pass.
        if (headCount == 3) {
            iterations = 0;
            headCount = 0;
            TracePhase(iterations);
        }
        co_await WaitFrame();
    }
}

Sequence HauntedBabyDoll::__nextIteration() {
    ++iterations;
    TracePhase(iterations);
    co_await WaitFrame();
}
