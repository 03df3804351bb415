#pragma once
// SceneRenderer: draws the engine's current scene into an offscreen frame, once per engine frame
// (the drawing phase of docs/frame.md). What it draws and why is in docs/rendering.md. The GL code
// lives in host/render/gl; nothing here names a GL or EGL type, so scripts and app code include
// only this header.
//
// The renderer draws in whatever GpuContext is current: its own headless one, or a window's (the
// window then shows frame(), scaled to its own size). Without a renderer nothing is drawn and the
// engine does no drawing work at all.

#include <gloam/engine.h>
#include <gloam/camera_ray.h>
#include <gloam/math.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

class GpuContext;

/// A picture in memory: 8-bit RGBA, rows from the top, width * height * 4 bytes.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* pixel(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

/// Writes `image` as a PNG file; false (with `error` naming the file) when it cannot.
bool savePng(const Image& image, const std::filesystem::path& file, std::string& error);

/// The finished frame as the GL context knows it, for a window to blit or sample. Plain GL
/// object names (framebuffer, colour texture); valid until the next draw, resize or the
/// renderer's end. Row 0 of the texture is the picture's bottom, as GL has it.
struct RenderFrame {
    uint32_t framebuffer = 0;
    uint32_t colorTexture = 0;
    int width = 0, height = 0;
};

/// The view a frame was drawn from: the drawing camera's, or with none (a menu) the board's that
/// frames the scene. A ray through a pixel of the picture is camera_ray.h's screenPointToRay.
struct RenderView {
    bool board = false;  // no camera: the scene seen from the front as a board
    CameraView camera;   // the eye, its turn, vertical field of view, near plane, picture aspect
    float farClip = 200;  // metres
};

/// An on-screen button of the overlay tagged "OVLY" (an object with a TouchButton) where the
/// picture shows it: fractions of the picture from its top left.
struct RenderButton {
    Ref<SceneObject> object;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

/// A touch control the renderer draws itself while the overlay tagged "OVLY" is on: fractions of
/// the picture from its top left; all 0 while the overlay is off.
struct RenderArea {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool contains(float u, float v) const { return x1 > x0 && u >= x0 && u <= x1 && v >= y0 && v <= y1; }
};

/// What the last frame cost the GPU side.
struct RenderStats {
    int drawCalls = 0;     // every draw call of the frame: scene, post-effects, overlay
    int objects = 0;       // scene shapes drawn (after culling)
    int lights = 0;        // lights that reached the view
    int glErrors = 0;      // GL errors seen since the renderer began
    std::string lastGlError;  // the last one, with the pass that met it
};

/// What an object looks like when its scene data gives no shape: a designer's default per
/// script class (creatures, the monster, dolls, items, props). `shape` None keeps the object's
/// collider shapes and only gives them the colour.
enum class RenderShape { None, Box, Sphere, Capsule, Plane, Model };

struct RenderLook {
    RenderShape shape = RenderShape::None;
    Vec3 size{1, 1, 1};      // metres: box edges; sphere diameter in x; capsule diameter x, height y
    Vec3 center{};           // local offset of the shape
    Rgba color{0.55f, 0.55f, 0.55f, 1};
    bool glows = false;      // drawn at its colour whatever the light (eyes, screens, menu boards)
    bool lightsFollowCamera = false;  // the lights of this object and its children shine from the
                                      // drawing camera (the player's torch)
    std::string model;       // Model: an OBJ file, relative to the scenes folder
};

class SceneRenderer : public EngineSystem {
public:
    /// A renderer drawing frames of `width` x `height` pixels (the game's rendering resolution)
    /// into the GL context current on this thread. None, with `error` set, when the context is
    /// too old or a shader does not build. The renderer must die before its context.
    static std::unique_ptr<SceneRenderer> create(Engine& engine, int width, int height, std::string& error);
    ~SceneRenderer() override;

    /// The look of objects carrying a script of `className` (its scene name, "HauntedBabyDoll").
    /// The first script of an object (in component order) that has a look gives it.
    void setLook(std::string_view className, RenderLook look);

    /// Draws the scene as it is now. The engine calls it once per frame after the overlay's
    /// paint pass; tools may call it again between frames.
    void drawFrame();
    /// The CPU side of drawFrame alone (the scene walk, culling, the lights chosen, the overlay
    /// laid out), for measuring it; nothing is drawn.
    void prepareFrame();
    /// The last drawn frame read back (rows from the top). Empty before the first frame.
    void readPixels(Image& out) const;
    /// Draws at `width` x `height` from the next frame on (the game changed its rendering
    /// resolution). False with `error` when the size is out of range (nothing changes) or the
    /// context refuses it (nothing is drawn any more).
    bool resize(int width, int height, std::string& error);
    /// While off, the drawing phase draws nothing and frame() keeps the last picture (a window
    /// skips the frames it will not show). drawFrame() draws either way. On at the start.
    void setEnabled(bool on);
    bool enabled() const;
    RenderFrame frame() const;
    /// The view of the last frame built (drawn or prepared); a default one before the first.
    const RenderView& view() const;
    /// The overlay's buttons as the last frame built shows them (none while the overlay is off).
    const std::vector<RenderButton>& buttons() const;
    /// The walking stick's square and the look area as the last frame built shows them.
    RenderArea stickArea() const;
    RenderArea lookArea() const;
    /// A line drawn over the middle of each frame from now on, on the picture dimmed, under the
    /// touch controls (a window's pause); empty: none.
    void setBanner(std::string text);
    /// The overlay's panel that a pause opens (the object of the pause overlay), from the next
    /// frame on: closed, its labels and buttons are not drawn; open, of the overlay's labels and
    /// buttons only its own are. None (the default): the overlay is drawn whole.
    void setPausePanel(Ref<SceneObject> panel, bool open);
    const RenderStats& stats() const;
    int width() const;
    int height() const;

    // EngineSystem
    void draw() override;
    void sceneUnloading() override;

    struct Impl;

private:
    explicit SceneRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Parses "WxH" (each side 1..16384); false when it is not such a size.
bool parseRenderSize(std::string_view text, int& width, int& height);

}  // namespace gloam
