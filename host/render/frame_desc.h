#pragma once
// What one frame draws, as plain data: the CPU side (FrameBuilder) fills it from the scene, the
// GL side (GlRenderer) draws it. Vectors are cleared and refilled each frame, so a steady frame
// allocates nothing.

#include <gloam/math.h>
#include <gloam/render.h>

#include <cstdint>
#include <vector>

namespace gloam::render {

/// Column-major 4x4, as GL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};
Mat4 operator*(const Mat4& a, const Mat4& b);
/// Translation * rotation * scale.
Mat4 trs(Vec3 position, Quat rotation, Vec3 scale);
/// The world-to-view matrix of a camera at `position` facing along `rotation`'s forward (+Z of
/// the left-handed world becomes GL's -Z).
Mat4 viewMatrix(Vec3 position, Quat rotation);
Mat4 perspective(float verticalFovDegrees, float aspect, float nearClip, float farClip);
Vec3 transformPoint(const Mat4& m, Vec3 p);

/// A shape drawn with the lit scene shader.
struct DrawItem {
    uint32_t mesh = 0;       // MeshLibrary id
    Mat4 model;
    float normal[9] = {};    // column-major 3x3: rotation / scale, for normals
    Rgba color{};
    float glow = 0;          // 1: drawn at its colour whatever the light
    float dissolve = -1;     // below 0: whole; else the share of the surface eaten away (0..1)
    Rgba edgeColor{};        // the glowing rim of the cut
    Vec2 noiseOffset{};
};

enum class LightType { Point = 0, Spot = 1, Directional = 2 };

struct LightItem {
    LightType type = LightType::Point;
    Vec3 position{};
    Vec3 direction{0, 0, 1};  // spot and directional: where it shines
    Vec3 color{};             // colour * intensity
    float range = 10;
    float cosOuter = 0.9f, cosInner = 0.95f;  // spot cone
};

/// A screen rectangle of the overlay, in frame pixels from the top left. `glyph` quads take
/// their coverage from the font atlas (u0..v1); others are solid.
struct OverlayQuad {
    float x0, y0, x1, y1;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Rgba color{};
    bool glyph = false;
};

struct PostParams {
    float vhs = 0, tv = 0, grain = 0, scratches = 0;  // 0 none .. 1 full
    bool any() const { return vhs > 0 || tv > 0 || grain > 0 || scratches > 0; }
};

struct FrameDesc {
    Mat4 view, projection;
    Vec3 eye{};
    RenderView from;  // the same view, as a ray through the picture needs it
    float ambient = 0.01f;     // light everywhere, so the dark reads as dark but not as void
    float fogDensity = 0.05f;  // per metre, towards black
    // The viewer's own faint light: from the eye, so near walls and floors show their shape in the
    // dark (0: none); falls off to nothing at eyeLightRange metres.
    float eyeLight = 0, eyeLightRange = 1;
    float encode = 1;  // the exponent that takes lit values to the picture's (1/2.2 for a lit view, 1 for a board)
    float time = 0;            // game seconds, for the animated effects
    std::vector<DrawItem> items;
    std::vector<LightItem> lights;
    PostParams post;
    std::vector<OverlayQuad> overlay;  // in drawing order
    std::vector<RenderButton> buttons;  // the overlay's buttons where they are drawn
    RenderArea stick, look;             // the touch controls drawn by the renderer itself
    int culled = 0;
};

}  // namespace gloam::render
