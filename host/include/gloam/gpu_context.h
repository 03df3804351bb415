#pragma once
// GpuContext: an OpenGL context the scene renderer draws in. Either one of its own with no
// display at all (createHeadless, EGL surfaceless), or one a window created and made current on
// this thread (adoptCurrent). The renderer never creates or swaps a window; it draws offscreen.

#include <memory>
#include <string>

namespace gloam {

class GpuContext {
public:
    virtual ~GpuContext() = default;

    /// An OpenGL 3.3 core (or later) context with no window and no display server, current on
    /// the calling thread on return. None, with `error` saying why, when the platform has none.
    /// The display connection behind it lives until the process ends, whatever the context does.
    static std::unique_ptr<GpuContext> createHeadless(std::string& error);

    /// The context current on this thread, made by someone else (a window); it is not destroyed
    /// with this object, and makeCurrent leaves the current context as it is.
    static std::unique_ptr<GpuContext> adoptCurrent();

    /// Makes this context current on the calling thread; false when it could not.
    virtual bool makeCurrent() = 0;
    /// What answers: the GL version and renderer strings ("4.5 (Core Profile) Mesa ...").
    virtual std::string description() const;
};

}  // namespace gloam
