#pragma once
// FrameBuilder: the CPU side of a frame. Walks the scene once and fills a FrameDesc: the camera,
// the shapes in view (with their colours and dissolve state), the lights that reach the view,
// the post-effects of the drawing camera, and the overlay (UI labels, touch controls, the
// overlay's draw lists, text set through the font). No GL here, so it can be timed on its own.

#include "frame_desc.h"
#include "mesh_library.h"
#include "text/font.h"

#include <gloam/render.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gloam {
class Collider;
class Renderer;
class TextLabel;
struct ClassInfo;
}  // namespace gloam

namespace gloam::render {

class FrameBuilder {
public:
    static constexpr int kMaxLights = 32;

    FrameBuilder(Engine& engine, MeshLibrary& meshes, Font& font) : engine_(engine), meshes_(meshes), font_(font) {}

    void setLook(std::string_view className, RenderLook look);
    /// Fills `out` for a frame of `width` x `height` pixels.
    void build(int width, int height, FrameDesc& out);
    void sceneUnloading() { lookOf_.clear(); }
    /// A line drawn over the middle of every frame on a dimmed picture; empty: none.
    void setBanner(std::string text) { banner_ = std::move(text); }
    /// The pause overlay's object: closed, its labels and buttons are left out; open, only they are.
    void setPausePanel(Ref<SceneObject> panel, bool open) { pausePanel_ = std::move(panel), pausePanelOpen_ = open; }

private:
    const RenderLook* lookOfObject(const SceneObject& o);
    bool followsCamera(const SceneObject& o);
    struct Bounds {
        Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        bool any = false;
    };
    void boardBounds(const SceneObject& o, Bounds& b) const;
    void walk(SceneObject& o, FrameDesc& out);
    void addObject(SceneObject& o, FrameDesc& out);
    void addShape(uint32_t mesh, const Mat4& world, Vec3 scale, Quat rotation, const Rgba& color, float glow,
                  const Renderer* renderer, FrameDesc& out);
    void addCollider(const Collider& c, const Mat4& objectWorld, Vec3 scale, Quat rotation, const Rgba& color,
                     float glow, const Renderer* renderer, FrameDesc& out);
    bool shapeMesh(std::string_view shape, Vec3 size, uint32_t& mesh, Vec3& meshScale);
    void buildOverlay(int width, int height, FrameDesc& out);
    /// Sets `s` (broken into lines to fit maxWidth) anchored at (x, y); returns its line count.
    int text(std::string_view s, int px, float x, float y, TextAnchor anchor, float maxWidth, Rgba color, FrameDesc& out);
    bool visible(Vec3 centre, float radius) const;
    void warnOnce(const std::string& key, const std::string& message);

    Engine& engine_;
    MeshLibrary& meshes_;
    Font& font_;
    std::unordered_map<std::string, RenderLook> looks_;
    std::unordered_map<const ClassInfo*, const RenderLook*> lookOf_;
    std::unordered_map<std::string, bool> warned_;
    float planes_[6][4] = {};
    bool board_ = false;  // no camera: the scene is drawn as a lit board seen from the front
    int width_ = 0, height_ = 0;
    Vec3 eye_{};
    Quat eyeRotation_{};
    const SceneObject* eyeObject_ = nullptr;
    std::string banner_;
    Ref<SceneObject> pausePanel_;
    bool pausePanelOpen_ = false;
    bool shownInOverlay(const SceneObject& o) const;

    // Per-frame scratch, kept between frames.
    struct Caption {
        const TextLabel* label;
        bool hud;
        bool onButton;  // an overlay button's own label: drawn on the button, not down the corner
        Vec3 at;
    };
    std::vector<Caption> captions_;
    std::vector<const SceneObject*> buttons_;
    std::vector<uint32_t> order_;
    std::vector<float> lightDistance_;
    std::vector<LightItem> lightScratch_;
    bool touchControls_ = false;
};

}  // namespace gloam::render
