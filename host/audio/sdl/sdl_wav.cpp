// WAV files through SDL's reader and converter (no audio device needed).

#include "../sound_decoder.h"

#include <SDL.h>

#include <cstring>

namespace gloam::audio {

// Loads the file, then converts it to mono float at its own rate; the mixer makes up the rate
// difference while playing.
std::optional<SoundSamples> decodeWav(const std::filesystem::path& file, std::string& error) {
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &buffer, &length)) {
        error = SDL_GetError();
        return std::nullopt;
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq) < 0) {
        error = SDL_GetError();
        SDL_FreeWAV(buffer);
        return std::nullopt;
    }
    // SDL converts in place, and intermediate steps can be larger than the input, hence len_mult.
    std::vector<Uint8> work(size_t(length) * size_t(cvt.len_mult));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = int(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        error = SDL_GetError();
        return std::nullopt;
    }
    // len_cvt is filled in by the conversion, so without one the loaded length counts. Dividing by
    // the float size below drops any incomplete last sample.
    const size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : size_t(length);
    SoundSamples out;
    out.rate = spec.freq;
    out.samples.resize(bytes / sizeof(float));
    std::memcpy(out.samples.data(), work.data(), out.samples.size() * sizeof(float));
    return out;
}

}  // namespace gloam::audio
