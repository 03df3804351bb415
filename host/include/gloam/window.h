#pragma once
// Window: a desktop window with an OpenGL context, its input as plain events, and a monotonic
// clock for pacing. Only `gloam play` opens one (SDL behind it, in host/window/sdl/); headless
// runs never do. Without a display, SDL_VIDEODRIVER=offscreen gives a working GL window.

#include <memory>
#include <string>
#include <vector>

namespace gloam {

/// What happened at the window. Pointer positions are pixels of the drawable (as width() and
/// height() count them, also on a high-density display), origin at the top left; keys are named
/// "A" to "Z", "Up", "Down", "Left", "Right", "Escape", "Space", "Return" (others by the
/// platform's name).
struct WindowEvent {
    enum class Kind { Quit, Resized, PointerDown, PointerMove, PointerUp, KeyDown, KeyUp };
    Kind kind = Kind::Quit;
    int x = 0, y = 0;  // pointer events; Resized: the new size
    std::string key;   // key events
    bool repeat = false;  // a key held down, repeated by the platform
};

class Window {
public:
    struct Options {
        std::string title = "gloam";
        int width = 1280, height = 720;  // pixels
        bool fullscreen = false;         // the desktop's own size
        bool vsync = true;               // present() waits for the display's refresh, when the driver can
    };
    virtual ~Window() = default;

    /// Opens a resizable window with a GL context current on this thread. None, with `error`
    /// set, when the platform has no video or no GL.
    static std::unique_ptr<Window> open(const Options& options, std::string& error);

    /// The next waiting event; false when there is none.
    virtual bool poll(WindowEvent& event) = 0;
    /// Puts an event in the platform's queue, as a real mouse or keyboard would (tests).
    virtual void inject(const WindowEvent& event) = 0;
    /// Asks the platform for a new window size in pixels (as a user dragging its edge would);
    /// a Resized event follows when it is granted.
    virtual void setSize(int width, int height) = 0;
    /// The drawable size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    /// Fills a rectangle of the frame being drawn (window pixels, origin top left) with a colour
    /// (0 to 1 each): the plain picture shown where nothing renders the scene.
    virtual void fill(int x, int y, int width, int height, float r, float g, float b) = 0;
    /// Copies a picture of `width` x `height` from GL framebuffer `framebuffer` (of this window's
    /// context: a renderer's offscreen frame) into the rectangle (x, y, w, h) of the frame being
    /// drawn (window pixels, origin top left), scaled smoothly.
    virtual void blit(unsigned framebuffer, int width, int height, int x, int y, int w, int h) = 0;
    /// Reads the frame being drawn (before present()) as 8-bit RGBA, rows from the top, into
    /// `rgba` (width() * height() * 4 bytes).
    virtual void readPixels(std::vector<unsigned char>& rgba) const = 0;
    /// Shows what was drawn since the last call; with vsync on, at the display's next refresh.
    virtual void present() = 0;
    /// present() is synchronised with the display's refresh (the driver granted it).
    virtual bool vsync() const = 0;
    /// A GL function by name, for the renderer; null when absent.
    virtual void* glFunction(const char* name) const = 0;
    /// The platform's video driver ("x11", "wayland", "offscreen").
    virtual std::string driver() const = 0;

    /// Seconds on a monotonic clock (pacing only: game time is the engine's).
    static double now();
    /// Sleeps until now() reaches `seconds` (returns at once when it has).
    static void sleepUntil(double seconds);
};

}  // namespace gloam
