#pragma once
// Drawing in tests: one headless GL context for the whole test program (no display needed), a
// renderer put into the fixture's engine, and picture statistics to check frames by (never
// pixel-exact goldens).

#include "engine_fixture.h"

#include <gloam/render.h>

namespace gloam::testing {

/// The test program's GL context, made on first use (with LP_NUM_THREADS=2 unless set, so that
/// tests running side by side share the machine); fails the test when there is none.
bool drawingContext();

struct Region {
    float x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // fractions of the picture, from the top left
};

/// Luminance statistics (0..255) of a region of a picture.
struct PictureStats {
    double mean = 0, stddev = 0;
    double litShare = 0;  // share of pixels brighter than the threshold asked
};
PictureStats pictureStats(const Image& image, Region r = {}, int litAbove = 24);
/// The share of pixels of two pictures of one size that differ by more than `tolerance`.
double differingShare(const Image& a, const Image& b, int tolerance = 24);

class RenderTest : public EngineTest {
protected:
    void SetUp() override;
    /// Adds a renderer of `width` x `height` to the engine (started if need be).
    SceneRenderer& renderer(int width = 160, int height = 90);
    /// Runs `n` frames (each drawn) and reads back the last.
    Image frameAfter(int n = 1);

    SceneRenderer* renderer_ = nullptr;
};

}  // namespace gloam::testing
