// The headless GL context: EGL on Mesa's surfaceless platform, so it needs no display server and
// no environment variable. The EGL display is opened once and never terminated: terminating it
// at exit leaves the driver's allocations behind after the driver is unloaded, which the leak
// checker of the sanitizer build cannot tell from a real leak.
#include <gloam/gpu_context.h>

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <fmt/format.h>

namespace gloam {

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// The process's EGL display, or EGL_NO_DISPLAY with `error` set.
EGLDisplay processDisplay(std::string& error) {
    // These statics keep the outcome of the first call, good or bad: a failure is not tried again,
    // and later calls hand back the same message.
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay)
            display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY) {
            failure = "EGL has no surfaceless platform (Mesa's EGL_MESA_platform_surfaceless)";
        } else if (!eglInitialize(display, &major, &minor)) {
            failure = fmt::format("EGL did not initialise (error 0x{:x})", eglGetError());
            // Clearing the handle lets the one test at the end cover this failure too, also for
            // later calls that skip the block.
            display = EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) error = failure;
    return display;
}

// Owns the EGL context but only borrows the display, which stays open for the whole process.
class EglContext final : public GpuContext {
public:
    EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglContext() override {
        // EGL puts off destroying a context while it is current, so it is released first. If
        // another context is current on this thread, that one is left alone.
        if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    bool makeCurrent() override {
        // Skips the switch when this thread already has the context. With no surface there is no
        // default framebuffer to draw to: rendering needs a framebuffer object.
        return eglGetCurrentContext() == context_ ||
               eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }

private:
    EGLDisplay display_;
    EGLContext context_;
};

// Stands for a context that someone else made current. It holds no handle, so it destroys nothing
// and cannot switch back: the caller must keep that context current.
class AdoptedContext final : public GpuContext {
public:
    bool makeCurrent() override { return true; }
};

}  // namespace

std::unique_ptr<GpuContext> GpuContext::createHeadless(std::string& error) {
    EGLDisplay display = processDisplay(error);
    if (display == EGL_NO_DISPLAY) return nullptr;
    // eglCreateContext makes a context for the API bound on the calling thread, and EGL's default
    // is OpenGL ES, so the binding comes first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL cannot bind desktop OpenGL";
        return nullptr;
    }
    // EGL_SURFACE_TYPE defaults to asking for window support; 0 drops that demand.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, leaving count at 0, hence the second
    // test.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        error = "EGL offers no OpenGL configuration without a surface";
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = fmt::format("EGL gave no OpenGL 3.3 core context (error 0x{:x})", eglGetError());
        return nullptr;
    }
    // From here the context has an owner, so the early return below destroys it. The error text is
    // built before that, while eglGetError() still tells of the failed switch.
    auto result = std::make_unique<EglContext>(display, context);
    if (!result->makeCurrent()) {
        error = fmt::format("the OpenGL context could not be made current (error 0x{:x})", eglGetError());
        return nullptr;
    }
    return result;
}

std::unique_ptr<GpuContext> GpuContext::adoptCurrent() { return std::make_unique<AdoptedContext>(); }

// Describes whichever context is current on the calling thread, without making this one current
// first; a string GL does not give shows as "?".
std::string GpuContext::description() const {
    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return fmt::format("OpenGL {} on {}", str(GL_VERSION), str(GL_RENDERER));
}

}  // namespace gloam
