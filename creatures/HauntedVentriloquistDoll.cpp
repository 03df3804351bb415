/*
 * Steps through four phases in one endless sequence, with the iterations counter choosing which
 * animator state to wait for. A phase whose check fails is tried again on a later frame, so the
 * sounds keep their order.
 */
#include "HauntedVentriloquistDoll.h"

using namespace gloam;

void HauntedVentriloquistDoll::FirstTick() {
    if (Ready()) StartSequence(_posoraSound(), "_posoraSound");
}

Sequence HauntedVentriloquistDoll::_posoraSound() {
    for (;;) {
        switch (iterations) {
            case 0:
                // The state is not looked at again after the pause.
                if (InState("Creepiness#1 PART 1") && Silent()) {
                    co_await WaitSeconds(0.4);
                    PlaySound(0);
                    co_await __nextIteration();
                }
                break;
            case 1:
                // The pause comes before every look, so a failed check costs another 3.6 seconds.
                co_await WaitSeconds(3.6);
                if (InState("Creepiness2") && Silent()) {
                    PlaySound(1);
                    co_await __nextIteration();
                }
                break;
            case 2:
                if (Entering("STAND UP") && Silent()) {
                    PlaySound(2);
                    co_await __nextIteration();
                }
                break;
            case 3:
                if (Entering("Creepiness#3") && Silent()) {
                    const bool hasSound = SetClip(3);
                    co_await WaitSeconds(0.5);
                    // Without a clip nothing plays, yet the phase still advances and the round
                    // goes on.
                    if (hasSound) _audioSource->Play();
                    co_await __nextIteration();
                }
                break;
        }
        // After sound 3 the counter goes from 3 to 4 and is traced, then wraps to 0 a frame later.
        if (iterations == 4) {
            iterations = 0;
            TracePhase(iterations);
        }
        co_await WaitFrame();
    }
}

Sequence HauntedVentriloquistDoll::__nextIteration() {
    ++iterations;
    TracePhase(iterations);
    co_await WaitFrame();
}
