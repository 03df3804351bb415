// Ogg Vorbis files through libvorbisfile.

#include "../sound_decoder.h"

#include <vorbis/vorbisfile.h>

#include <fmt/format.h>

namespace gloam::audio {

// Decodes a whole Ogg Vorbis file into mono samples at its own rate; failing to open or lacking a
// format gives none with `error` set, while later damage still returns what was decoded.
std::optional<SoundSamples> decodeOgg(const std::filesystem::path& file, std::string& error) {
    OggVorbis_File vf;
    if (int r = ov_fopen(file.string().c_str(), &vf); r != 0) {
        error = fmt::format("not a readable Ogg Vorbis file (code {})", r);
        return std::nullopt;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    SoundSamples out;
    out.rate = info ? int(info->rate) : 0;
    const int channels = info ? info->channels : 0;
    if (out.rate <= 0 || channels <= 0) {
        ov_clear(&vf);
        error = "the file names no rate or channels";
        return std::nullopt;
    }
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // n counts samples per channel, not in total; pcm points into the decoder's own buffers,
        // valid only until the next read, so they are mixed down at once.
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == 0) break;
        if (n < 0) {
            // A damaged page: keep what was read, as a player would.
            if (n == OV_HOLE) continue;
            break;
        }
        for (long i = 0; i < n; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) sum += pcm[c][i];
            // Averaging keeps the level independent of channel count: 0.5 and 0.25 give 0.375.
            out.samples.push_back(sum / float(channels));
        }
    }
    ov_clear(&vf);
    return out;
}

}  // namespace gloam::audio
