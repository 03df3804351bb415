// The window through SDL 2: video, an OpenGL context, mouse and keyboard events.

#include <gloam/window.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace gloam {

namespace {

// SDL's letter keycodes are lowercase ASCII in a row, so SDLK_c is 2 past SDLK_a and becomes "C".
// The switch fixes the names of the common keys; the rest take SDL's own name, which is empty for
// a key it does not know.
std::string keyName(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, char('A' + (k - SDLK_a)));
    switch (k) {
        case SDLK_UP: return "Up";
        case SDLK_DOWN: return "Down";
        case SDLK_LEFT: return "Left";
        case SDLK_RIGHT: return "Right";
        case SDLK_ESCAPE: return "Escape";
        case SDLK_SPACE: return "Space";
        case SDLK_RETURN: return "Return";
        default: return SDL_GetKeyName(k);
    }
}

// The way back from keyName, used by inject. A key named specially in one function needs the same
// entry in the other, or an injected key would come out of poll under another name. A name SDL
// does not know gives SDLK_UNKNOWN.
SDL_Keycode keyCode(const std::string& name) {
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return SDLK_a + (name[0] - 'A');
    if (name == "Up") return SDLK_UP;
    if (name == "Down") return SDLK_DOWN;
    if (name == "Left") return SDLK_LEFT;
    if (name == "Right") return SDLK_RIGHT;
    if (name == "Escape") return SDLK_ESCAPE;
    if (name == "Space") return SDLK_SPACE;
    if (name == "Return") return SDLK_RETURN;
    return SDL_GetKeyFromName(name.c_str());
}

// The few GL calls a plain picture needs, fetched from the context (no GL headers or library).
using GlViewport = void (*)(int, int, int, int);
using GlScissor = void (*)(int, int, int, int);
using GlEnable = void (*)(unsigned);
using GlClearColor = void (*)(float, float, float, float);
using GlClear = void (*)(unsigned);
using GlBindFramebuffer = void (*)(unsigned, unsigned);
using GlBlitFramebuffer = void (*)(int, int, int, int, int, int, int, int, unsigned, unsigned);
using GlReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
using GlPixelStorei = void (*)(unsigned, int);
constexpr unsigned kGlScissorTest = 0x0C11, kGlColorBufferBit = 0x4000, kGlLinear = 0x2601;
constexpr unsigned kGlReadFramebuffer = 0x8CA8, kGlDrawFramebuffer = 0x8CA9;
constexpr unsigned kGlRgba = 0x1908, kGlUnsignedByte = 0x1401, kGlPackAlignment = 0x0D05, kGlBack = 0x0405;
using GlReadBuffer = void (*)(unsigned);

// Owns the SDL window, its GL context and one count of the video subsystem, all handed over by
// Window::open. Positions and sizes are in drawable pixels with y going down from the top, except
// in setSize. The drawing and reading methods need the context to be current on the calling
// thread.
class SdlWindow : public Window {
public:
    // Looks the functions up through the current context, so the context must exist first. A
    // lookup may give null, which is why the methods test the pointers before calling.
    SdlWindow(SDL_Window* w, SDL_GLContext gl, bool vsync) : window_(w), gl_(gl), vsync_(vsync) {
        readPixels_ = reinterpret_cast<GlReadPixels>(SDL_GL_GetProcAddress("glReadPixels"));
        pixelStore_ = reinterpret_cast<GlPixelStorei>(SDL_GL_GetProcAddress("glPixelStorei"));
        readBuffer_ = reinterpret_cast<GlReadBuffer>(SDL_GL_GetProcAddress("glReadBuffer"));
        viewport_ = reinterpret_cast<GlViewport>(SDL_GL_GetProcAddress("glViewport"));
        scissor_ = reinterpret_cast<GlScissor>(SDL_GL_GetProcAddress("glScissor"));
        enable_ = reinterpret_cast<GlEnable>(SDL_GL_GetProcAddress("glEnable"));
        disable_ = reinterpret_cast<GlEnable>(SDL_GL_GetProcAddress("glDisable"));
        clearColor_ = reinterpret_cast<GlClearColor>(SDL_GL_GetProcAddress("glClearColor"));
        clear_ = reinterpret_cast<GlClear>(SDL_GL_GetProcAddress("glClear"));
        bindFramebuffer_ = reinterpret_cast<GlBindFramebuffer>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        blitFramebuffer_ = reinterpret_cast<GlBlitFramebuffer>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
    }
    // Takes things down in the reverse order of Window::open: the context goes before the window
    // it draws to.
    ~SdlWindow() override {
        SDL_GL_DeleteContext(gl_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Gives one event per call and is meant to be called until it returns false, which means the
    // queue is empty. Events of no interest are dropped inside the loop and do not end it.
    bool poll(WindowEvent& out) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // Cleared for each SDL event, so no key or position lingers from an earlier one.
            out = {};
            switch (e.type) {
                case SDL_QUIT: out.kind = WindowEvent::Kind::Quit; return true;
                case SDL_WINDOWEVENT:
                    // SDL may send SDL_QUIT as well when its last window closes, so one click can
                    // give two Quit events.
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        out.kind = WindowEvent::Kind::Quit;
                        return true;
                    }
                    // SIZE_CHANGED also comes after setSize, where RESIZED would report only
                    // outside changes. The size is asked of the drawable because the event's own
                    // numbers are in points.
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        out.kind = WindowEvent::Kind::Resized;
                        out.x = width(), out.y = height();
                        return true;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // This break leaves the switch, not the loop: other buttons are skipped and
                    // the next event is read.
                    if (e.button.button != SDL_BUTTON_LEFT) break;
                    out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown : WindowEvent::Kind::PointerUp;
                    toPixels(e.button.x, e.button.y, out);
                    return true;
                case SDL_MOUSEMOTION:
                    out.kind = WindowEvent::Kind::PointerMove;
                    toPixels(e.motion.x, e.motion.y, out);
                    return true;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    out.kind = e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
                    out.key = keyName(e.key.keysym.sym);
                    // A held key keeps sending KeyDown; this flag tells those from the first
                    // press.
                    out.repeat = e.key.repeat != 0;
                    return true;
                default: break;
            }
        }
        return false;
    }

    // The mouse counts in the window's points; the drawable (and WindowEvent) in pixels, more of
    // them on a high-density display.
    void toPixels(int x, int y, WindowEvent& out) const {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(window_, &pw, &ph);
        SDL_GetWindowSize(window_, &ww, &wh);
        // In a window 800 points wide with a 1600 pixel drawable, x = 100 becomes 100 * 1600 / 800
        // = 200. The product is taken in 64 bits so it cannot overflow, and a zero window size
        // passes x through unchanged.
        out.x = ww > 0 ? int(int64_t(x) * pw / ww) : x;
        out.y = wh > 0 ? int(int64_t(y) * ph / wh) : y;
    }

    // The reverse of toPixels, rounding towards zero. At two pixels to the point, pixel 201
    // becomes point 100 and returns from poll as pixel 200.
    void toPoints(int x, int y, Sint32& px, Sint32& py) const {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(window_, &pw, &ph);
        SDL_GetWindowSize(window_, &ww, &wh);
        px = pw > 0 ? Sint32(int64_t(x) * ww / pw) : x;
        py = ph > 0 ? Sint32(int64_t(y) * wh / ph) : y;
    }

    // Puts a made-up event into SDL's own queue, so that it comes back through poll by the same
    // path as real input, behind whatever is already waiting. Positions are turned into points
    // first because poll turns them back into pixels.
    void inject(const WindowEvent& in) override {
        SDL_Event e{};
        const Uint32 id = SDL_GetWindowID(window_);
        switch (in.kind) {
            case WindowEvent::Kind::Quit: e.type = SDL_QUIT; break;
            case WindowEvent::Kind::Resized:
                e.type = SDL_WINDOWEVENT;
                e.window.windowID = id;
                e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
                // poll does not read these two: it reports the drawable's real size, and injecting
                // Resized does not change the window.
                e.window.data1 = in.x, e.window.data2 = in.y;
                break;
            case WindowEvent::Kind::PointerDown:
            case WindowEvent::Kind::PointerUp:
                e.type = in.kind == WindowEvent::Kind::PointerDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                e.button.windowID = id;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.state = in.kind == WindowEvent::Kind::PointerDown ? SDL_PRESSED : SDL_RELEASED;
                e.button.clicks = 1;
                toPoints(in.x, in.y, e.button.x, e.button.y);
                break;
            case WindowEvent::Kind::PointerMove:
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = id;
                toPoints(in.x, in.y, e.motion.x, e.motion.y);
                break;
            case WindowEvent::Kind::KeyDown:
            case WindowEvent::Kind::KeyUp:
                e.type = in.kind == WindowEvent::Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.windowID = id;
                e.key.state = in.kind == WindowEvent::Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                e.key.repeat = in.repeat;
                e.key.keysym.sym = keyCode(in.key);
                // Looked up in the current keyboard layout, so the same name can give another
                // scancode on another machine.
                e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
                break;
        }
        // SDL copies the event, so the local may go out of scope.
        SDL_PushEvent(&e);
    }

    int width() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return w;
    }
    int height() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }
    // Paints a plain rectangle by clearing with the scissor set to it, which needs no shader or
    // vertex data. Does nothing if any of the needed functions was not found.
    void fill(int x, int y, int w, int h, float r, float g, float b) override {
        if (!viewport_ || !scissor_ || !enable_ || !disable_ || !clearColor_ || !clear_) return;
        const int H = height();
        if (bindFramebuffer_) bindFramebuffer_(kGlDrawFramebuffer, 0);  // the window's own, not a renderer's
        // Clearing ignores the viewport; it is left covering the whole window for whatever draws
        // next.
        viewport_(0, 0, width(), H);
        enable_(kGlScissorTest);
        // With H = 600, y = 10 and h = 50, the rectangle's bottom edge is at 600 - 60 = 540.
        scissor_(x, H - (y + h), w, h);  // GL counts rows from the bottom
        clearColor_(r, g, b, 1);
        clear_(kGlColorBufferBit);
        // Left on, it would also clip later clears and blits to this rectangle.
        disable_(kGlScissorTest);
    }
    // Copies the colour of a framebuffer of width by height into the window rectangle x, y, w, h,
    // stretching it with linear filtering when the sizes differ.
    void blit(unsigned framebuffer, int width, int height, int x, int y, int w, int h) override {
        if (!bindFramebuffer_ || !blitFramebuffer_ || width <= 0 || height <= 0) return;
        const int H = this->height();
        bindFramebuffer_(kGlReadFramebuffer, framebuffer);
        bindFramebuffer_(kGlDrawFramebuffer, 0);
        // Both sides count rows from the bottom, so the picture is not flipped. With H = 720, y =
        // 20 and h = 100 it lands on rows 600 to 700.
        blitFramebuffer_(0, 0, width, height, x, H - (y + h), x + w, H - y, kGlColorBufferBit, kGlLinear);
        bindFramebuffer_(kGlReadFramebuffer, 0);
    }
    void readPixels(std::vector<unsigned char>& rgba) const override {
        const int w = width(), h = height();
        // Sized and zeroed before the checks, so when reading is not possible the caller still
        // gets a buffer of the right size.
        rgba.assign(size_t(w) * size_t(h) * 4, 0);
        if (!readPixels_ || !bindFramebuffer_ || w <= 0 || h <= 0) return;
        // Bound before the read buffer is chosen, because that choice belongs to the bound
        // framebuffer. The picture comes from the back buffer, so it must be read before present:
        // after a swap the back buffer's content is undefined.
        bindFramebuffer_(kGlReadFramebuffer, 0);
        if (readBuffer_) readBuffer_(kGlBack);
        // Asks for rows without padding, the layout the row arithmetic below counts on.
        if (pixelStore_) pixelStore_(kGlPackAlignment, 1);
        readPixels_(0, 0, w, h, kGlRgba, kGlUnsignedByte, rgba.data());
        // GL's rows go up from the bottom.
        const size_t row = size_t(w) * 4;
        std::vector<unsigned char> tmp(row);
        // Swaps rows from the outside in; with h = 5 it swaps 0 with 4 and 1 with 3, and the
        // middle row stays.
        for (int y = 0; y < h / 2; ++y) {
            unsigned char* a = &rgba[size_t(y) * row];
            unsigned char* b = &rgba[size_t(h - 1 - y) * row];
            std::copy(a, a + row, tmp.begin());
            std::copy(b, b + row, a);
            std::copy(tmp.begin(), tmp.end(), b);
        }
    }
    // SDL takes this size in points, so on a high-density display width() and height() then report
    // more than was asked for.
    void setSize(int w, int h) override { SDL_SetWindowSize(window_, w, h); }
    void present() override { SDL_GL_SwapWindow(window_); }
    bool vsync() const override { return vsync_; }
    void* glFunction(const char* name) const override { return SDL_GL_GetProcAddress(name); }
    std::string driver() const override {
        const char* d = SDL_GetCurrentVideoDriver();
        return d ? d : "unknown";
    }

private:
    SDL_Window* window_;
    SDL_GLContext gl_;
    // Whether the driver accepted a swap interval, not whether one was asked for.
    bool vsync_ = false;
    GlReadPixels readPixels_ = nullptr;
    GlPixelStorei pixelStore_ = nullptr;
    GlReadBuffer readBuffer_ = nullptr;
    GlViewport viewport_ = nullptr;
    GlScissor scissor_ = nullptr;
    GlEnable enable_ = nullptr, disable_ = nullptr;
    GlClearColor clearColor_ = nullptr;
    GlClear clear_ = nullptr;
    GlBindFramebuffer bindFramebuffer_ = nullptr;
    GlBlitFramebuffer blitFramebuffer_ = nullptr;
};

}  // namespace

// Each failure takes the SDL error text first, then undoes the steps already done, so a null
// result leaves nothing open. On success the window object takes over the cleanup.
std::unique_ptr<Window> Window::open(const Options& o, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // These apply to windows and contexts created afterwards, so they must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Covers the desktop at its present resolution instead of switching the display's mode.
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
    if (!w) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext gl = SDL_GL_CreateContext(w);
    if (!gl) {
        error = SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Swaps on the display's refresh when the driver offers it: adaptive first (a late frame tears
    // rather than waiting a whole refresh), then plain. The program still keeps the game's steps on
    // real time itself, so a display faster than the game does not speed it up.
    bool vsync = false;
    // The second call is made only when the first is refused; if both are, vsync stays false.
    if (o.vsync) vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    // Set explicitly, because a driver's default may be to wait for the refresh.
    if (!vsync) SDL_GL_SetSwapInterval(0);
    // SDL_GL_CreateContext left the context current, which the constructor's lookups rely on.
    return std::make_unique<SdlWindow>(w, gl, vsync);
}

// Seconds on a clock that never goes back. Its zero point is arbitrary, so only differences mean
// anything.
double Window::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Takes a moment on now()'s clock, not a duration; one already past returns at once. The system
// may wake the thread somewhat late.
void Window::sleepUntil(double seconds) {
    const double wait = seconds - now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

}  // namespace gloam
