// SoundEmitter: how long a play lasts at a pitch, one-shots, play on activation, the trace.
#include "engine_fixture.h"

#include <gloam/engine.h>
#include <gloam/sound.h>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

class SoundEmitterTest : public EngineTest {
protected:
    // The recorder is attached before the scene loads, so a sound started by the load itself would
    // be recorded too.
    void SetUp() override {
        start();
        trace.attach(e());
        // Doll's clip states its length of 1 s, on which the frame counts below rest. Lamp is
        // inactive and has playOnAwake set, so its sound waits for activation.
        load(R"({"objects": [{"name": "Doll", "components": [{"type": "SoundEmitter", "clip": {"name": "laugh", "length": 1}}]},
            {"name": "Lamp", "active": false, "components": [{"type": "SoundEmitter", "clip": "hum", "playOnAwake": true,
             "volume": 0.5, "dopplerLevel": 0}]}]})");
    }
    // Also used to reach Lamp while it is inactive. The object and its SoundEmitter must exist, as
    // the result is dereferenced unchecked.
    SoundEmitter& emitter(const char* name = "Doll") { return *e().findForTool(name)->getComponent<SoundEmitter>(); }
    TraceRecorder trace;
};

// A 1 s clip takes 60 / |pitch| frames, and the last playing frame is one less: pitch 2 gives 30 -
// 1 = 29, pitch 0.5 gives 120 - 1 = 119. Pitch -1 lasts as long as pitch 1.
struct PitchCase {
    float pitch;
    int lastPlayingFrame;  // frames of 1/60 s after which the 1 s clip still plays
};

TEST_F(SoundEmitterTest, AClipEndsAfterItsLengthAtItsPitch) {
    // The cases share one emitter. Each ends with the clip finished, so the next Play starts from
    // rest.
    for (PitchCase k : {PitchCase{1, 59}, PitchCase{2, 29}, PitchCase{0.5f, 119}, PitchCase{-1, 59}}) {
        SoundEmitter& s = emitter();
        s.pitch = k.pitch;
        s.Play();
        frames(k.lastPlayingFrame);
        EXPECT_TRUE(s.isPlaying()) << "pitch " << k.pitch;
        frames(1);
        EXPECT_FALSE(s.isPlaying()) << "pitch " << k.pitch;
    }
}

// Progress through the clip is kept across pitch changes, and each stretch of frames counts at the
// pitch set for it.
TEST_F(SoundEmitterTest, PitchChangesApplyFromWhenTheyAreSeen) {
    SoundEmitter& s = emitter();
    s.Play();
    frames(30);  // half the clip at pitch 1
    EXPECT_TRUE(s.isPlaying());
    s.pitch = 0;  // held
    frames(120);
    EXPECT_TRUE(s.isPlaying());
    s.pitch = 2;  // the other half in 0.25 s
    // Half a second of clip at pitch 2 needs 0.25 s, which is 15 frames: it still plays after 14
    // and ends with the next.
    frames(14);
    EXPECT_TRUE(s.isPlaying());
    frames(1);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundEmitterTest, LoopsPlayUntilStopped) {
    SoundEmitter& s = emitter();
    s.loop = true;
    s.Play();
    // Five seconds, or five lengths of the clip.
    frames(300);
    EXPECT_TRUE(s.isPlaying());
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(SoundEmitterTest, OneShotsCountAsPlayingAndStopWithTheEmitter) {
    SoundEmitter& s = emitter();
    s.volume = 0.5f;
    s.PlayOneShot({"strike", 0.5f}, 1.4f);  // 0.7 of full volume
    EXPECT_TRUE(s.isPlaying());
    EXPECT_EQ(s.clip.name, "laugh");  // the emitter's clip is untouched
    // The strike is 0.5 s long, so 30 frames finish it.
    frames(30);
    EXPECT_FALSE(s.isPlaying());
    // Started again so that Stop has a one-shot to end; it would otherwise run for another 30
    // frames.
    s.PlayOneShot({"strike", 0.5f});
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    auto sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].data["clip"], "strike");
    // The emitter's volume times the scale passed in: 0.5 * 1.4 = 0.7.
    EXPECT_FLOAT_EQ(sounds[0].data["volume"].get<float>(), 0.7f);
}

TEST_F(SoundEmitterTest, PlaysOnActivationAndStopsOnDeactivation) {
    SoundEmitter& lamp = emitter("Lamp");
    // Loading an inactive object does not start its sound, even with playOnAwake set.
    EXPECT_FALSE(lamp.isPlaying());
    EXPECT_EQ(lamp.dopplerLevel, 0);
    lamp.object().setActive(true);
    EXPECT_TRUE(lamp.isPlaying());
    auto sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 1u);
    // The whole record is compared, so an extra key such as a position would fail here.
    EXPECT_EQ(sounds[0].data, nlohmann::json({{"object", "Lamp"}, {"clip", "hum"}, {"volume", 0.5}}));
    lamp.object().setActive(false);
    EXPECT_FALSE(lamp.isPlaying());
}

TEST_F(SoundEmitterTest, OneShotAtAWorldPosition) {
    // A static call that needs no emitter: the record has an empty object name and carries the
    // position instead.
    SoundEmitter::PlayClipAtPoint({"doorOpen", 0.7f}, {1, 2, 3});
    auto sounds = trace.ofType("sound");
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].data["object"], "");
    EXPECT_EQ(sounds[0].data["clip"], "doorOpen");
    EXPECT_EQ(sounds[0].data["position"], nlohmann::json({1.0, 2.0, 3.0}));
    EXPECT_FALSE(emitter().isPlaying());
}

TEST_F(SoundEmitterTest, PausedGameHoldsSounds) {
    SoundEmitter& s = emitter();
    s.Play();
    e().clock().setTimeScale(0);
    // At normal speed these 600 frames would be ten times the clip's length.
    frames(600);
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(SoundEmitterTest, StopIsTracedOnlyWhenItEndsWhatPlaysAndNotWhenTheObjectGoesOff) {
    SoundEmitter& s = emitter();
    s.Stop();  // nothing plays
    s.Play();
    frames(10);
    s.Stop();
    s.Stop();  // already stopped
    // Lamp really plays and is then cut off, so the single sound-stop expected below shows that
    // deactivation leaves no such record.
    e().findForTool("Lamp")->setActive(true);  // plays on activation
    frames(1);
    e().findForTool("Lamp")->setActive(false);  // ends it: told as the object going off
    auto stops = trace.ofType("sound-stop");
    // Of Doll's three calls to Stop, just the middle one found something playing.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].data, nlohmann::json({{"object", "Doll"}}));
    EXPECT_FALSE(emitter("Lamp").isPlaying());
}

}  // namespace
