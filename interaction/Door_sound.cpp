/*
 * Maps an index to a sound and its volume, finding the emitter anew at each call.
 */
#include "Door_sound.h"

using namespace gloam;

void Door_sound::AudioEvantPlay(int i) {
    if (i == 0) getComponent<SoundEmitter>()->PlayOneShot(AudioEvent, VolumeClip1);
    else if (i == 1) getComponent<SoundEmitter>()->PlayOneShot(AudioEvent_2, VolumeClip2);
}
