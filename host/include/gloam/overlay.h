#pragma once
// Immediate-mode overlay drawing. Scripts draw in their OverlayDraw hook, which runs twice per
// frame (a layout pass, then a paint pass). Nothing is rendered headless: each pass is recorded
// as a draw list that tests and tools can read until the next frame's passes begin.

#include <gloam/math.h>

#include <span>
#include <string>
#include <vector>

namespace gloam {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, origin top left
};

enum class OverlayPass { Layout = 0, Paint = 1 };

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                        LowerLeft, LowerCenter, LowerRight };

/// How a label's text is set. Colour channels above 1 draw as fully saturated.
struct TextStyle {
    TextAnchor alignment = TextAnchor::UpperLeft;
    int fontSize = 0;  // pixels; 0: the default size
    Rgba textColor{1, 1, 1, 1};
};

struct DrawCommand {
    enum class Kind { Texture, Label, Line, Sphere } kind = Kind::Texture;
    Rect rect{};
    Rgba color{};
    int depth = 0;            // lower draws on top
    std::string texture;      // Texture: its name
    std::string text;         // Label: its text
    TextStyle style{};        // Label: how the text is set (styled labels only)
    Vec3 from{}, to{};        // Line (world space); Sphere: centre in `from`, radius in to.x
};

class Overlay {
public:
    /// Colour and depth apply to the draw calls that follow, as in immediate-mode GUIs.
    Rgba color() const { return color_; }
    void setColor(Rgba c) { color_ = c; }
    int depth() const { return depth_; }
    void setDepth(int d) { depth_ = d; }

    void drawTexture(Rect r, const std::string& texture);
    void label(Rect r, const std::string& text);
    /// A label set in `style`; the style's text colour is recorded as the command's colour.
    void label(Rect r, const std::string& text, const TextStyle& style);
    /// Debug drawing in world space (sensor gizmos); recorded in the current pass.
    void debugLine(Vec3 from, Vec3 to, Rgba color);
    void debugSphere(Vec3 centre, float radius, Rgba color);

    OverlayPass pass() const { return pass_; }
    /// The last frame's commands of a pass (valid until that pass runs again).
    std::span<const DrawCommand> commands(OverlayPass p) const { return {lists_[int(p)].data(), counts_[int(p)]}; }

    // Driven by the engine.
    void beginPass(OverlayPass p);

private:
    // The next command of the current pass, reusing last frame's element (and its strings'
    // storage), so that drawing the same things every frame allocates nothing.
    DrawCommand& next(DrawCommand::Kind kind);

    Rgba color_{};
    int depth_ = 0;
    OverlayPass pass_ = OverlayPass::Layout;
    std::vector<DrawCommand> lists_[2];
    size_t counts_[2] = {0, 0};
};

}  // namespace gloam
