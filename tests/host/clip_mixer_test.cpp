/*
 * Drives a clip mixer through its public calls: add named clips, start them, move time on in fixed
 * steps, then read playing state, clip time and weight. Time moves here only through advance(),
 * mostly by way of run(), so results depend on step counts. One parameterized test covers how wrap
 * mode, speed and length decide a clip's end; the others each build a small mixer for layers,
 * fades, repeated calls, rewinding, unknown names and replaced clips.
 */
#include <gloam/clip_mixer.h>

#include <gtest/gtest.h>

namespace gloam {
namespace {

void run(ClipMixer& m, float seconds, float step = 0.02f) {
    // Adding 0.5 before the cut to int rounds to the nearest step count, as a float quotient can
    // fall just short of a whole number: 0.58 / 0.02 must give 29 steps, not 28.
    int n = static_cast<int>(seconds / step + 0.5f);
    for (int i = 0; i < n; ++i) m.advance(step);
}

TEST(ClipMixer, PlayStopsTheOtherClipsOfItsLayerOnly) {
    ClipMixer m;
    m.setDefaultWrapMode(WrapMode::Loop);
    m.addClip("Open", 1);
    m.addClip("Close", 1);
    m.addClip("Breathe", 3);
    m.setLayer("Breathe", 2);

    EXPECT_TRUE(m.play("Breathe"));
    EXPECT_TRUE(m.play("Open"));
    run(m, 0.5f);
    EXPECT_TRUE(m.play("Close"));  // cuts the opening off
    EXPECT_FALSE(m.isPlaying("Open"));
    EXPECT_EQ(m.time("Open"), 0.0f);
    EXPECT_TRUE(m.isPlaying("Close"));
    EXPECT_TRUE(m.isPlaying("Breathe"));
    EXPECT_EQ(m.weight("Close"), 1.0f);

    m.stop("Close");
    EXPECT_FALSE(m.isPlaying("Close"));
    EXPECT_TRUE(m.isPlaying());
    m.stop();
    EXPECT_FALSE(m.isPlaying());
}

struct WrapCase {
    const char* what;
    WrapMode own;
    WrapMode mixerDefault;
    float length;
    float speed;
    float lastPlayingAt;  // still playing after this many seconds (of 0.02 s steps)
    // When not negative, it must be at least lastPlayingAt, because the test runs only the
    // difference between the two.
    float stoppedAt;      // no longer playing after this many seconds; < 0: plays on
    float timeAtLast;     // clip time after lastPlayingAt
};

class ClipWrapModes : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ClipWrapModes, DecideTheEnd) {
    const WrapCase& k = GetParam();
    ClipMixer m;
    m.setDefaultWrapMode(k.mixerDefault);
    m.addClip("c", k.length, k.own);
    m.setSpeed("c", k.speed);
    m.play("c");
    run(m, k.lastPlayingAt);
    EXPECT_TRUE(m.isPlaying("c")) << k.what;
    EXPECT_NEAR(*m.time("c"), k.timeAtLast, 1e-3f) << k.what;
    if (k.stoppedAt >= 0) {
        run(m, k.stoppedAt - k.lastPlayingAt);
        EXPECT_FALSE(m.isPlaying("c")) << k.what;
        EXPECT_EQ(m.time("c"), 0.0f) << k.what;
    } else {
        run(m, 10);
        EXPECT_TRUE(m.isPlaying("c")) << k.what;
    }
}

// Clip time is elapsed time times speed. At speed 0.4, 2.48 s gives 0.992 and still plays, while
// 2.5 s reaches the length 1 and ends. Loops take the remainder: 1.1 s of a 0.5 s clip leaves 0.1,
// and 0.3 s backwards from 0 wraps to 0.7. The mixer's default counts only in rows whose own mode
// is Default.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipWrapModes,
    ::testing::Values(WrapCase{"once", WrapMode::Once, WrapMode::Loop, 1, 1, 0.98f, 1.0f, 0.98f},
                      WrapCase{"once at double speed", WrapMode::Once, WrapMode::Default, 1, 2, 0.48f, 0.5f, 0.96f},
                      WrapCase{"once at 0.4", WrapMode::Once, WrapMode::Default, 1, 0.4f, 2.48f, 2.5f, 0.992f},
                      WrapCase{"once backwards starts at the end", WrapMode::Once, WrapMode::Default, 1, -1, 0.5f, 1.0f, 0.5f},
                      WrapCase{"default of a fresh mixer is once", WrapMode::Default, WrapMode::Default, 1, 1, 0.9f, 1.0f, 0.9f},
                      WrapCase{"default follows the mixer's loop", WrapMode::Default, WrapMode::Loop, 1, 1, 1.26f, -1, 0.26f},
                      WrapCase{"loop wraps", WrapMode::Loop, WrapMode::Once, 0.5f, 1, 1.1f, -1, 0.1f},
                      WrapCase{"loop backwards wraps", WrapMode::Loop, WrapMode::Once, 1, -1, 0.3f, -1, 0.7f},
                      WrapCase{"speed 0 holds", WrapMode::Once, WrapMode::Once, 1, 0, 3, -1, 0}));

TEST(ClipMixer, ChaserSetup) {
    // Loop by default; the strike plays once on layer 2, at double speed, over the walk.
    ClipMixer m;
    for (const char* n : {"idle", "walk", "attack"}) m.addClip(n, 1.2f);
    m.setDefaultWrapMode(WrapMode::Loop);
    m.setWrapMode("attack", WrapMode::Once);
    m.setLayer("attack", 2);
    m.stop();

    m.crossFade("walk");
    run(m, 0.3f);
    m.setSpeed("attack", 2);
    m.crossFade("attack");
    EXPECT_TRUE(m.isPlaying("walk"));
    // 29 steps at speed 2 bring the strike to 1.16 of its 1.2 s, so the single step run after them
    // is the one that ends it.
    run(m, 0.58f);
    EXPECT_TRUE(m.isPlaying("attack"));
    run(m, 0.02f);
    EXPECT_FALSE(m.isPlaying("attack"));  // 1.2 s at speed 2
    EXPECT_TRUE(m.isPlaying("walk"));
}

TEST(ClipMixer, CrossFadeBlendsWeights) {
    ClipMixer m;
    m.setDefaultWrapMode(WrapMode::Loop);
    m.addClip("idle", 2);
    m.addClip("walk", 2);
    m.play("idle");
    // idle loops, so only the fade can end it. After 10 of the 20 steps both weights are 0.5, and
    // once the fade is complete idle stops.
    m.crossFade("walk", 0.4f);
    EXPECT_EQ(m.weight("walk"), 0.0f);
    run(m, 0.2f);
    EXPECT_NEAR(*m.weight("walk"), 0.5f, 1e-4f);
    EXPECT_NEAR(*m.weight("idle"), 0.5f, 1e-4f);
    EXPECT_TRUE(m.isPlaying("idle"));  // fading out still counts as playing
    run(m, 0.2f);
    EXPECT_FALSE(m.isPlaying("idle"));
    EXPECT_NEAR(*m.weight("walk"), 1.0f, 1e-6f);
}

TEST(ClipMixer, RepeatedCallsOnAPlayingClipKeepItsTime) {
    ClipMixer m;
    m.setDefaultWrapMode(WrapMode::Loop);
    m.addClip("walk", 2);
    // 25 steps of 0.02 s add up to 0.5 s; a call that restarted the clip would leave its time at
    // 0.02.
    for (int i = 0; i < 25; ++i) {
        m.crossFade("walk");
        m.advance(0.02f);
    }
    EXPECT_NEAR(*m.time("walk"), 0.5f, 1e-4f);
    m.play("walk");
    EXPECT_NEAR(*m.time("walk"), 0.5f, 1e-4f);
    EXPECT_EQ(m.weight("walk"), 1.0f);
}

TEST(ClipMixer, PlayRewindsAClipThatEnded) {
    ClipMixer m;
    m.addClip("DoorOpen", 0.8f);
    EXPECT_FALSE(m.play());  // no current clip yet
    EXPECT_TRUE(m.setClip("DoorOpen"));
    EXPECT_EQ(m.clip(), "DoorOpen");
    EXPECT_TRUE(m.play());
    run(m, 0.8f);
    EXPECT_FALSE(m.isPlaying("DoorOpen"));
    EXPECT_TRUE(m.play());
    // Reading 0.4 after this run shows that the second play began at 0, not at the end.
    run(m, 0.4f);
    EXPECT_TRUE(m.isPlaying("DoorOpen"));
    EXPECT_NEAR(*m.time("DoorOpen"), 0.4f, 1e-4f);
}

TEST(ClipMixer, UnknownClips) {
    ClipMixer m;
    m.addClip("Walk", 1);
    EXPECT_FALSE(m.hasClip("Descent"));
    EXPECT_FALSE(m.play("Descent"));
    EXPECT_FALSE(m.crossFade("Descent"));
    EXPECT_FALSE(m.setSpeed("Descent", 2));
    EXPECT_FALSE(m.setClip("Descent"));
    EXPECT_EQ(m.clipLength("Descent"), std::nullopt);
    EXPECT_EQ(m.clipLength("Walk"), 1.0f);
    EXPECT_FALSE(m.isPlaying("Descent"));
}

TEST(ClipMixer, AddingAnExistingNameReplacesItsLength) {
    ClipMixer m;
    m.addClip("a", 1);
    m.setLayer("a", 3);
    // The new length and wrap mode replace the old ones, but the layer set in between stays 3.
    m.addClip("a", 2.5f, WrapMode::Loop);
    EXPECT_EQ(m.clipCount(), 1);
    EXPECT_EQ(m.clipLength("a"), 2.5f);
    EXPECT_EQ(m.layer("a"), 3);
    EXPECT_EQ(m.effectiveWrapMode("a"), WrapMode::Loop);
}

}  // namespace
}  // namespace gloam
