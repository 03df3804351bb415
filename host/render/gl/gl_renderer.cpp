/*
 * Turns a frame description into pixels of an offscreen texture, in passes that hand their result
 * to the next. init() has to succeed before draw(), resize() and readPixels(), as they work on the
 * programs, buffers and framebuffers it makes. draw() first brings the GPU copies of meshes and
 * glyphs up to date, then lights the scene into sceneTex_, filters that into finalTex_ and blends
 * the overlay over it. The GL error queue is emptied after each stage, so an error is charged to
 * the stage that raised it. readPixels() copies the finished frame back to memory.
 */
#include "gl_renderer.h"

#include "shaders.h"

#include <epoxy/gl.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace gloam::render {

namespace {

// Returns the shader's name, or 0 with the driver's log in `error`; a failed shader is deleted
// here, so the caller has nothing to clean up.
GLuint compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zero-filled, so the log is a valid empty string even when the driver writes nothing; a
        // longer log is cut to 2047 characters and the terminator.
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = fmt::format("a {} shader does not compile: {}", type == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint program(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The program keeps its attached shaders alive: these calls only mark them, and GL frees them
    // together with the program. Marking them before the link check covers the failing path too.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = fmt::format("a shader program does not link: {}", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

const char* errorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        default: return "GL error";
    }
}

GLuint colorTexture(int w, int h) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The storage has a single level. GL's default minifying filter expects mipmaps and would
    // leave the texture incomplete, so one without mipmaps has to be set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The post-effects sample slightly left and right of the frame, at u below 0 or above 1;
    // clamping repeats the border pixel there instead of wrapping to the far side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

// Names that were never made are still 0, which the glDelete calls ignore, so a renderer whose
// init() stopped halfway is torn down by the same code.
GlRenderer::~GlRenderer() {
    for (Mesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteProgram(scene_.id);
    glDeleteProgram(postProgram_);
    glDeleteProgram(overlayProgram_);
    glDeleteVertexArrays(1, &emptyVao_);
    glDeleteVertexArrays(1, &overlayVao_);
    glDeleteBuffers(1, &overlayVbo_);
    glDeleteTextures(1, &atlasTex_);
    glDeleteFramebuffers(1, &sceneFbo_);
    glDeleteFramebuffers(1, &finalFbo_);
    glDeleteTextures(1, &sceneTex_);
    glDeleteTextures(1, &finalTex_);
    glDeleteRenderbuffers(1, &sceneDepth_);
}

bool GlRenderer::init(int width, int height, std::string& error) {
    // epoxy gives the version as 10 * major + minor: 3.3 is 33, and 21 is printed as 2.1. An
    // OpenGL ES context is refused whatever its number.
    if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) {
        error = fmt::format("OpenGL 3.3 core is needed, the context offers {}.{}", epoxy_gl_version() / 10,
                            epoxy_gl_version() % 10);
        return false;
    }
    width_ = width, height_ = height;
    scene_.id = program(shaders::kSceneVertex, shaders::kSceneFragment, error);
    if (!scene_.id) return false;
    postProgram_ = program(shaders::kFullscreenVertex, shaders::kPostFragment, error);
    if (!postProgram_) return false;
    overlayProgram_ = program(shaders::kOverlayVertex, shaders::kOverlayFragment, error);
    if (!overlayProgram_) return false;
    // GL gives -1 for a name the linked program does not use, and glUniform calls ignore -1
    // without an error. A misspelt name therefore shows only as a uniform that stays zero.
    auto u = [&](const char* name) { return glGetUniformLocation(scene_.id, name); };
    scene_.model = u("uModel"), scene_.viewProj = u("uViewProj"), scene_.normal = u("uNormal"), scene_.color = u("uColor");
    scene_.glow = u("uGlow"), scene_.dissolve = u("uDissolve"), scene_.edge = u("uEdge"), scene_.noiseOffset = u("uNoiseOffset");
    scene_.eye = u("uEye"), scene_.ambient = u("uAmbient"), scene_.fog = u("uFog"), scene_.lightCount = u("uLightCount");
    scene_.eyeLight = u("uEyeLight"), scene_.encode = u("uEncode");
    scene_.lightPos = u("uLightPos"), scene_.lightDir = u("uLightDir"), scene_.lightColor = u("uLightColor");
    scene_.lightCone = u("uLightCone");
    postScene_ = glGetUniformLocation(postProgram_, "uScene");
    postFx_ = glGetUniformLocation(postProgram_, "uFx");
    postTime_ = glGetUniformLocation(postProgram_, "uTime");
    postSize_ = glGetUniformLocation(postProgram_, "uSize");
    overlaySize_ = glGetUniformLocation(overlayProgram_, "uSize");
    overlayAtlas_ = glGetUniformLocation(overlayProgram_, "uAtlas");

    sceneTex_ = colorTexture(width, height);
    glGenRenderbuffers(1, &sceneDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &sceneFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTex_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    // The status is that of the framebuffer bound now, so it must be read before finalFbo_ is
    // bound below.
    const bool sceneOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // No depth buffer goes with this one: the passes that draw into it run with the depth test off
    // and rely on drawing order.
    finalTex_ = colorTexture(width, height);
    glGenFramebuffers(1, &finalFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, finalFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, finalTex_, 0);
    const bool finalOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!sceneOk || !finalOk) {
        error = fmt::format("an offscreen framebuffer of {}x{} is not complete", width, height);
        return false;
    }

    // The core profile refuses to draw without a vertex array bound, even for the fullscreen
    // triangle, which reads no attributes.
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glBindVertexArray(overlayVao_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    // One overlay vertex is x, y, then u, v, glyph, then r, g, b, a: 9 floats or 36 bytes, with
    // the groups at bytes 0, 8 and 20. draw() appends in this order and kOverlayVertex reads it.
    constexpr GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);

    glGenTextures(1, &atlasTex_);
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    // One byte of coverage per texel, which the overlay shader reads from the red channel. The
    // texels are filled later by syncAtlas().
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Room for 32 lights, the same number as the cap in draw() and MAX_LIGHTS in the scene shader;
    // the three have to change together.
    lightPos_.resize(4 * 32), lightDir_.resize(4 * 32), lightColor_.resize(4 * 32), lightCone_.resize(2 * 32);
    // Reads one pending error flag, so an error left in the context before init() also ends up
    // here.
    const GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        error = fmt::format("setting up drawing met {}", errorName(e));
        return false;
    }
    return true;
}

// A mesh's place in meshes_ is its id in the library, so uploads go strictly in id order. With 3
// meshes here and 5 in the library, ids 3 and 4 are uploaded; a mesh already here is not looked at
// again. A new generation means the ids were handed out afresh, so the old copies are dropped
// first.
void GlRenderer::syncMeshes(const MeshLibrary& lib) {
    if (meshGeneration_ != lib.generation()) {
        for (Mesh& m : meshes_) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        meshes_.clear();
        meshGeneration_ = lib.generation();
    }
    while (meshes_.size() < lib.count()) {
        const MeshData& d = lib.mesh(uint32_t(meshes_.size()));
        Mesh m;
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(float)), d.vertices.data(), GL_STATIC_DRAW);
        // The index buffer binding is stored in the vertex array, so this must come after
        // glBindVertexArray; draw() then binds the array alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindVertexArray(0);
        m.count = int(d.indices.size());
        meshes_.push_back(m);
    }
}

void GlRenderer::syncAtlas(const Font& font) {
    // The version is remembered per upload, so an unchanged atlas costs nothing per frame. While
    // the font is not open the old version stays, and the upload follows once it opens.
    if (!font.isOpen() || atlasVersion_ == font.atlasVersion()) return;
    atlasVersion_ = font.atlasVersion();
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    // The atlas rows are packed bytes; GL's default of 4 would expect padding after a row whose
    // length is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE, font.atlas().data());
}

// GL may hold several error flags at once, so it is asked until it reports none. The count keeps
// growing across frames, as draw() does not reset it, and the text is that of the last error read.
void GlRenderer::checkErrors(const char* pass, RenderStats& stats) {
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        ++stats.glErrors;
        stats.lastGlError = fmt::format("{} in the {} pass", errorName(e), pass);
    }
}

void GlRenderer::draw(const FrameDesc& f, const MeshLibrary& lib, const Font& font, RenderStats& stats) {
    stats.drawCalls = 0;
    // These two count what the frame asked for, including items skipped and lights over the cap
    // below; drawCalls counts what was really drawn.
    stats.objects = int(f.items.size());
    stats.lights = int(f.lights.size());
    syncMeshes(lib);
    syncAtlas(font);
    checkErrors("upload", stats);

    // The lit scene.
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_BLEND);
    // Both sides of a triangle are drawn. The built-in shapes do not share a winding: box() runs
    // counter-clockwise seen from outside, roundShape() and plane() clockwise, so culling would
    // lose faces. The fragment shader turns normals towards the eye instead.
    glDisable(GL_CULL_FACE);
    // The post-effect pass of the frame before left this off, so it has to be switched on again
    // for each scene.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(scene_.id);
    const Mat4 vp = f.projection * f.view;
    glUniformMatrix4fv(scene_.viewProj, 1, GL_FALSE, vp.m);
    glUniform3f(scene_.eye, f.eye.x, f.eye.y, f.eye.z);
    glUniform1f(scene_.ambient, f.ambient);
    glUniform1f(scene_.fog, f.fogDensity);
    // The shader divides the eye distance by this range, so it is kept above zero.
    glUniform2f(scene_.eyeLight, f.eyeLight, std::max(f.eyeLightRange, 0.01f));
    glUniform1f(scene_.encode, f.encode);
    // Lights past the first 32 are left out in list order: of 40, numbers 32 to 39 do not shine.
    // Whoever fills the list decides which come first.
    const int n = std::min<int>(int(f.lights.size()), 32);
    for (int i = 0; i < n; ++i) {
        const LightItem& l = f.lights[size_t(i)];
        // The spare fourth components carry the range and the type. The shader turns the type back
        // into an integer: 2 shines along the direction without falloff, 1 adds the cone, others
        // shine all round.
        const float pos[4] = {l.position.x, l.position.y, l.position.z, l.range};
        const float dir[4] = {l.direction.x, l.direction.y, l.direction.z, float(int(l.type))};
        const float col[4] = {l.color.x, l.color.y, l.color.z, 0};
        const float cone[2] = {l.cosOuter, l.cosInner};
        // Four floats per light, two for the cone: light 3 starts at float 12 here and at float 6
        // in lightCone_.
        std::memcpy(&lightPos_[size_t(i) * 4], pos, sizeof pos);
        std::memcpy(&lightDir_[size_t(i) * 4], dir, sizeof dir);
        std::memcpy(&lightColor_[size_t(i) * 4], col, sizeof col);
        std::memcpy(&lightCone_[size_t(i) * 2], cone, sizeof cone);
    }
    glUniform1i(scene_.lightCount, n);
    if (n > 0) {
        glUniform4fv(scene_.lightPos, n, lightPos_.data());
        glUniform4fv(scene_.lightDir, n, lightDir_.data());
        glUniform4fv(scene_.lightColor, n, lightColor_.data());
        glUniform2fv(scene_.lightCone, n, lightCone_.data());
    }
    for (const DrawItem& d : f.items) {
        // An id the library has not handed out, or a mesh without indices, is passed over; the
        // range test must come first, as the second test indexes with the id.
        if (d.mesh >= meshes_.size() || meshes_[d.mesh].count == 0) continue;
        const Mesh& m = meshes_[d.mesh];
        glUniformMatrix4fv(scene_.model, 1, GL_FALSE, d.model.m);
        glUniformMatrix3fv(scene_.normal, 1, GL_FALSE, d.normal);
        glUniform4f(scene_.color, d.color.r, d.color.g, d.color.b, d.color.a);
        glUniform1f(scene_.glow, d.glow);
        // Below 0 the shader skips the cut-out. At 0 the threshold is -0.1 and nothing is cut, at
        // 0.5 it is 0.5, and at 1 it is 1.1, above the noise's highest value, so the whole object
        // is gone.
        glUniform1f(scene_.dissolve, d.dissolve);
        glUniform4f(scene_.edge, d.edgeColor.r, d.edgeColor.g, d.edgeColor.b, d.edgeColor.a);
        glUniform2f(scene_.noiseOffset, d.noiseOffset.x, d.noiseOffset.y);
        glBindVertexArray(m.vao);
        glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
    }
    checkErrors("scene", stats);

    // The camera effects, from the scene into the finished frame.
    glBindFramebuffer(GL_FRAMEBUFFER, finalFbo_);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(postProgram_);
    glActiveTexture(GL_TEXTURE0);
    // The scene is read from one texture and written to another because GL leaves sampling the
    // texture being drawn into undefined.
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glUniform1i(postScene_, 0);
    glUniform4f(postFx_, f.post.vhs, f.post.tv, f.post.grain, f.post.scratches);
    glUniform1f(postTime_, f.time);
    glUniform2f(postSize_, float(width_), float(height_));
    glBindVertexArray(emptyVao_);
    // The triangle covers the whole frame with blending off, so finalFbo_ needs no clear
    // beforehand.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    checkErrors("post-effect", stats);

    // The overlay, in one batch.
    if (!f.overlay.empty()) {
        overlayVerts_.clear();
        for (const OverlayQuad& q : f.overlay) {
            const float g = q.glyph ? 1.0f : 0.0f;
            const float c[4] = {q.color.r, q.color.g, q.color.b, q.color.a};
            // Two triangles per quad: top left, top right, bottom right, then top left, bottom
            // right, bottom left. That makes 54 floats a quad. Quads stay in list order, so later
            // ones lie over earlier ones.
            const float corners[6][4] = {{q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x1, q.y1, q.u1, q.v1},
                                         {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y1, q.u0, q.v1}};
            for (const auto& v : corners)
                overlayVerts_.insert(overlayVerts_.end(), {v[0], v[1], v[2], v[3], g, c[0], c[1], c[2], c[3]});
        }
        glEnable(GL_BLEND);
        // Colour is mixed by the quad's alpha, while the frame's own alpha is kept: the
        // post-effects wrote 1 and it stays 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glUseProgram(overlayProgram_);
        glUniform2f(overlaySize_, float(width_), float(height_));
        // Texture unit 0 is still the active one from the post-effect pass, so the atlas takes the
        // scene's place there.
        glBindTexture(GL_TEXTURE_2D, atlasTex_);
        glUniform1i(overlayAtlas_, 0);
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        const size_t bytes = overlayVerts_.size() * sizeof(float);
        // Grows to at least double, so a slowly growing overlay does not reallocate each frame.
        // From 2160 bytes (10 quads), an 11th quad needs 2376 and gets 4320. The buffer never
        // shrinks.
        if (bytes > overlayCapacity_) {
            overlayCapacity_ = std::max(bytes, overlayCapacity_ * 2);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(overlayCapacity_), nullptr, GL_STREAM_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), overlayVerts_.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(overlayVerts_.size() / 9));
        ++stats.drawCalls;
        glDisable(GL_BLEND);
        checkErrors("overlay", stats);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool GlRenderer::resize(int width, int height, std::string& error) {
    if (width == width_ && height == height_) return true;
    // The same GL objects with new storage: frame() keeps its names.
    glBindTexture(GL_TEXTURE_2D, sceneTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, finalTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    bool ok = true;
    for (GLuint fbo : {sceneFbo_, finalFbo_}) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The error check matters beside the status: a size over GL's limit raises an error and leaves
    // the old storage in place, so the framebuffers would still count as complete.
    if (!ok || glGetError() != GL_NO_ERROR) {
        error = fmt::format("an offscreen framebuffer of {}x{} is not complete", width, height);
        return false;
    }
    // Taken over only after the checks, so a refused size never reaches the viewport or frame().
    width_ = width, height_ = height;
    return true;
}

// Waits until the GPU has finished the frame, as glReadPixels writes straight into memory. `out`
// is resized to fit, whatever it held.
void GlRenderer::readPixels(Image& out) const {
    out.width = width_, out.height = height_;
    out.rgba.resize(size_t(width_) * size_t(height_) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, finalFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows go up from the bottom; pictures go down from the top.
    const size_t row = size_t(width_) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps row y with its mirror row. With 5 rows, 0 and 4 change places, then 1 and 3; the
    // middle row stays.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = &out.rgba[size_t(y) * row];
        uint8_t* b = &out.rgba[size_t(height_ - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}

}  // namespace gloam::render
