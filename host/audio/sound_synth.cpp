// Stand-in sounds: each character is a few lines of plain synthesis, seeded by the clip's name.

#include <gloam/sound_synth.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

namespace gloam {

namespace {

constexpr float kTau = 6.28318530718f;

// Words are matched anywhere in the lower-cased name, so they must be lower case and short ones
// can hit by accident: "training" contains "rain" and becomes a drone.
struct Words {
    SynthCharacter character;
    std::vector<const char*> words;
};

const std::vector<Words>& table() {
    static const std::vector<Words> t = {
        {SynthCharacter::Click, {"click", "button", "tap", "switch", "press", "menu"}},
        {SynthCharacter::Step, {"step", "foot", "walk", "run", "jump", "land", "fall", "bounce", "drop"}},
        {SynthCharacter::Creak, {"creak", "door", "hinge", "drawer", "gate", "open", "close", "wood", "shutter"}},
        {SynthCharacter::Scream,
         {"scream", "shriek", "cry", "screech", "howl", "growl", "roar", "laugh", "giggle", "bite", "hurt", "dead",
          "death"}},
        {SynthCharacter::Drone,
         {"drone", "amb", "wind", "hum", "loop", "music", "noise", "radio", "tv", "heart", "breath", "fire", "rain",
          "storm", "horror"}},
    };
    return t;
}

// FNV-1a. Reading the bytes as unsigned keeps the hash the same whether or not plain char is
// signed.
uint32_t fnv1a(std::string_view s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// A small generator of its own: the same name gives the same sound on every machine.
struct Noise {
    uint32_t state;
    float next() {  // -1 to 1
        // A linear congruential step that relies on 32-bit wraparound. The low bits of such a
        // generator repeat quickly, so the top 24 are used: 0 to 2^24 - 1, divided by 2^23, less
        // 1.
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1 << 23) - 1.0f;
    }
    float unit() { return (next() + 1) * 0.5f; }  // 0 to 1
};

// Scales the loudest sample to `peak`; an all-zero buffer is left alone, as it would divide by
// zero.
void normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

}  // namespace

SynthCharacter synthCharacter(std::string_view clipName) {
    std::string lower(clipName);
    // tolower is undefined for negative values, which a non-ASCII char can be, hence the cast.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The earliest word in the name decides ("door_click" is a creak, "click_door" a click).
    size_t best = std::string::npos;
    SynthCharacter found = SynthCharacter::Tone;
    for (auto& w : table())
        for (const char* word : w.words)
            if (size_t at = lower.find(word); at != std::string::npos && (best == std::string::npos || at < best)) {
                best = at;
                found = w.character;
            }
    return found;
}

const char* synthCharacterName(SynthCharacter c) {
    switch (c) {
        case SynthCharacter::Click: return "click";
        case SynthCharacter::Step: return "step";
        case SynthCharacter::Creak: return "creak";
        case SynthCharacter::Scream: return "scream";
        case SynthCharacter::Drone: return "drone";
        case SynthCharacter::Tone: return "tone";
    }
    return "tone";
}

// The name fixes the character, the noise seed and the shade, so the same name, length and rate
// repeat the same sound. Samples are made one by one, a drone is then made loopable, and the level
// is set last.
std::vector<float> synthesizeClip(std::string_view clipName, float lengthSeconds, int rate) {
    const uint32_t seed = fnv1a(clipName);
    Noise noise{seed | 1u};
    // A hash ending in 250 gives 0.25, which makes a tone of 220 + 660 * 0.25 = 385 Hz.
    const float vary = float(seed % 1000) / 1000.0f;  // 0 to 1, this name's own shade
    // Written as a negation so that NaN is caught along with zero and negative lengths.
    if (!(lengthSeconds > 0) || !std::isfinite(lengthSeconds)) lengthSeconds = 1;
    const float r = float(rate);
    const SynthCharacter character = synthCharacter(clipName);
    // Tones keep this length. Clicks and steps ignore the requested one, and the rest have their
    // own limits: a request for 10 seconds gives a 3 second creak or an 8 second drone.
    float seconds = std::clamp(lengthSeconds, 0.05f, 8.0f);
    if (character == SynthCharacter::Click) seconds = 0.02f;
    if (character == SynthCharacter::Step) seconds = 0.15f;
    if (character == SynthCharacter::Creak) seconds = std::clamp(lengthSeconds, 0.4f, 3.0f);
    if (character == SynthCharacter::Scream) seconds = std::clamp(lengthSeconds, 0.6f, 4.0f);
    if (character == SynthCharacter::Drone) seconds = std::clamp(lengthSeconds, 2.0f, 8.0f);
    const size_t n = size_t(seconds * r);
    std::vector<float> s(n);
    // Carried from sample to sample: two oscillator phases, counted in cycles, and the state of
    // the low-pass filter.
    float phase = 0, phase2 = 0, low = 0;
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / r;
        const float u = t / seconds;  // 0 to 1 through the sound
        float v = 0;
        switch (character) {
            case SynthCharacter::Click: {
                // Falls to about 0.1% by the end of the 20 ms, so the cut there isn't heard.
                const float env = std::exp(-t / 0.003f);
                v = env * (0.6f * noise.next() + std::sin(kTau * (1800 + 800 * vary) * t));
                break;
            }
            case SynthCharacter::Step: {
                low += 0.08f * (noise.next() - low);  // low-passed scuff
                const float env = std::exp(-t / 0.035f);
                v = env * (std::sin(kTau * (70 + 30 * vary) * t) + 3 * low);
                break;
            }
            case SynthCharacter::Creak: {
                // A rough sawtooth whose pitch wanders, with stick-slip grains.
                const float f = 140 + 90 * vary + 60 * std::sin(kTau * (0.7f + vary) * t) + 40 * u;
                // The pitch changes all the time, so phase is summed step by step; computing it as
                // f * t would bend the pitch further the longer the sound runs.
                phase += f / r;
                phase -= std::floor(phase);
                const float grain = 0.5f + 0.5f * std::sin(kTau * 23 * t + 3 * std::sin(kTau * 5 * t));
                low += 0.2f * ((2 * phase - 1) - low);
                // Swells over the first eighth of the sound, then dies away to zero at the end.
                v = low * grain * std::sin(std::min(1.0f, u * 8) * 1.5708f) * (1 - u * u);
                break;
            }
            case SynthCharacter::Scream: {
                // A wail: rising then falling, with vibrato and breath.
                const float contour = std::sin(u * 3.14159f);
                // With vary at 0 the pitch goes from 480 Hz up to 840 Hz halfway and back, with 3%
                // vibrato on top.
                const float f = (600 + 500 * vary) * (0.8f + 0.6f * contour) * (1 + 0.03f * std::sin(kTau * 6.5f * t));
                phase += f / r;
                phase -= std::floor(phase);
                // The overtone needs its own phase: 2.01 times the wrapped first phase would jump
                // at every wrap.
                phase2 += 2.01f * f / r;
                phase2 -= std::floor(phase2);
                // Fades in over 40 ms and out over the last 150 ms; the 0.6 second minimum leaves
                // room for both.
                const float env = std::min(1.0f, t / 0.04f) * std::min(1.0f, (seconds - t) / 0.15f);
                v = env * (std::sin(kTau * phase) + 0.4f * std::sin(kTau * phase2) + 0.25f * noise.next());
                break;
            }
            case SynthCharacter::Drone: {
                // Whole cycles over the length, so a loop wraps without a click.
                auto cycles = [&](float hz) { return std::round(hz * seconds) / seconds; };
                // For a 2 second sound cycles() rounds to steps of 0.5 Hz, so 50.3 becomes 50.5.
                // The beat starts at 0.5 Hz or more and so doesn't round to zero.
                const float base = cycles(45 + 20 * vary);
                const float beat = cycles(0.5f + vary);
                low += 0.01f * (noise.next() - low);
                v = (std::sin(kTau * base * t) + 0.7f * std::sin(kTau * cycles(base * 1.5f + 0.8f) * t) +
                     0.4f * std::sin(kTau * cycles(base * 2.01f) * t)) *
                        (0.7f + 0.3f * std::sin(kTau * beat * t)) +
                    4 * low;
                break;
            }
            case SynthCharacter::Tone: {
                const float f = 220 + 660 * vary;
                // A 5 ms rise avoids a click at the start; the decay reaches about 5% at the end
                // whatever the length.
                const float env = std::min(1.0f, t / 0.005f) * std::exp(-3 * u);
                v = env * (std::sin(kTau * f * t) + 0.3f * std::sin(kTau * 2.76f * f * t));
                break;
            }
        }
        s[i] = v;
    }
    if (character == SynthCharacter::Drone) {
        // The filtered noise does not wrap by itself: fade its end into its start.
        const size_t fade = std::min(n / 4, size_t(0.05f * r));
        for (size_t i = 0; i < fade; ++i) {
            const float w = float(i) / float(fade);
            // At i = 0 the start becomes s[n - fade], the sample that followed the new last one,
            // so the wrap is continuous. The tail is then cut off, leaving the drone shorter by
            // the fade.
            s[i] = s[i] * w + s[n - fade + i] * (1 - w);
        }
        s.resize(n - fade);
    }
    // Comes after the crossfade, which can change the peak.
    normalize(s, character == SynthCharacter::Drone ? 0.35f : 0.6f);
    return s;
}

}  // namespace gloam
