#pragma once
// GlRenderer: draws a FrameDesc with OpenGL 3.3 core in the context current on this thread:
// the lit scene into an offscreen framebuffer, the post-effects into the finished frame, then the
// overlay on top. Owns every GL object it makes; destroy it while its context is current.

#include "../frame_desc.h"
#include "../mesh_library.h"
#include "../text/font.h"

#include <gloam/render.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gloam::render {

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Builds shaders and framebuffers of `width` x `height`; false with `error` when it cannot.
    bool init(int width, int height, std::string& error);
    /// New framebuffers of `width` x `height` (the same GL names); false with `error` when the
    /// context refuses them (the old size is then undefined: draw nothing more).
    bool resize(int width, int height, std::string& error);
    void draw(const FrameDesc& frame, const MeshLibrary& meshes, const Font& font, RenderStats& stats);
    void readPixels(Image& out) const;
    RenderFrame frame() const { return {finalFbo_, finalTex_, width_, height_}; }

private:
    struct Mesh {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        int count = 0;
    };
    struct SceneProgram {
        uint32_t id = 0;
        int model, viewProj, normal, color, glow, dissolve, edge, noiseOffset, eye, ambient, fog, eyeLight, encode, lightCount,
            lightPos, lightDir, lightColor, lightCone;
    };
    void syncMeshes(const MeshLibrary& meshes);
    void syncAtlas(const Font& font);
    void checkErrors(const char* pass, RenderStats& stats);

    int width_ = 0, height_ = 0;
    uint32_t sceneFbo_ = 0, sceneTex_ = 0, sceneDepth_ = 0;
    uint32_t finalFbo_ = 0, finalTex_ = 0;
    SceneProgram scene_{};
    uint32_t postProgram_ = 0, overlayProgram_ = 0;
    int postScene_ = -1, postFx_ = -1, postTime_ = -1, postSize_ = -1;
    int overlaySize_ = -1, overlayAtlas_ = -1;
    uint32_t emptyVao_ = 0;
    uint32_t overlayVao_ = 0, overlayVbo_ = 0;
    size_t overlayCapacity_ = 0;
    uint32_t atlasTex_ = 0;
    uint32_t atlasVersion_ = UINT32_MAX;
    std::vector<Mesh> meshes_;
    uint32_t meshGeneration_ = UINT32_MAX;
    std::vector<float> overlayVerts_;
    // Per-frame light uniforms, kept between frames.
    std::vector<float> lightPos_, lightDir_, lightColor_, lightCone_;
};

}  // namespace gloam::render
