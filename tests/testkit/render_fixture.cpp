/*
 * Draws frames through an engine and reduces them to numbers a test can compare. SetUp needs a
 * current context before the test body runs. The body must then call renderer() before
 * frameAfter(), which reads through the pointer renderer() stores.
 */
#include "render_fixture.h"

#include <gloam/gpu_context.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace gloam::testing {

bool drawingContext() {
    static std::unique_ptr<GpuContext> context;
    static std::string error;
    // Once error holds text, creation is not tried again, and later calls report the same message.
    if (!context && error.empty()) {
        setenv("LP_NUM_THREADS", "2", 0);
        context = GpuContext::createHeadless(error);
    }
    EXPECT_TRUE(context) << "no headless GL context: " << error;
    return context && context->makeCurrent();
}

PictureStats pictureStats(const Image& image, Region r, int litAbove) {
    PictureStats s;
    // Truncation makes regions sharing an edge meet without overlap: 0.5 of width 160 ends one at
    // 80 and starts the next there. Nothing clamps, so fractions must stay within 0..1.
    const int x0 = int(r.x0 * float(image.width)), x1 = int(r.x1 * float(image.width));
    const int y0 = int(r.y0 * float(image.height)), y1 = int(r.y1 * float(image.height));
    double sum = 0, sq = 0;
    long n = 0, lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = image.pixel(x, y);
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l, sq += l * l, ++n;
            if (l > litAbove) ++lit;
        }
    if (n == 0) return s;
    s.mean = sum / double(n);
    // Rounding can push the variance of a flat picture just below zero, which would make sqrt
    // return NaN.
    s.stddev = std::sqrt(std::max(0.0, sq / double(n) - s.mean * s.mean));
    s.litShare = double(lit) / double(n);
    return s;
}

double differingShare(const Image& a, const Image& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.rgba.empty()) return 1;
    long differ = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int d = 0;
        // The largest colour channel gap decides, alpha ignored: gaps 0, 30, 5 give 30, over a
        // tolerance of 24.
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(a.rgba[i + size_t(c)]) - int(b.rgba[i + size_t(c)])));
        if (d > tolerance) ++differ;
    }
    return double(differ) / double(a.rgba.size() / 4);
}

void RenderTest::SetUp() {
    EngineTest::SetUp();
    if (!drawingContext()) GTEST_SKIP() << "no GL context";
}

SceneRenderer& RenderTest::renderer(int width, int height) {
    if (!engine_) start();
    std::string error;
    auto r = SceneRenderer::create(*engine_, width, height, error);
    if (!r) throw std::runtime_error("no renderer: " + error);
    // Taken before the move empties r; the engine gets ownership.
    renderer_ = r.get();
    engine_->addSystem(std::move(r));
    return *renderer_;
}

Image RenderTest::frameAfter(int n) {
    frames(n);
    Image image;
    renderer_->readPixels(image);
    return image;
}

}  // namespace gloam::testing
