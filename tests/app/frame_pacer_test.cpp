// When `gloam play` shows a picture and how it keeps the fixed steps on real time, with the real
// clock passed in by hand: no sleeping, no wall clock.
#include "FramePacer.h"

#include <gtest/gtest.h>

using gloam::app::FramePacer;

namespace {

// Pictures shown in the first `frames` frames at a 60 Hz step.
int pictures(FramePacer& pacer, int frames, int targetFrameRate) {
    int n = 0;
    for (int i = 0; i < frames; ++i) n += pacer.pictureDue(targetFrameRate);
    return n;
}

TEST(FramePacer, PicturesFollowTheFrameRateTheGameSets) {
    struct Case {
        int target;
        bool paced;
        int expected;  // pictures in 600 frames (10 s)
    };
    const Case cases[] = {
        {-1, true, 600},  // unset: every frame
        {50, true, 500},  // FPSLow
        {30, true, 300},
        {60, true, 600},
        {144, true, 600},  // above the step's rate: still one a frame
        {50, false, 10 * FramePacer::kUnpacedPictureRate},  // a fast-forward shows a few
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << (c.paced ? " paced" : " unpaced"));
        FramePacer pacer(1.0 / 60, c.paced);
        EXPECT_TRUE(pacer.pictureDue(c.target)) << "the first frame is shown";
        EXPECT_EQ(1 + pictures(pacer, 599, c.target), c.expected);
    }
    // A rate the game changes on the way applies from then on.
    FramePacer pacer(1.0 / 60, true);
    EXPECT_EQ(pictures(pacer, 60, -1), 60);
    EXPECT_EQ(pictures(pacer, 60, 50), 50);
    // 50 a second come evenly: never two frames in a row without a picture.
    int gap = 0, longest = 0;
    for (int i = 0; i < 120; ++i) {
        gap = pacer.pictureDue(50) ? 0 : gap + 1;
        longest = std::max(longest, gap);
    }
    EXPECT_EQ(longest, 1);
}

TEST(FramePacer, FramesStartOneStepApartAndALagIsDroppedNotRacedThrough) {
    const double step = 1.0 / 60;
    FramePacer pacer(step, true);
    pacer.start(100);
    // Frames that take no time wait for their step.
    EXPECT_NEAR(pacer.nextStart(100.001), 100 + step, 1e-9);
    EXPECT_NEAR(pacer.nextStart(100 + step + 0.002), 100 + 2 * step, 1e-9);
    // A frame that ran late: the next is due at once, and the one after it catches up.
    EXPECT_NEAR(pacer.nextStart(100 + 3.5 * step), 100 + 3 * step, 1e-9);
    EXPECT_NEAR(pacer.nextStart(100 + 3.6 * step), 100 + 4 * step, 1e-9);
    // A slow load half a second long: the pacer starts over from now.
    EXPECT_NEAR(pacer.nextStart(101), 101, 1e-9);
    EXPECT_NEAR(pacer.nextStart(101.001), 101 + step, 1e-9);
    // Unpaced, nothing waits.
    FramePacer fast(step, false);
    fast.start(5);
    EXPECT_EQ(fast.nextStart(5.0001), 5.0001);
}

}  // namespace
