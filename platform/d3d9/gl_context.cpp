// The device's OpenGL context over SDL: a 3.3 core context on the window's SDL window.
//
// Several devices may exist at once, each with its own context; a device makes its own
// current before it touches GL, and this file remembers which one is current so that
// switching costs nothing in the usual case of a single device.
#include "gl_context.h"

#include "soak.h"

#include <win32_sdl.h>

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace d3d9 {

struct GlContext::Impl {
    HWND handle = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    unsigned long long destroyed_windows = 0;  // the count when the window was last seen
    GlContext::EraseHandler erase = nullptr;
    void* erase_owner = nullptr;
};

namespace {
const GlContext::Impl* g_current = nullptr;
std::vector<GlContext::Impl*> g_contexts;  // every live context, for the erase painter

void erase_window(HWND window, float red, float green, float blue) {
    for (GlContext::Impl* context : g_contexts)
        if (context->handle == window && context->erase) context->erase(context->erase_owner, red, green, blue);
}
}  // namespace

GlContext* GlContext::create(HWND window, int depth_bits, std::string* error) {
    if (!win32::ensure_video()) {
        *error = "no video driver could start";
        return nullptr;
    }
    SDL_Window* sdl_window = win32::sdl_window(window);
    if (!sdl_window) {
        *error = "the window has no surface to draw on";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG |
                                                  (soak_debug_context() ? SDL_GL_CONTEXT_DEBUG_FLAG : 0));
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
    if (!context) {
        *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    if (SDL_GL_MakeCurrent(sdl_window, context) != 0 || epoxy_gl_version() < 33) {
        *error = "the OpenGL driver is older than 3.3";
        SDL_GL_DeleteContext(context);
        g_current = nullptr;
        return nullptr;
    }
    soak_watch_gl_errors();
    GlContext* result = new GlContext();
    result->impl_ = new Impl{window, sdl_window, context, win32::destroyed_windows()};
    g_current = result->impl_;
    g_contexts.push_back(result->impl_);
    win32::set_erase_painter(erase_window);
    return result;
}

GlContext::~GlContext() {
    g_contexts.erase(std::remove(g_contexts.begin(), g_contexts.end(), impl_), g_contexts.end());
    if (g_current == impl_) SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(impl_->context);
    if (g_current == impl_) g_current = nullptr;
    delete impl_;
}

bool GlContext::make_current() {
    if (impl_->window && impl_->destroyed_windows != win32::destroyed_windows()) {
        impl_->destroyed_windows = win32::destroyed_windows();
        if (win32::sdl_window(impl_->handle) != impl_->window) {
            // The window was destroyed before the device: carry on without a surface where
            // the driver allows it (EGL), else give up the GL.
            impl_->window = nullptr;
            g_current = nullptr;
        }
    }
    if (g_current == impl_) return true;
    if (SDL_GL_MakeCurrent(impl_->window, impl_->context) != 0) return false;
    g_current = impl_;
    return true;
}

void GlContext::swap_buffers() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

void GlContext::set_erase_handler(EraseHandler handler, void* owner) {
    impl_->erase = handler;
    impl_->erase_owner = owner;
}

bool GlContext::set_swap_interval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

namespace {

// The size of what a window shows, the window being the one the context draws on now.
void surface_size(SDL_Window* window, int* width, int* height) {
    SDL_GL_GetDrawableSize(window, width, height);
    // SDL's offscreen windows draw into an EGL pbuffer made at the window's first size, which
    // a resize does not remake, though SDL reports the new size: the pbuffer's is the truth.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0) {
        EGLDisplay display = eglGetCurrentDisplay();
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        EGLint w = 0, h = 0;
        if (display != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE && eglQuerySurface(display, surface, EGL_WIDTH, &w) &&
            eglQuerySurface(display, surface, EGL_HEIGHT, &h)) {
            *width = w;
            *height = h;
        }
    }
}

}  // namespace

void GlContext::drawable_size(int* width, int* height) const {
    *width = *height = 0;
    if (impl_->window) surface_size(impl_->window, width, height);
}

bool GlContext::draw_in_window(HWND window, const std::function<void(int, int)>& draw) {
    SDL_Window* target = window == impl_->handle ? impl_->window : win32::sdl_window(window);
    if (!target || !make_current()) return false;
    if (target != impl_->window && SDL_GL_MakeCurrent(target, impl_->context) != 0) {
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
        return false;
    }
    int width = 0, height = 0;
    surface_size(target, &width, &height);
    draw(width, height);
    SDL_GL_SwapWindow(target);
    if (target != impl_->window) SDL_GL_MakeCurrent(impl_->window, impl_->context);
    return true;
}

bool GlContext::read_front_buffer(HWND window, int* width, int* height, std::vector<uint32_t>* pixels) {
    bool done = false;
    SDL_Window* target = window == impl_->handle ? impl_->window : win32::sdl_window(window);
    if (!target || !make_current()) return false;
    if (target != impl_->window && SDL_GL_MakeCurrent(target, impl_->context) != 0) {
        SDL_GL_MakeCurrent(impl_->window, impl_->context);
        return false;
    }
    surface_size(target, width, height);
    if (*width > 0 && *height > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        while (glGetError() != GL_NO_ERROR) {}
        GLint previous = GL_BACK;
        glGetIntegerv(GL_READ_BUFFER, &previous);
        // A surface that refuses its front buffer (an offscreen driver's) holds what it
        // showed last in the buffer it reads by default.
        glReadBuffer(GL_FRONT);
        if (glGetError() != GL_NO_ERROR) glReadBuffer(static_cast<GLenum>(previous));
        pixels->resize(static_cast<size_t>(*width) * *height);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, *width, *height, GL_BGRA, GL_UNSIGNED_BYTE, pixels->data());
        done = glGetError() == GL_NO_ERROR;
        glReadBuffer(static_cast<GLenum>(previous));
    }
    if (target != impl_->window) SDL_GL_MakeCurrent(impl_->window, impl_->context);
    return done;
}

int GlContext::depth_bits() const {
    int bits = 0;
    if (SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &bits) != 0) return 0;
    return bits;
}

bool desktop_mode(int* width, int* height, int* refresh_rate) {
    if (!win32::ensure_video()) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        // The offscreen driver has no desktop; a common one is assumed.
        *width = 1024;
        *height = 768;
        *refresh_rate = 60;
        return true;
    }
    *width = mode.w;
    *height = mode.h;
    *refresh_rate = mode.refresh_rate;
    return true;
}

}  // namespace d3d9
