#pragma once
// Door_sound: plays one of two sounds on its object's SoundEmitter when an animation event of the
// object's door clip asks for it (AudioEvantPlay(0) or AudioEvantPlay(1)).

#include <gloam/script_component.h>
#include <gloam/sound.h>

class Door_sound : public gloam::ScriptComponent {
public:
    gloam::SoundClip AudioEvent;
    float VolumeClip1 = 1;  // 0..1
    gloam::SoundClip AudioEvent_2;
    float VolumeClip2 = 1;  // 0..1

    /// 0 plays AudioEvent at VolumeClip1, 1 plays AudioEvent_2 at VolumeClip2; other values nothing.
    void AudioEvantPlay(int i);

    static void describe(auto& c) {
        c.field("AudioEvent", &Door_sound::AudioEvent);
        c.field("VolumeClip1", &Door_sound::VolumeClip1);
        c.field("AudioEvent_2", &Door_sound::AudioEvent_2);
        c.field("VolumeClip2", &Door_sound::VolumeClip2);
        c.operation("AudioEvantPlay", &Door_sound::AudioEvantPlay);
    }
};
