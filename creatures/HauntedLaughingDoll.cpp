/*
 * Steps through seven phases in one endless coroutine. Phases 0, 2 and 4 keep sound 0 going while
 * a given swinging state plays; the phases between them play one sound each, and phase 6 stutters
 * sound 1 and starts over. A sound phase moves on only once the emitter was silent, otherwise it
 * tries again on a later pass.
 */
#include "HauntedLaughingDoll.h"

#include <gloam/name_hash.h>

using namespace gloam;

void HauntedLaughingDoll::FirstTick() {
    if (Ready()) StartSequence(_posoraSound(), "_posoraSound");
}

Sequence HauntedLaughingDoll::_posoraSound() {
    for (;;) {
        switch (_iterations) {
            case 0:
                co_await _swinging(animator, nameHash("Swinging"));
                break;
            case 1:
                co_await WaitSeconds(1.5);
                if (Silent()) {
                    PlaySound(1);
                    // Holds the phase for 2.5 s, since phase 2 may stop the emitter as soon as it
                    // begins.
                    co_await WaitSeconds(2.5);
                    co_await __nextIteration();
                }
                break;
            case 2:
                co_await _swinging(animator, nameHash("Swinging 0"));
                break;
            case 3:
                co_await WaitSeconds(1.8);
                if (Silent()) {
                    PlaySound(2);
                    co_await WaitSeconds(4);
                    co_await __nextIteration();
                }
                break;
            case 4:
                co_await _swinging(animator, nameHash("Swinging 1"));
                break;
            case 5:
                if (Silent()) {
                    PlaySound(3);
                    co_await __nextIteration();
                }
                break;
            case 6:
                if (Silent()) {
                    PlaySound(1);
                    // Sound 1 is cut off after half a second twice; the third play is left running
                    // into phase 0.
                    co_await WaitSeconds(0.5);
                    _audioSource->Stop();
                    PlaySound(1);
                    co_await WaitSeconds(0.5);
                    _audioSource->Stop();
                    PlaySound(1);
                    // Set directly, because __nextIteration would lead to 7, which no case
                    // handles.
                    _iterations = 0;
                    TracePhase(_iterations);
                }
                break;
        }
        co_await WaitFrame();
    }
}

Sequence HauntedLaughingDoll::_swinging(Ref<PoseAnimator> thisAnim, std::uint32_t clip) {
    // Called again each pass, this restarts sound 0 whenever it runs out while the state lasts.
    if (thisAnim->currentState(0).hash == clip && Silent()) PlaySound(0);
    // Any other state ends the phase, also when the awaited one has not begun yet.
    if (thisAnim->currentState(0).hash != clip) {
        _audioSource->Stop();
        co_await __nextIteration();
    }
}

Sequence HauntedLaughingDoll::__nextIteration() {
    ++_iterations;
    TracePhase(_iterations);
    co_await WaitFrame();
}
