// The audio mixer, without a device: what it makes while sounds play and when none do, distance,
// pan, pitch and Doppler, sound files and their stand-ins.
#include "engine_fixture.h"

#include <gloam/audio_mixer.h>
#include <gloam/engine.h>
#include <gloam/sound.h>
#include <gloam/sound_synth.h>

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

constexpr int kRate = 48000;
constexpr int kFrameSamples = kRate / 60;  // one frame of 1/60 s

class AudioMixerTest : public EngineTest {
protected:
    // The listener at the origin facing +z; an emitter 2 m ahead.
    void SetUp() override {
        EngineTest::SetUp();
        start();
        load(R"({"objects": [
          {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
          {"name": "Radio", "position": [0, 0, 2], "components": [{"type": "SoundEmitter", "clip": {"name": "bell", "length": 1}}]}]})");
        mixer = std::make_unique<AudioMixer>(scenes, kRate);
        mixer->attach(e());
    }
    void TearDown() override {
        mixer.reset();
        EngineTest::TearDown();
    }
    SoundEmitter& radio() { return *obj("Radio").getComponent<SoundEmitter>(); }
    // One frame of the game and of sound; the samples made (stereo, interleaved).
    std::vector<float> frame() {
        frames(1);
        mixer->update();
        std::vector<float> out(2 * kFrameSamples, 1.0f);
        mixer->mix(out.data(), kFrameSamples);
        return out;
    }
    static double rms(const std::vector<float>& s, int channel = -1) {
        double sum = 0;
        int n = 0;
        for (size_t i = 0; i < s.size(); ++i)
            if (channel < 0 || int(i % 2) == channel) sum += double(s[i]) * s[i], ++n;
        return n ? std::sqrt(sum / n) : 0;
    }
    static bool silent(const std::vector<float>& s) {
        for (float v : s)
            if (v != 0) return false;
        return true;
    }
    // Frames until the sound has ended (the first silent frame), at most 5 s.
    int framesUntilSilent(const std::function<void()>& eachFrame = {}) {
        for (int n = 1; n <= 300; ++n) {
            if (eachFrame) eachFrame();
            if (silent(frame())) return n;
        }
        return -1;
    }
    std::filesystem::path scenes;
    std::unique_ptr<AudioMixer> mixer;
};

TEST_F(AudioMixerTest, SoundWhileAClipPlaysAndSilenceBeforeAfterAndOnceStopped) {
    EXPECT_TRUE(silent(frame())) << "nothing plays yet";
    radio().Play();
    auto playing = frame();
    EXPECT_GT(rms(playing), 0.01);
    EXPECT_EQ(mixer->voiceCount(), 1u);
    const int ended = framesUntilSilent();
    EXPECT_NEAR(ended, 60, 2) << "a 1 s clip ends after 1 s";
    EXPECT_EQ(mixer->voiceCount(), 0u);

    radio().loop = true;
    radio().Play();
    frames(1);
    for (int i = 0; i < 90; ++i) EXPECT_FALSE(silent(frame())) << "a loop goes on past its length, frame " << i;
    radio().Stop();
    EXPECT_TRUE(silent(frame()));

    radio().Play();
    EXPECT_FALSE(silent(frame()));
    SceneObject& object = obj("Radio");
    object.setActive(false);  // switched off: its sounds end with it
    EXPECT_TRUE(silent(frame()));
    object.setActive(true);
    radio().PlayOneShot({"click", 0.1f}, 0.5f);
    EXPECT_FALSE(silent(frame())) << "a one-shot";
    e().destroy(obj("Radio"));
    frame();
    EXPECT_TRUE(silent(frame())) << "destroyed";

    SoundEmitter::PlayClipAtPoint({"scream", 1}, {0, 0, 3}, 1);
    EXPECT_GT(rms(frame()), 0.01) << "a sound at a point";
}

TEST_F(AudioMixerTest, FartherIsQuieterAndASoundOnTheRightIsLouderThere) {
    radio().loop = true;
    // The same first samples at each distance: only the gain differs.
    auto at = [&](float z) {
        obj("Radio").transform().setPosition({0, 0, z});
        radio().Play();
        return rms(frame());
    };
    const double close = at(2), near = at(5), far = at(20);
    EXPECT_NEAR(near / close, 3.0 / 5.0, 1e-3) << "full within 3 m, then the inverse of the distance";
    EXPECT_NEAR(far / near, 5.0 / 20.0, 1e-3);
    obj("Radio").transform().setPosition({0, 0, 150});
    frame();
    EXPECT_TRUE(silent(frame())) << "beyond the farthest distance";

    obj("Radio").transform().setPosition({5, 0, 0});  // on the listener's right
    frame();
    auto right = frame();
    EXPECT_GT(rms(right, 1), 10 * rms(right, 0));
    obj("Eye").transform().setRotation(Quat::angleAxis(180, Vec3::up()));  // turned round: now on the left
    frame();
    auto left = frame();
    EXPECT_GT(rms(left, 0), 10 * rms(left, 1));

    radio().volume = 0;
    frame();
    EXPECT_TRUE(silent(frame())) << "volume 0";
}

// A paused game (time scale 0) holds every sound where it was, silent, and it goes on from there.
TEST_F(AudioMixerTest, APauseHoldsTheSoundSilentAndItGoesOnAfter) {
    radio().loop = true;
    radio().Play();
    EXPECT_GT(rms(frame()), 0.01);
    e().clock().setTimeScale(0);
    frame();  // the level glides down over one mix
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(silent(frame())) << "paused, frame " << i;
    EXPECT_EQ(mixer->voiceCount(), 1u) << "held, not dropped";
    e().clock().setTimeScale(1);
    frame();
    EXPECT_GT(rms(frame()), 0.01) << "and it plays on";
}

// How long a 1 s clip lasts says how fast it plays: the emitter's pitch, and Doppler as it moves
// along the line to the listener (34.3 m/s is a tenth of the speed of sound).
TEST_F(AudioMixerTest, PitchAndDopplerSetHowFastTheClipPlays) {
    struct Case {
        const char* what;
        float pitch, speedToward, dopplerLevel;
        double seconds;
    };
    const Case cases[] = {
        {"still", 1, 0, 1, 1.0},
        {"pitch 2", 2, 0, 1, 0.5},
        {"pitch -0.5 (its size)", -0.5f, 0, 1, 2.0},
        {"approaching", 1, 34.3f, 1, 1 / (1 / 0.9)},
        {"receding", 1, -34.3f, 1, 1 / (1 / 1.1)},
        {"approaching, no Doppler", 1, 34.3f, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj("Radio").transform().setPosition({0, 0, 50});
        radio().pitch = c.pitch;
        radio().dopplerLevel = c.dopplerLevel;
        frame();  // the voice's place is taken before it moves
        radio().Play();
        const int n = framesUntilSilent([&] {
            Vec3 p = obj("Radio").transform().position();
            obj("Radio").transform().setPosition(p - Vec3{0, 0, c.speedToward / 60});
        });
        EXPECT_NEAR(n / 60.0, c.seconds, 0.04);
    }
}

// A WAV file in the scenes folder's sounds/ plays for the clip of its name; a file that cannot be
// read is named in a warning and the stand-in plays.
TEST_F(AudioMixerTest, ASoundFileIsPlayedForItsClipAndABrokenOneFallsBackToTheStandIn) {
    scenes = tempDir();
    std::filesystem::create_directories(scenes / "sounds");
    {
        // 0.25 s of a constant half level, 16-bit mono at 8 kHz.
        const int rate = 8000, n = 2000;
        std::ofstream f(scenes / "sounds" / "door.wav", std::ios::binary);
        auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
        f << "RIFF";
        u32(36 + 2 * n);
        f << "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(rate), u32(2 * rate), u16(2), u16(16);
        f << "data";
        u32(2 * n);
        for (int i = 0; i < n; ++i) u16(uint16_t(16384));
    }
    std::ofstream(scenes / "sounds" / "gate.ogg") << "not a sound";
    mixer = std::make_unique<AudioMixer>(scenes, kRate);
    mixer->attach(e());

    auto door = mixer->samplesFor({"door", 3});
    EXPECT_EQ(door->source, (scenes / "sounds" / "door.wav").string());
    EXPECT_EQ(door->rate, 8000);
    EXPECT_NEAR(door->seconds(), 0.25, 1e-6) << "its own length, not the clip's";
    EXPECT_NEAR(door->samples[100], 0.5f, 1e-3);

    auto gate = mixer->samplesFor({"gate", 1});
    EXPECT_EQ(gate->source, "synthesised");
    EXPECT_TRUE(logged(LogLevel::Warning, "sound " + (scenes / "sounds" / "gate.ogg").string())) << logText();

    radio().clip = {"door", 3};
    radio().Play();
    auto out = frame();
    EXPECT_NEAR(out[10], 0.5f * std::sqrt(0.5f), 1e-3) << "level, within 3 m, centre pan";
    EXPECT_NEAR(framesUntilSilent() / 60.0, 0.25, 0.03);
}

// Encodes `seconds` of a 440 Hz tone at `amplitude` as an Ogg Vorbis file, the same in every
// channel (libvorbisenc, the encoder beside the decoder the mixer uses).
void writeOgg(const std::filesystem::path& file, int rate, int channels, double seconds, float amplitude) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    ASSERT_EQ(vorbis_encode_init_vbr(&vi, channels, rate, 0.5f), 0);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    std::ofstream out(file, std::ios::binary);
    ogg_page page;
    auto writePages = [&](bool flush) {
        while ((flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) != 0) {
            out.write(reinterpret_cast<const char*>(page.header), page.header_len);
            out.write(reinterpret_cast<const char*>(page.body), page.body_len);
        }
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    writePages(true);
    const int total = int(seconds * rate);
    for (int done = 0; done <= total;) {
        const int n = std::min(1024, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = amplitude * std::sin(2 * 3.14159265f * 440 * float(done + i) / float(rate));
        }
        vorbis_analysis_wrote(&vd, n);  // 0: the end of the stream
        done += n > 0 ? n : 1;
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                writePages(false);
            }
        }
    }
    writePages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

// An Ogg Vorbis file plays for its clip: decoded at its own rate, its channels mixed down, its own
// length; a file cut short plays what it holds or falls back to the stand-in, never more.
TEST_F(AudioMixerTest, AnOggFileIsDecodedAndPlayedAndACutOneDoesNoHarm) {
    scenes = tempDir();
    std::filesystem::create_directories(scenes / "sounds");
    writeOgg(scenes / "sounds" / "wind.ogg", 22050, 2, 0.5, 0.5f);
    ASSERT_GT(std::filesystem::file_size(scenes / "sounds" / "wind.ogg"), 200u);
    {
        // The same file cut in half, as a copy that stopped short.
        std::ifstream in(scenes / "sounds" / "wind.ogg", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(scenes / "sounds" / "gust.ogg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    mixer = std::make_unique<AudioMixer>(scenes, kRate);
    mixer->attach(e());

    auto wind = mixer->samplesFor({"wind", 3});
    EXPECT_EQ(wind->source, (scenes / "sounds" / "wind.ogg").string()) << "the file before the stand-in";
    EXPECT_EQ(wind->rate, 22050);
    EXPECT_NEAR(wind->seconds(), 0.5, 0.01) << "its own length, not the clip's";
    double sum = 0;
    for (size_t i = wind->samples.size() / 4; i < wind->samples.size() * 3 / 4; ++i) sum += double(wind->samples[i]) * wind->samples[i];
    EXPECT_NEAR(std::sqrt(sum / double(wind->samples.size() / 2)), 0.5 / std::sqrt(2.0), 0.03)
        << "the tone's level: two equal channels mixed down to one";

    auto gust = mixer->samplesFor({"gust", 3});
    if (gust->source == "synthesised")
        EXPECT_TRUE(logged(LogLevel::Warning, "sound " + (scenes / "sounds" / "gust.ogg").string())) << logText();
    else
        EXPECT_LT(gust->seconds(), wind->seconds()) << "what the cut file holds, and no more";

    radio().clip = {"wind", 3};
    radio().Play();
    EXPECT_GT(rms(frame()), 0.1);
    EXPECT_NEAR(framesUntilSilent() / 60.0, 0.5, 0.03);
}

TEST(SoundSynth, TheNameGivesTheCharacterAndTheSameNameTheSameSound) {
    struct Case {
        const char* name;
        SynthCharacter character;
    };
    const Case cases[] = {{"click", SynthCharacter::Click},      {"UI_Button", SynthCharacter::Click},
                          {"footstep_wood", SynthCharacter::Step}, {"door_creak", SynthCharacter::Creak},
                          {"DrawerOpen", SynthCharacter::Creak},  {"monster_scream", SynthCharacter::Scream},
                          {"doll_laugh", SynthCharacter::Scream}, {"ambient_drone", SynthCharacter::Drone},
                          {"wind", SynthCharacter::Drone},        {"totems_complete", SynthCharacter::Tone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(synthCharacter(c.name), c.character);
        auto a = synthesizeClip(c.name, 1.5f, kRate);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, synthesizeClip(c.name, 1.5f, kRate)) << "deterministic";
        float peak = 0;
        for (float v : a) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.3f);
        EXPECT_LE(peak, 1.0f);
    }
    EXPECT_LT(synthesizeClip("click", 5, kRate).size(), size_t(kRate / 10)) << "a click stays short";
    EXPECT_NE(synthesizeClip("creak1", 1, kRate), synthesizeClip("creak2", 1, kRate)) << "each name its own shade";
    // A drone loops: its end runs into its start without a jump.
    auto drone = synthesizeClip("drone", 4, kRate);
    EXPECT_LT(std::fabs(drone.back() - drone.front()), 0.02f);
}

}  // namespace
