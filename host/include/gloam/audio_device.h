#pragma once
// AudioDevice: the sound card, fed by an AudioMixer from the device's own thread. Only `gloam
// play` opens one; headless runs never touch it. The driver is the platform's (SDL_AUDIODRIVER
// picks one: "dummy" or "disk" where there is no sound card).

#include <memory>
#include <string>

namespace gloam {

class AudioMixer;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// Opens the default output in stereo at the mixer's rate and starts pulling from `mixer`,
    /// which must outlive the device. None, with `error` set, when there is no device.
    static std::unique_ptr<AudioDevice> open(AudioMixer& mixer, std::string& error);
    /// The driver's name ("pulseaudio", "alsa", "dummy").
    virtual std::string driver() const = 0;
};

}  // namespace gloam
