#pragma once
// Reading sound files, each format through its own backend: WAV in sdl/, Ogg Vorbis in vorbis/.
// Private to the audio folder.

#include <gloam/audio_mixer.h>

#include <filesystem>
#include <optional>
#include <string>

namespace gloam::audio {

/// Mono samples of a WAV file; none (with `error` set) when it cannot be read.
std::optional<SoundSamples> decodeWav(const std::filesystem::path& file, std::string& error);
/// Mono samples of an Ogg Vorbis file; none (with `error` set) when it cannot be read.
std::optional<SoundSamples> decodeOgg(const std::filesystem::path& file, std::string& error);

}  // namespace gloam::audio
