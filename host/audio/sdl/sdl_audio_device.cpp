// The sound card through SDL's audio: the device thread asks the mixer for each buffer.

#include <gloam/audio_device.h>
#include <gloam/audio_mixer.h>

#include <SDL.h>

namespace gloam {

namespace {

class SdlAudioDevice : public AudioDevice {
public:
    SdlAudioDevice(SDL_AudioDeviceID id, std::string driver) : id_(id), driver_(std::move(driver)) {}
    ~SdlAudioDevice() override {
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    std::string driver() const override { return driver_; }

    static void callback(void* user, Uint8* stream, int bytes) {
        auto* mixer = static_cast<AudioMixer*>(user);
        mixer->mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
    }

private:
    SDL_AudioDeviceID id_;
    std::string driver_;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::open(AudioMixer& mixer, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_AudioSpec want{}, got{};
    want.freq = mixer.rate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;  // about 21 ms at 48 kHz
    want.callback = &SdlAudioDevice::callback;
    want.userdata = &mixer;
    // The mixer makes exactly this format; SDL converts for the card if it must.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (id == 0) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    auto device = std::make_unique<SdlAudioDevice>(id, name ? name : "unknown");
    SDL_PauseAudioDevice(id, 0);
    return device;
}

}  // namespace gloam
