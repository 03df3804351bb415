// SceneRenderer: the engine system that ties the CPU side (FrameBuilder) to the GL side
// (GlRenderer) once per frame.
#include <gloam/render.h>

#include "frame_builder.h"
#include "gl/gl_renderer.h"

#include <fmt/format.h>

#include <charconv>

namespace gloam {

// Everything the renderer owns. The builder is constructed from meshes and font, so both are
// declared before it: members are built in this order and destroyed in reverse.
struct SceneRenderer::Impl {
    explicit Impl(Engine& e) : engine(e), builder(e, meshes, font) {}
    Engine& engine;
    render::MeshLibrary meshes;
    render::Font font;
    render::FrameBuilder builder;
    render::GlRenderer gl;
    render::FrameDesc frame;
    RenderStats stats;
    int width = 0, height = 0;
    bool drawn = false;
    bool enabled = true;
    bool broken = false;  // a resize the context refused: nothing is drawn any more
};

// Fails only on a bad size or when the GL side does not start. A missing font is just a warning,
// because an unopened Font measures 0 and lays out no quads.
std::unique_ptr<SceneRenderer> SceneRenderer::create(Engine& engine, int width, int height, std::string& error) {
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        error = "the rendering size must be 1x1 to 16384x16384";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(engine);
    impl->width = width, impl->height = height;
    if (!impl->gl.init(width, height, error)) return nullptr;
    std::string fontError;
    if (!impl->font.open(render::Font::defaultFile(), fontError))
        engine.log().warning("renderer: {}; texts are not drawn", fontError);
    // Room set aside up front, so ordinary frames need not regrow these lists.
    impl->frame.items.reserve(1024);
    impl->frame.overlay.reserve(2048);
    impl->frame.buttons.reserve(16);
    return std::unique_ptr<SceneRenderer>(new SceneRenderer(std::move(impl)));
}

SceneRenderer::SceneRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::setLook(std::string_view className, RenderLook look) { impl_->builder.setLook(className, std::move(look)); }

// Build fills the frame description, which the GL side then draws, so the order matters. Callable
// directly, it ignores the enabled switch; only draw() obeys that.
void SceneRenderer::drawFrame() {
    Impl& im = *impl_;
    if (im.broken) return;
    im.builder.build(im.width, im.height, im.frame);
    im.gl.draw(im.frame, im.meshes, im.font, im.stats);
    im.drawn = true;
}

// A refused size leaves the renderer as it was, and the current size succeeds without touching GL.
// A failure in GL itself marks the renderer broken, and drawFrame does nothing from then on.
bool SceneRenderer::resize(int width, int height, std::string& error) {
    Impl& im = *impl_;
    if (width < 1 || height < 1 || width > 16384 || height > 16384) {
        error = fmt::format("the rendering size {}x{} is not 1x1 to 16384x16384", width, height);
        return false;
    }
    if (width == im.width && height == im.height) return true;
    if (!im.gl.resize(width, height, error)) {
        im.broken = true;
        return false;
    }
    im.width = width, im.height = height;
    // The picture of the old size no longer counts: readPixels gives an empty image until the next
    // drawFrame.
    im.drawn = false;
    return true;
}

void SceneRenderer::draw() {
    if (impl_->enabled) drawFrame();
}
void SceneRenderer::setEnabled(bool on) { impl_->enabled = on; }
bool SceneRenderer::enabled() const { return impl_->enabled; }

// Builds without drawing, which refreshes what view(), buttons() and the two area getters return,
// as they read the frame description. Pixels and stats stay those of the last draw.
void SceneRenderer::prepareFrame() { impl_->builder.build(impl_->width, impl_->height, impl_->frame); }

void SceneRenderer::readPixels(Image& out) const {
    if (!impl_->drawn) {
        out = {};
        return;
    }
    impl_->gl.readPixels(out);
}

RenderFrame SceneRenderer::frame() const { return impl_->gl.frame(); }
const RenderView& SceneRenderer::view() const { return impl_->frame.from; }
const std::vector<RenderButton>& SceneRenderer::buttons() const { return impl_->frame.buttons; }
void SceneRenderer::setBanner(std::string text) { impl_->builder.setBanner(std::move(text)); }
void SceneRenderer::setPausePanel(Ref<SceneObject> panel, bool open) { impl_->builder.setPausePanel(std::move(panel), open); }
RenderArea SceneRenderer::stickArea() const { return impl_->frame.stick; }
RenderArea SceneRenderer::lookArea() const { return impl_->frame.look; }
const RenderStats& SceneRenderer::stats() const { return impl_->stats; }
int SceneRenderer::width() const { return impl_->width; }
int SceneRenderer::height() const { return impl_->height; }

// Mesh ids handed out for capsules, models and colliders end here; clearScene also raises the
// generation that tells the GL side to drop its copies.
void SceneRenderer::sceneUnloading() {
    impl_->builder.sceneUnloading();
    impl_->meshes.clearScene();
}

// Accepts exactly "WxH", such as "1280x720". "x720" fails on the empty part, and "1x2x3" fails
// because the second number stops before the end of "2x3". The outputs may already be written when
// it returns false.
bool parseRenderSize(std::string_view s, int& width, int& height) {
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    auto num = [](std::string_view t, int& out) {
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
        return !t.empty() && ec == std::errc() && p == t.data() + t.size() && out >= 1 && out <= 16384;
    };
    return num(s.substr(0, x), width) && num(s.substr(x + 1), height);
}

}  // namespace gloam
