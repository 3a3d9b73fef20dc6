// The device's life: creation and its checks, the back buffer, scenes, Clear and Present,
// and the device-wide queries.
#include "device.h"

#include "blocks.h"
#include "direct3d.h"
#include "format.h"
#include "gl_context.h"
#include "soak.h"
#include "state_block.h"
#include "surface.h"
#include "swap_chain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace d3d9 {

void write_png(const char* path, int width, int height, const void* rgba);

namespace {

// The presentation parameters Direct3D 9 accepts, checked in its own order.
HRESULT check_present_parameters(const D3DPRESENT_PARAMETERS& p) {
    if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX) return D3DERR_INVALIDCALL;
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // Multisampling needs the discard swap effect and an unlockable back buffer, and
        // this runtime offers no multisampled buffers at all.
        return D3DERR_INVALIDCALL;
    }
    const DWORD known_flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL |
                              D3DPRESENTFLAG_DEVICECLIP | D3DPRESENTFLAG_VIDEO;
    if (p.Flags & ~known_flags) return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat != D3DFMT_UNKNOWN && p.BackBufferFormat != D3DFMT_X8R8G8B8 &&
            p.BackBufferFormat != D3DFMT_A8R8G8B8)
            return D3DERR_INVALIDCALL;
    } else {
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
        if (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8)
            return D3DERR_INVALIDCALL;
        // The default rate, or one of the rates the modes list (the size itself is free: the
        // back buffer is scaled to the screen).
        if (p.FullScreen_RefreshRateInHz != D3DPRESENT_RATE_DEFAULT) {
            bool listed = false;
            for (const D3DDISPLAYMODE& mode : Direct3D9::display_modes())
                listed |= mode.RefreshRate == p.FullScreen_RefreshRateInHz;
            if (!listed) return D3DERR_INVALIDCALL;
        }
    }
    switch (p.PresentationInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE:
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        break;
    case D3DPRESENT_INTERVAL_TWO:
    case D3DPRESENT_INTERVAL_THREE:
    case D3DPRESENT_INTERVAL_FOUR:
        // Not among the device's PresentationIntervals caps.
        return D3DERR_INVALIDCALL;
    default:
        return D3DERR_INVALIDCALL;
    }
    if (p.EnableAutoDepthStencil && !is_depth_format(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    if ((p.Flags & D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL) && !p.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The presentation parameters as a device takes them, at CreateDevice and Reset alike:
// checked, then what was left at 0 or unknown filled in as Direct3D 9 does.
HRESULT settle_present_parameters(HWND window, const D3DPRESENT_PARAMETERS& in, D3DPRESENT_PARAMETERS* out) {
    HRESULT hr = check_present_parameters(in);
    if (FAILED(hr)) return hr;
    D3DPRESENT_PARAMETERS p = in;
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
        // A windowed device takes the client area's size for what is left at 0.
        RECT client = {};
        GetClientRect(window, &client);
        if (p.BackBufferWidth == 0) p.BackBufferWidth = client.right > 0 ? static_cast<UINT>(client.right) : 1;
        if (p.BackBufferHeight == 0) p.BackBufferHeight = client.bottom > 0 ? static_cast<UINT>(client.bottom) : 1;
    }
    if (p.BackBufferWidth > kMaxTextureSize || p.BackBufferHeight > kMaxTextureSize) return D3DERR_NOTAVAILABLE;
    *out = p;
    return D3D_OK;
}

}  // namespace

bool Device::dialogs_allowed(const D3DPRESENT_PARAMETERS& p, DWORD behavior_flags) {
    const bool gdi_format = p.BackBufferFormat == D3DFMT_X8R8G8B8 || p.BackBufferFormat == D3DFMT_R5G6B5 ||
                            p.BackBufferFormat == D3DFMT_X1R5G5B5;
    return gdi_format && p.MultiSampleType == D3DMULTISAMPLE_NONE && p.SwapEffect == D3DSWAPEFFECT_DISCARD &&
           (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) && !(behavior_flags & D3DCREATE_ADAPTERGROUP_DEVICE);
}

namespace {

unsigned env_unsigned(const char* name) {
    const char* text = std::getenv(name);
    if (!text || !*text) return 0;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 10);
    return *end == '\0' ? static_cast<unsigned>(value) : 0;
}

}  // namespace

Device::Device(Direct3D9* d3d) : Object(d3d, "IDirect3DDevice9::AddRef", "IDirect3DDevice9::Release"), d3d_(d3d) {
    for (int i = 0; i < 256; ++i)
        gamma_ramp_.red[i] = gamma_ramp_.green[i] = gamma_ramp_.blue[i] = static_cast<WORD>(i * 257);
}

HRESULT Device::create(Direct3D9* d3d, D3DDEVTYPE type, HWND focus_window, DWORD behavior_flags,
                       D3DPRESENT_PARAMETERS* parameters, Device** result) {
    const DWORD vertex_processing = behavior_flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                      D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vertex_processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        vertex_processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vertex_processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    const DWORD known_flags = 0x00000ff6;  // D3DCREATE_FPU_PRESERVE … D3DCREATE_NOWINDOWCHANGES
    if (behavior_flags & ~known_flags) return D3DERR_INVALIDCALL;
    if ((behavior_flags & D3DCREATE_PUREDEVICE) && vertex_processing != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focus_window;
    QuietJournal quiet;
    if (!window || !IsWindow(window) || (focus_window && !IsWindow(focus_window))) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS p;
    HRESULT hr = settle_present_parameters(window, *parameters, &p);
    if (FAILED(hr)) return hr;

    Device* device = new Device(d3d);
    device->creation_ = {D3DADAPTER_DEFAULT, type, focus_window, behavior_flags};
    device->present_ = p;
    device->window_ = window;
    std::string error;
    hr = device->build(&error);
    if (FAILED(hr)) {
        report("could not create the device: %s", error.c_str());
        device->drop();
        return hr;
    }
    *parameters = p;
    *result = device;
    return D3D_OK;
}

HRESULT Device::build(std::string* error) {
    set_default_state();
    // The window's framebuffer gets a depth buffer only where it can hold the back buffer.
    const int depth_bits = window_can_hold_back_buffer() && present_.EnableAutoDepthStencil ? 16 : 0;
    gl_ = GlContext::create(window_, depth_bits, error);
    if (!gl_) return D3DERR_NOTAVAILABLE;
    gl_->set_erase_handler(erase_window, this);
    if (const char* path = std::getenv("ORV_SCREENSHOT"); path && *path) screenshot_path_ = path;
    HRESULT hr = make_back_buffer(error);
    if (FAILED(hr)) return hr;
    glGenFramebuffers(1, &target_fbo_);
    glGenFramebuffers(2, copy_fbos_);
    exit_after_presents_ = env_unsigned("ORV_EXIT_AFTER_FRAMES");
    if (const char* latency = std::getenv("ORV_MAX_FRAME_LATENCY"); latency && *latency)
        max_frame_latency_ = std::min(env_unsigned("ORV_MAX_FRAME_LATENCY"), kMaxFrameLatency);
    bind_render_target();
    return build_draw_path(error);
}

void Device::set_default_state() {
    default_render_states(render_states_, present_.EnableAutoDepthStencil);
    for (auto& sampler : sampler_states_) default_sampler_states(sampler);
    for (DWORD stage = 0; stage < kTextureStageCount; ++stage)
        default_texture_stage_states(stage, texture_stage_states_[stage]);
    const UINT width = present_.BackBufferWidth, height = present_.BackBufferHeight;
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};
    scissor_ = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    for (D3DMATRIX& m : transforms_) {
        m = {};
        m._11 = m._22 = m._33 = m._44 = 1.0f;
    }
    material_ = {};
    all_lights_.clear();
    for (D3DLIGHT9& light : lights_) light = {};
    for (BOOL& enabled : light_enabled_) enabled = FALSE;
    std::memset(clip_planes_, 0, sizeof clip_planes_);
    clip_status_ = {};
    fvf_ = 0;
    npatch_segments_ = 0.0f;
    software_vertex_processing_ = FALSE;
    texture_palette_ = 0;
    for (Stream& stream : streams_) {
        stream.offset = stream.stride = 0;
        stream.frequency = 1;
    }
    std::memset(vertex_float_, 0, sizeof vertex_float_);
    std::memset(pixel_float_, 0, sizeof pixel_float_);
    vertex_int_ = {};
    pixel_int_ = {};
    dirty_vertex_float_.add(0, kVertexConstantsF);
    dirty_pixel_float_.add(0, kPixelConstantsF);
    dirty_vertex_int_ = dirty_pixel_int_ = true;
    dirty_ = kDirtyAll;
    dirty_samplers_ = dirty_textures_ = ~0u;
}

bool Device::window_can_hold_back_buffer() const {
    // Only a discarding swap chain without multisampling, with a 16-bit depth buffer or none,
    // can live in the window's framebuffer: its contents are undefined after a swap, and
    // it has no stencil. Nor has it alpha, so a back buffer with alpha is drawn offscreen.
    return present_.SwapEffect == D3DSWAPEFFECT_DISCARD && present_.BackBufferFormat != D3DFMT_A8R8G8B8 &&
           present_.MultiSampleType == D3DMULTISAMPLE_NONE &&
           (!present_.EnableAutoDepthStencil || present_.AutoDepthStencilFormat == D3DFMT_D16);
}

HRESULT Device::make_back_buffer(std::string* error) {
    const UINT width = present_.BackBufferWidth, height = present_.BackBufferHeight;
    window_is_back_buffer_ = false;
    if (window_can_hold_back_buffer()) {
        int window_width = 0, window_height = 0;
        gl_->drawable_size(&window_width, &window_height);
        // Drawing into it upside down needs the clip-space origin to be turnable.
        window_is_back_buffer_ = window_width == static_cast<int>(width) && window_height == static_cast<int>(height) &&
                                 gl_->depth_bits() >= (present_.EnableAutoDepthStencil ? 16 : 0) &&
                                 (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"));
    }
    // Immediate presentation is a swap interval of 0; some drivers refuse to set it
    // (GLX on Xvfb), and their swaps are unthrottled already.
    gl_->set_swap_interval(present_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

    glGenFramebuffers(1, &back_buffer_fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, back_buffer_fbo_);
    glGenRenderbuffers(1, &back_buffer_color_);
    glBindRenderbuffer(GL_RENDERBUFFER, back_buffer_color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back_buffer_color_);
    depth_stencil_has_stencil_ = false;
    if (present_.EnableAutoDepthStencil) {
        const FormatInfo* depth = format_info(present_.AutoDepthStencilFormat);
        depth_stencil_has_stencil_ = depth->stencil;
        glGenRenderbuffers(1, &depth_stencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_stencil_);
        glRenderbufferStorage(GL_RENDERBUFFER, depth->internal_format, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depth_stencil_);
    }
    // The surfaces come first, so that a device whose back buffer could not be made still
    // has them to answer for after a failed Reset.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    D3DSURFACE_DESC desc = {present_.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                            D3DMULTISAMPLE_NONE, 0, width, height};
    back_buffer_ = Surface::make_device_surface(this, Surface::Kind::BackBuffer, desc, back_buffer_color_);
    if (present_.EnableAutoDepthStencil) {
        desc.Format = present_.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        depth_stencil_surface_ =
            Surface::make_device_surface(this, Surface::Kind::DepthStencil, desc, depth_stencil_);
    }
    // The other back buffers are surfaces of their own that draws may go to; Present shows
    // the first.
    desc.Format = present_.BackBufferFormat;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    for (UINT i = 1; i < present_.BackBufferCount; ++i) {
        Surface* surface = Surface::make_render_target(this, desc, back_buffer_lockable());
        surface->bind();
        surface->drop();
        more_back_buffers_.push_back(surface);
    }
    render_target_ = back_buffer_;
    depth_target_ = depth_stencil_surface_;
    if (!complete) {
        *error = "the back buffer cannot be made";
        return D3DERR_NOTAVAILABLE;
    }

    if (!screenshot_path_.empty()) {
        glGenFramebuffers(1, &screenshot_fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, screenshot_fbo_);
        glGenRenderbuffers(1, &screenshot_color_);
        glBindRenderbuffer(GL_RENDERBUFFER, screenshot_color_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, screenshot_color_);
        glBindFramebuffer(GL_FRAMEBUFFER, back_buffer_fbo_);
    }
    return D3D_OK;
}

void Device::release_back_buffer() {
    delete back_buffer_;
    delete depth_stencil_surface_;
    back_buffer_ = depth_stencil_surface_ = nullptr;
    for (Surface* surface : more_back_buffers_) surface->unbind();
    more_back_buffers_.clear();
    glDeleteFramebuffers(1, &screenshot_fbo_);
    glDeleteRenderbuffers(1, &screenshot_color_);
    glDeleteFramebuffers(1, &back_buffer_fbo_);
    glDeleteRenderbuffers(1, &back_buffer_color_);
    glDeleteRenderbuffers(1, &depth_stencil_);
    screenshot_fbo_ = screenshot_color_ = back_buffer_fbo_ = back_buffer_color_ = depth_stencil_ = 0;
}

Device::~Device() {
    // A block still recording goes with the device; it holds no reference on it.
    if (recording_) recording_->drop();
    delete swap_chain_;
    if (gl_ && gl_->make_current()) {
        release_draw_path();
        for (GLsync& fence : frame_fences_)
            if (fence) glDeleteSync(fence);
        if (!screenshot_path_.empty()) write_screenshot();
        release_targets();
        glDeleteFramebuffers(1, &target_fbo_);
        glDeleteFramebuffers(2, copy_fbos_);
        release_back_buffer();
        delete gl_;
    } else {
        // Without the GL the objects still bound go all the same; their GL names go with
        // the context.
        release_bindings();
        release_targets();
        delete back_buffer_;
        delete depth_stencil_surface_;
        for (Surface* surface : more_back_buffers_) surface->unbind();
        delete gl_;
    }
}

bool Device::make_current() { return gl_->make_current(); }

void Device::write_screenshot() {
    if (!screenshot_taken_) return;
    const int width = static_cast<int>(present_.BackBufferWidth), height = static_cast<int>(present_.BackBufferHeight);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screenshot_fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, back_buffer_framebuffer());
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xff;
    write_png(screenshot_path_.c_str(), width, height, pixels.data());
}

void Device::read_back_buffer(const RECT& rect, void* bits, INT pitch) {
    if (!make_current()) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, back_buffer_framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch / 4);
    const GLsizei rows = rect.bottom - rect.top;
    glReadPixels(rect.left, gl_rect_y(rect.top, rect.bottom), rect.right - rect.left, rows, GL_BGRA, GL_UNSIGNED_BYTE,
                 bits);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // The device's framebuffer has the top row first, as Direct3D has; the window's has it
    // last, so its rows are turned round.
    if (window_is_back_buffer_) {
        auto* base = static_cast<unsigned char*>(bits);
        const size_t row_bytes = static_cast<size_t>(rect.right - rect.left) * 4;
        std::vector<unsigned char> row(row_bytes);
        for (GLsizei top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
            unsigned char* a = base + static_cast<ptrdiff_t>(top) * pitch;
            unsigned char* b = base + static_cast<ptrdiff_t>(bottom) * pitch;
            std::memcpy(row.data(), a, row_bytes);
            std::memcpy(a, b, row_bytes);
            std::memcpy(b, row.data(), row_bytes);
        }
    }
}

void Device::write_back_buffer(const void* bits, INT pitch) {
    if (!make_current()) return;
    const GLsizei width = static_cast<GLsizei>(present_.BackBufferWidth);
    const GLsizei height = static_cast<GLsizei>(present_.BackBufferHeight);
    // An X8R8G8B8 back buffer keeps alpha at 1 whatever the program left in the X byte.
    std::vector<uint32_t> opaque;
    if (present_.BackBufferFormat != D3DFMT_A8R8G8B8) {
        opaque.resize(static_cast<size_t>(width) * height);
        for (GLsizei y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(bits) + y * pitch);
            for (GLsizei x = 0; x < width; ++x) opaque[static_cast<size_t>(y) * width + x] = row[x] | 0xff000000u;
        }
        bits = opaque.data();
        pitch = width * 4;
    }
    GLuint staging = 0;
    glGenTextures(1, &staging);
    bind_scratch_texture(staging);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, bits);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_fbos_[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, staging, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, back_buffer_framebuffer());
    set_scissor_test(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The window's rows run bottom up.
    glBlitFramebuffer(0, 0, width, height, 0, window_is_back_buffer_ ? height : 0, width,
                      window_is_back_buffer_ ? 0 : height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &staging);
    dirty_ |= kDirtyFramebuffer | kDirtyScissor | kDirtyColorMask;
    bind_render_target();
}

HRESULT Device::QueryInterface(REFIID riid, void** object) {
    journal::Call call("IDirect3DDevice9::QueryInterface");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT_OUT(call, "IDirect3DDevice9::QueryInterface", object);
    return call.ret(query_interface(static_cast<IDirect3DDevice9*>(this), riid, object,
                                    {&IID_IUnknown, &IID_IDirect3DDevice9}));
}

// ---- Device-wide queries ---------------------------------------------------------------

HRESULT Device::TestCooperativeLevel() {
    journal::Call call("IDirect3DDevice9::TestCooperativeLevel");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::TestCooperativeLevel");
    return call.ret(needs_reset_ ? D3DERR_DEVICENOTRESET : D3D_OK);
}

UINT Device::GetAvailableTextureMem() {
    journal::Call call("IDirect3DDevice9::GetAvailableTextureMem");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    // An adapter of 512 MB, less what the program's resources of the default pool take,
    // rounded to the nearest megabyte as Direct3D rounds it.
    constexpr uint64_t kVideoMemory = 512ull << 20;
    const uint64_t used = owned_video_bytes();
    const uint64_t left = used < kVideoMemory ? kVideoMemory - used : 0;
    return static_cast<UINT>(call.ret_value(static_cast<UINT>((left + (1u << 19)) >> 20 << 20)));
}

HRESULT Device::EvictManagedResources() {
    journal::Call call("IDirect3DDevice9::EvictManagedResources");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::EvictManagedResources");
    return call.ret(D3D_OK);
}

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9) {
    journal::Call call("IDirect3DDevice9::GetDirect3D");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetDirect3D");
    if (!ppD3D9) return call.ret(D3DERR_INVALIDCALL);
    d3d_->retain();
    *ppD3D9 = d3d_;
    return call.ret(D3D_OK);
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps) {
    journal::Call call("IDirect3DDevice9::GetDeviceCaps");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetDeviceCaps");
    if (!pCaps) return call.ret(D3DERR_INVALIDCALL);
    fill_caps(pCaps);
    return call.ret(D3D_OK);
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) {
    journal::Call call("IDirect3DDevice9::GetDisplayMode");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain);
    D3D9_INJECT(call, "IDirect3DDevice9::GetDisplayMode");
    if (iSwapChain >= swap_chain_count() || !pMode) return call.ret(D3DERR_INVALIDCALL);
    if (!Direct3D9::desktop_mode(pMode)) return call.ret(D3DERR_NOTAVAILABLE);
    return call.ret(D3D_OK);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) {
    journal::Call call("IDirect3DDevice9::GetCreationParameters");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetCreationParameters");
    if (!pParameters) return call.ret(D3DERR_INVALIDCALL);
    *pParameters = creation_;
    return call.ret(D3D_OK);
}

HRESULT Device::SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) {
    journal::Call call("IDirect3DDevice9::SetCursorProperties");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(XHotSpot).arg(YHotSpot).obj(pCursorBitmap);
    D3D9_INJECT(call, "IDirect3DDevice9::SetCursorProperties");
    if (!pCursorBitmap) return call.ret(D3DERR_INVALIDCALL);
    // An A8R8G8B8 image whose sides are powers of two smaller than the display's, with the
    // hot spot on it. The device draws no cursor of its own: the system's stays.
    const D3DSURFACE_DESC& desc = static_cast<Surface*>(pCursorBitmap)->desc();
    auto power_of_two = [](UINT n) { return n != 0 && (n & (n - 1)) == 0; };
    D3DDISPLAYMODE mode = {};
    if (!Direct3D9::desktop_mode(&mode)) mode.Width = mode.Height = kMaxTextureSize;
    if (desc.Format != D3DFMT_A8R8G8B8 || !power_of_two(desc.Width) || !power_of_two(desc.Height) ||
        desc.Width >= mode.Width || desc.Height >= mode.Height || XHotSpot >= desc.Width || YHotSpot >= desc.Height)
        return call.ret(D3DERR_INVALIDCALL);
    return call.ret(D3D_OK);
}

void Device::SetCursorPosition(int X, int Y, DWORD Flags) {
    journal::Call call("IDirect3DDevice9::SetCursorPosition");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(X).arg(Y).arg(Flags);
    call.done();
}

BOOL Device::ShowCursor(BOOL bShow) {
    journal::Call call("IDirect3DDevice9::ShowCursor");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(bShow);
    // The answer is whether the device's cursor was shown before; it starts hidden.
    const BOOL was_shown = cursor_shown_ ? TRUE : FALSE;
    cursor_shown_ = bShow != FALSE;
    return static_cast<BOOL>(call.ret_value(was_shown));
}

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                          IDirect3DSwapChain9** pSwapChain) {
    journal::Call call("IDirect3DDevice9::CreateAdditionalSwapChain");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    journal_present_parameters(call, pPresentationParameters);
    D3D9_INJECT_OUT(call, "IDirect3DDevice9::CreateAdditionalSwapChain", pSwapChain);
    if (!pSwapChain) return call.ret(D3DERR_INVALIDCALL);
    *pSwapChain = nullptr;
    if (!pPresentationParameters) return call.ret(D3DERR_INVALIDCALL);
    D3DPRESENT_PARAMETERS p;
    {
        QuietJournal quiet;
        const HWND window =
            pPresentationParameters->hDeviceWindow ? pPresentationParameters->hDeviceWindow : creation_.hFocusWindow;
        if (!window || !IsWindow(window)) return call.ret(D3DERR_INVALIDCALL);
        // A device has one full-screen swap chain at most, its implicit one; the others are
        // windows of a windowed device.
        if (!pPresentationParameters->Windowed || !present_.Windowed) return call.ret(D3DERR_INVALIDCALL);
        HRESULT hr = settle_present_parameters(window, *pPresentationParameters, &p);
        if (FAILED(hr)) return call.ret(hr);
        p.hDeviceWindow = window;
        // The depth buffer is the device's: an additional chain makes none of its own.
    }
    if (!format_info(p.BackBufferFormat)->render_target) return call.ret(D3DERR_INVALIDCALL);
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    SwapChain* chain = new SwapChain(this, swap_chain_count(), p);
    additional_chains_.push_back(chain);
    journal_new_object(static_cast<IDirect3DSwapChain9*>(chain));
    // The parameters as they were filled in, but the window as the program gave it.
    const HWND given = pPresentationParameters->hDeviceWindow;
    *pPresentationParameters = p;
    pPresentationParameters->hDeviceWindow = given;
    *pSwapChain = chain;
    return call.ret_made(D3D_OK, static_cast<IDirect3DSwapChain9*>(chain));
}

void Device::forget_swap_chain(SwapChain* chain) {
    additional_chains_.erase(std::remove(additional_chains_.begin(), additional_chains_.end(), chain),
                             additional_chains_.end());
    for (size_t i = 0; i < additional_chains_.size(); ++i) additional_chains_[i]->set_index(static_cast<UINT>(i + 1));
}

HRESULT Device::present_chain(SwapChain& chain, Surface* back_buffer, const RECT* source, const RECT* dest,
                              HWND override_window) {
    const D3DPRESENT_PARAMETERS& p = chain.presentation();
    if (needs_reset_) return D3DERR_DEVICELOST;
    if ((source || dest) && p.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (source && !rect_inside(source, p.BackBufferWidth, p.BackBufferHeight)) return D3DERR_INVALIDCALL;
    if (!make_current()) return D3DERR_DEVICELOST;
    const HWND window = override_window ? override_window : p.hDeviceWindow;
    set_scissor_test(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    dirty_ |= kDirtyScissor | kDirtyColorMask | kDirtyFramebuffer;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_fbos_[0]);
    back_buffer->attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    const RECT s =
        source ? *source : RECT{0, 0, static_cast<LONG>(p.BackBufferWidth), static_cast<LONG>(p.BackBufferHeight)};
    gl_->draw_in_window(window, [&](int width, int height) {
        const RECT d = dest ? *dest : RECT{0, 0, width, height};
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (d.left > 0 || d.top > 0 || d.right < width || d.bottom < height) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // The back buffer keeps Direct3D's top row first; the window's first row is its bottom.
        const bool same_size = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, height - d.top, d.right, height - d.bottom,
                          GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
    });
    bind_render_target();
    return D3D_OK;
}

HRESULT Device::GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) {
    journal::Call call("IDirect3DDevice9::GetSwapChain");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain);
    D3D9_INJECT(call, "IDirect3DDevice9::GetSwapChain");
    if (!pSwapChain) return call.ret(D3DERR_INVALIDCALL);
    *pSwapChain = nullptr;
    if (iSwapChain >= swap_chain_count()) return call.ret(D3DERR_INVALIDCALL);
    if (iSwapChain > 0) {
        SwapChain* chain = additional_chains_[iSwapChain - 1];
        chain->hold();
        *pSwapChain = chain;
        return call.ret(D3D_OK);
    }
    if (!swap_chain_) {
        swap_chain_ = new SwapChain(this);
        journal_new_object(static_cast<IDirect3DSwapChain9*>(swap_chain_));
    }
    swap_chain_->hold();
    *pSwapChain = swap_chain_;
    return call.ret(D3D_OK);
}

UINT Device::GetNumberOfSwapChains() {
    journal::Call call("IDirect3DDevice9::GetNumberOfSwapChains");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return static_cast<UINT>(call.ret_value(swap_chain_count()));
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    journal::Call call("IDirect3DDevice9::Reset");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    journal_present_parameters(call, pPresentationParameters);
    D3D9_INJECT(call, "IDirect3DDevice9::Reset");
    if (!pPresentationParameters) return call.ret(D3DERR_INVALIDCALL);
    HRESULT hr = reset(*pPresentationParameters);
    // A refused Reset leaves the device waiting for one that succeeds: until then
    // TestCooperativeLevel says so and Present shows nothing.
    needs_reset_ = FAILED(hr);
    return call.ret(hr);
}

HRESULT Device::reset(D3DPRESENT_PARAMETERS& parameters) {
    D3DPRESENT_PARAMETERS p;
    {
        QuietJournal quiet;
        // The context belongs to the device's window, so a Reset keeps to it.
        const HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : creation_.hFocusWindow;
        if (window != window_ || !IsWindow(window)) return D3DERR_INVALIDCALL;
        HRESULT hr = settle_present_parameters(window, parameters, &p);
        if (FAILED(hr)) return hr;
    }
    if (dialog_box_mode_ && !p.Windowed && !dialogs_allowed(p, creation_.BehaviorFlags)) return D3DERR_INVALIDCALL;
    // What lives in the default pool cannot outlive a Reset (the device's own surfaces among
    // it, which the Reset replaces), nor can state blocks: the program must let go of them all.
    if (holds_objects_lost_on_reset()) return D3DERR_INVALIDCALL;
    if (!make_current()) return D3DERR_DEVICELOST;

    unbind_all();
    release_targets();
    release_back_buffer();
    present_ = p;
    std::string error;
    if (HRESULT hr = make_back_buffer(&error); FAILED(hr)) {
        report("could not reset the device: %s", error.c_str());
        return hr;
    }
    if (parameters_.flags[2]) glClipControl(window_is_back_buffer_ ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    screenshot_taken_ = false;
    in_scene_ = false;
    set_default_state();
    bind_render_target();
    parameters = p;
    return D3D_OK;
}

HRESULT Device::GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) {
    journal::Call call("IDirect3DDevice9::GetRasterStatus");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain);
    D3D9_INJECT(call, "IDirect3DDevice9::GetRasterStatus");
    if (iSwapChain >= swap_chain_count() || !pRasterStatus) return call.ret(D3DERR_INVALIDCALL);
    // No scan line can be read from the GL: one is worked out from the time, for a display of
    // the desktop's height and rate with a vertical blank of a twentieth of its lines, so that a
    // program waiting for the blank sees it come round. The clock is the real one even when
    // ORV_CLOCK_MS stops the program's.
    D3DDISPLAYMODE mode = {};
    if (!Direct3D9::desktop_mode(&mode) || mode.Height == 0) mode.Height = 768;
    const UINT rate = mode.RefreshRate ? mode.RefreshRate : 60;
    const uint64_t lines = mode.Height + mode.Height / 20 + 1;
    const uint64_t now = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    const uint64_t period = 1000000000ull / rate;
    const uint64_t line = now % period * lines / period;
    pRasterStatus->InVBlank = line >= mode.Height ? TRUE : FALSE;
    pRasterStatus->ScanLine = pRasterStatus->InVBlank ? 0 : static_cast<UINT>(line);
    return call.ret(D3D_OK);
}

HRESULT Device::SetDialogBoxMode(BOOL bEnableDialogs) {
    journal::Call call("IDirect3DDevice9::SetDialogBoxMode");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(bEnableDialogs);
    D3D9_INJECT(call, "IDirect3DDevice9::SetDialogBoxMode");
    // Dialogs need a back buffer GDI can draw on, outside a scene. In a window they change
    // nothing, but a Reset to full screen is then held to the same rules.
    if (bEnableDialogs && (in_scene_ || !dialogs_allowed(present_, creation_.BehaviorFlags)))
        return call.ret(D3DERR_INVALIDCALL);
    dialog_box_mode_ = bEnableDialogs != FALSE;
    return call.ret(D3D_OK);
}

void Device::SetGammaRamp(UINT iSwapChain, DWORD Flags, const D3DGAMMARAMP* pRamp) {
    journal::Call call("IDirect3DDevice9::SetGammaRamp");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain).arg(Flags);
    call.done();
    // Kept for GetGammaRamp; the caps claim no full-screen gamma, so none reaches the screen.
    if (pRamp && iSwapChain < swap_chain_count()) gamma_ramp_ = *pRamp;
}

void Device::GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) {
    journal::Call call("IDirect3DDevice9::GetGammaRamp");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain);
    call.done();
    if (pRamp && iSwapChain < swap_chain_count()) *pRamp = gamma_ramp_;
}

// ---- Back buffer, scenes, clears, presentation ----------------------------------------

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                              IDirect3DSurface9** ppBackBuffer) {
    journal::Call call("IDirect3DDevice9::GetBackBuffer");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain).arg(iBackBuffer).arg(static_cast<unsigned>(Type));
    D3D9_INJECT(call, "IDirect3DDevice9::GetBackBuffer");
    if (!ppBackBuffer) return call.ret(D3DERR_INVALIDCALL);
    *ppBackBuffer = nullptr;
    if (iSwapChain > 0 && iSwapChain < swap_chain_count()) {
        QuietJournal quiet;
        return call.ret(additional_chains_[iSwapChain - 1]->GetBackBuffer(iBackBuffer, Type, ppBackBuffer));
    }
    if (iSwapChain != 0 || iBackBuffer >= present_.BackBufferCount || Type > D3DBACKBUFFER_TYPE_RIGHT)
        return call.ret(D3DERR_INVALIDCALL);
    Surface* surface = iBackBuffer == 0 ? back_buffer_ : more_back_buffers_[iBackBuffer - 1];
    surface->hold();
    *ppBackBuffer = surface;
    return call.ret(D3D_OK);
}

HRESULT Device::BeginScene() {
    journal::Call call("IDirect3DDevice9::BeginScene");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::BeginScene");
    if (in_scene_) return call.ret(D3DERR_INVALIDCALL);
    in_scene_ = true;
    return call.ret(D3D_OK);
}

HRESULT Device::EndScene() {
    journal::Call call("IDirect3DDevice9::EndScene");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::EndScene");
    if (!in_scene_) return call.ret(D3DERR_INVALIDCALL);
    in_scene_ = false;
    return call.ret(D3D_OK);
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
    journal::Call call("IDirect3DDevice9::Clear");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Count);
    journal_rects(call, pRects, Count);
    call.arg(Flags).arg(Color).arg(Z).arg(Stencil);
    D3D9_INJECT(call, "IDirect3DDevice9::Clear");
    if (Count > 0 && !pRects) return call.ret(D3DERR_INVALIDCALL);
    if (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) return call.ret(D3DERR_INVALIDCALL);
    if ((Flags & D3DCLEAR_ZBUFFER) && !depth_target_) return call.ret(D3DERR_INVALIDCALL);
    if ((Flags & D3DCLEAR_STENCIL) && !depth_stencil_has_stencil_) return call.ret(D3DERR_INVALIDCALL);
    // Rectangles given with a count of 0 clear nothing, as on Windows.
    if (Count == 0 && pRects) return call.ret(D3D_OK);
    if (Flags == 0) return call.ret(D3D_OK);

    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    bind_render_target();
    GLbitfield mask = 0;
    if (Flags & D3DCLEAR_TARGET) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // A target without alpha keeps alpha at 1, so that blending with the
        // destination's alpha sees what Direct3D's X8R8G8B8 gives.
        const bool alpha = target_has_alpha();
        glClearColor(((Color >> 16) & 0xff) / 255.0f, ((Color >> 8) & 0xff) / 255.0f, (Color & 0xff) / 255.0f,
                     alpha ? ((Color >> 24) & 0xff) / 255.0f : 1.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (Flags & D3DCLEAR_ZBUFFER) {
        glDepthMask(GL_TRUE);
        glClearDepth(Z < 0.0f ? 0.0 : Z > 1.0f ? 1.0 : Z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (Flags & D3DCLEAR_STENCIL) {
        glStencilMask(0xff);
        glClearStencil(static_cast<GLint>(Stencil & 0xff));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // A clear covers the viewport, or each given rectangle inside it, within the target.
    const LONG target_right = static_cast<LONG>(target_width()), target_bottom = static_cast<LONG>(target_height());
    const LONG vx0 = std::min(static_cast<LONG>(viewport_.X), target_right);
    const LONG vy0 = std::min(static_cast<LONG>(viewport_.Y), target_bottom);
    const LONG vx1 = static_cast<LONG>(std::min<uint64_t>(uint64_t{viewport_.X} + viewport_.Width, target_right));
    const LONG vy1 = static_cast<LONG>(std::min<uint64_t>(uint64_t{viewport_.Y} + viewport_.Height, target_bottom));
    // The whole target needs no rectangle to cut it to.
    const bool whole = Count == 0 && vx0 == 0 && vy0 == 0 && vx1 == static_cast<LONG>(target_width()) &&
                       vy1 == static_cast<LONG>(target_height());
    set_scissor_test(!whole);
    const DWORD rect_count = Count ? Count : 1;
    for (DWORD i = 0; i < rect_count; ++i) {
        LONG x0 = vx0, y0 = vy0, x1 = vx1, y1 = vy1;
        if (Count) {
            x0 = std::max(x0, pRects[i].x1);
            y0 = std::max(y0, pRects[i].y1);
            x1 = std::min(x1, pRects[i].x2);
            y1 = std::min(y1, pRects[i].y2);
        }
        if (x0 >= x1 || y0 >= y1) continue;
        if (!whole) glScissor(x0, gl_rect_y(y0, y1), x1 - x0, y1 - y0);
        glClear(mask);
        // The other targets keep the alpha of their own formats.
        for (unsigned n = 1; n < kRenderTargetCount && (Flags & D3DCLEAR_TARGET); ++n) {
            const Surface* target = more_targets_[n - 1];
            if (!target) continue;
            const bool alpha = format_has_alpha(target->desc().Format);
            const GLfloat color[4] = {((Color >> 16) & 0xff) / 255.0f, ((Color >> 8) & 0xff) / 255.0f,
                                      (Color & 0xff) / 255.0f, alpha ? ((Color >> 24) & 0xff) / 255.0f : 1.0f};
            glClearBufferfv(GL_COLOR, static_cast<GLint>(n), color);
        }
    }
    dirty_ |= kDirtyScissor | kDirtyColorMask | kDirtyDepth | kDirtyStencil;
    return call.ret(D3D_OK);
}

HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const RGNDATA* pDirtyRegion) {
    journal::Call call("IDirect3DDevice9::Present");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    journal_rect(call, pSourceRect);
    journal_rect(call, pDestRect);
    call.obj(hDestWindowOverride);
    journal_memory(call, pDirtyRegion);
    D3D9_INJECT(call, "IDirect3DDevice9::Present");
    if (needs_reset_) return call.ret(D3DERR_DEVICELOST);
    // Only the copy swap effect may present part of the back buffer.
    if ((pSourceRect || pDestRect) && present_.SwapEffect != D3DSWAPEFFECT_COPY) return call.ret(D3DERR_INVALIDCALL);
    const GLint width = static_cast<GLint>(present_.BackBufferWidth);
    const GLint height = static_cast<GLint>(present_.BackBufferHeight);
    if (pSourceRect && !rect_inside(pSourceRect, present_.BackBufferWidth, present_.BackBufferHeight))
        return call.ret(D3DERR_INVALIDCALL);

    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    set_scissor_test(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    dirty_ |= kDirtyScissor | kDirtyColorMask;
    if (screenshot_fbo_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, back_buffer_framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenshot_fbo_);
        // The screenshot keeps Direct3D's row order, top row first.
        glBlitFramebuffer(0, 0, width, height, 0, window_is_back_buffer_ ? height : 0, width,
                          window_is_back_buffer_ ? 0 : height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        screenshot_taken_ = true;
        dirty_ |= kDirtyFramebuffer;
    }
    if (hDestWindowOverride && hDestWindowOverride != window_) {
        // Another window shows the frame: the back buffer moves out of the device's window
        // for good (its picture with it), and is scaled into that window's client area.
        if (window_is_back_buffer_) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, back_buffer_fbo_);
            glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            leave_window_framebuffer();
        }
        const RECT source =
            pSourceRect ? *pSourceRect : RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, back_buffer_fbo_);
        gl_->draw_in_window(hDestWindowOverride, [&](int to_width, int to_height) {
            const RECT d = pDestRect ? *pDestRect : RECT{0, 0, to_width, to_height};
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            if (d.left > 0 || d.top > 0 || d.right < to_width || d.bottom < to_height) {
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            const bool same_size =
                source.right - source.left == d.right - d.left && source.bottom - source.top == d.bottom - d.top;
            glBlitFramebuffer(source.left, source.top, source.right, source.bottom, d.left, to_height - d.top, d.right,
                              to_height - d.bottom, GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
        });
        dirty_ |= kDirtyFramebuffer;
        bind_render_target();
        after_present();
        return call.ret(D3D_OK);
    }
    int window_width = 0, window_height = 0;
    gl_->drawable_size(&window_width, &window_height);
    if (window_is_back_buffer_) {
        gl_->swap_buffers();
        // A window resized since the last frame no longer fits the back buffer: from the
        // next frame on the device draws offscreen and scales, as below.
        if (window_width != width || window_height != height) leave_window_framebuffer();
        after_present();
        return call.ret(D3D_OK);
    }
    // The back buffer goes to the whole client area as it is now: a window that has been
    // resized shows it scaled, and the device goes on as it was.
    GLint sx0 = 0, sy0 = 0, sx1 = width, sy1 = height;
    if (pSourceRect) {
        sx0 = pSourceRect->left;
        sy0 = pSourceRect->top;
        sx1 = pSourceRect->right;
        sy1 = pSourceRect->bottom;
    }
    GLint dx0 = 0, dy0 = 0, dx1 = window_width, dy1 = window_height;
    if (pDestRect) {
        dx0 = pDestRect->left;
        dy0 = pDestRect->top;
        dx1 = pDestRect->right;
        dy1 = pDestRect->bottom;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, back_buffer_fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    dirty_ |= kDirtyFramebuffer;
    // Only a picture that leaves part of the window uncovered needs the window cleared;
    // a clear that the blit overwrites costs a full pass over the window.
    if (dx0 > 0 || dy0 > 0 || dx1 < window_width || dy1 < window_height) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's framebuffer has its first row at the bottom: the blit turns the picture
    // the right way up.
    const bool same_size = sx1 - sx0 == dx1 - dx0 && sy1 - sy0 == dy1 - dy0;
    glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, window_height - dy0, dx1, window_height - dy1, GL_COLOR_BUFFER_BIT,
                      same_size ? GL_NEAREST : GL_LINEAR);
    gl_->swap_buffers();
    bind_render_target();
    after_present();
    return call.ret(D3D_OK);
}

void Device::after_present() {
    // A swap chain lets the CPU run only a few frames ahead of the GPU. Without this bound
    // nothing waits for a driver that queues (llvmpipe offscreen), and it queues frame after
    // frame, gigabytes of them.
    if (max_frame_latency_) {
        GLsync& slot = frame_fences_[presents_ % max_frame_latency_];
        if (slot) {
            while (glClientWaitSync(slot, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u) == GL_TIMEOUT_EXPIRED) {
            }
            glDeleteSync(slot);
        }
        slot = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    ++presents_;
    if (exit_after_presents_ && presents_ == exit_after_presents_) {
        // A program that never releases its device to zero still leaves its picture.
        if (!screenshot_path_.empty()) write_screenshot();
        QuietJournal quiet;
        PostMessageA(window_, WM_CLOSE, 0, 0);
    }
    soak_after_present(window_, presents_, exit_after_presents_);
}

void Device::erase_window(void* device, float red, float green, float blue) {
    Device* self = static_cast<Device*>(device);
    if (!self->make_current()) return;
    // The window shows what was presented, not the back buffer; with the discarding swap
    // effect that is all that lives in the window's framebuffer, so painting it loses
    // nothing a program may rely on.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    self->set_scissor_test(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    self->gl_->swap_buffers();
    self->dirty_ |= kDirtyScissor | kDirtyColorMask;
    self->dirty_ |= kDirtyFramebuffer;
    self->bind_render_target();
}

void Device::leave_window_framebuffer() {
    window_is_back_buffer_ = false;
    glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    dirty_ |= kDirtyViewport | kDirtyScissor | kDirtyDepth | kDirtyParameters;
    // The depth buffer outlives a Present: its contents move to the device's own, turned
    // to Direct3D's row order. A window whose depth format differs cannot give them; its
    // depth then starts again at 1.
    if (depth_stencil_) {
        const GLint width = static_cast<GLint>(present_.BackBufferWidth);
        const GLint height = static_cast<GLint>(present_.BackBufferHeight);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, back_buffer_fbo_);
        set_scissor_test(false);
        // A depth blit between different formats is a GL error, so the formats are compared
        // first rather than the error caught after.
        const auto bits = [](GLenum framebuffer, GLenum attachment, GLenum size) {
            GLint type = GL_NONE, value = 0;
            glGetFramebufferAttachmentParameteriv(framebuffer, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
            if (type != GL_NONE) glGetFramebufferAttachmentParameteriv(framebuffer, attachment, size, &value);
            return value;
        };
        const bool same_format =
            bits(GL_READ_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) ==
                bits(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE) &&
            bits(GL_READ_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE) ==
                bits(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
        if (same_format) {
            glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        } else {
            glDepthMask(GL_TRUE);
            glClearDepth(1.0);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
    }
    bind_render_target();
}

HRESULT Device::GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) {
    journal::Call call("IDirect3DDevice9::GetFrontBufferData");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(iSwapChain).obj(pDestSurface);
    D3D9_INJECT(call, "IDirect3DDevice9::GetFrontBufferData");
    if (iSwapChain >= swap_chain_count() || !pDestSurface) return call.ret(D3DERR_INVALIDCALL);
    Surface* dest = static_cast<Surface*>(pDestSurface);
    const D3DSURFACE_DESC& desc = dest->desc();
    // An A8R8G8B8 surface in system memory of the desktop's size (in a window) or of the
    // screen's, the back buffer's (full screen).
    D3DDISPLAYMODE mode = {};
    if (present_.Windowed) {
        if (!Direct3D9::desktop_mode(&mode)) return call.ret(D3DERR_INVALIDCALL);
    } else {
        mode.Width = present_.BackBufferWidth;
        mode.Height = present_.BackBufferHeight;
    }
    if (desc.Format != D3DFMT_A8R8G8B8 || (desc.Pool != D3DPOOL_SYSTEMMEM && desc.Pool != D3DPOOL_SCRATCH) ||
        !dest->bits() || desc.Width != mode.Width || desc.Height != mode.Height)
        return call.ret(D3DERR_INVALIDCALL);
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    HWND window = window_;
    if (iSwapChain > 0) window = additional_chains_[iSwapChain - 1]->presentation().hDeviceWindow;
    // What the screen shows: black but for the window's client area, which holds what was
    // presented last, at its place on the screen.
    BYTE* bits = dest->bits();
    const INT pitch = dest->pitch();
    for (UINT y = 0; y < desc.Height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y) * pitch);
        std::fill(row, row + desc.Width, 0xff000000u);
    }
    POINT origin = {0, 0};
    int width = 0, height = 0;
    {
        QuietJournal quiet;
        if (present_.Windowed) ClientToScreen(window, &origin);
    }
    std::vector<uint32_t> front;
    if (gl_->read_front_buffer(window, &width, &height, &front)) {
        for (int y = 0; y < height; ++y) {
            const LONG sy = origin.y + y;
            if (sy < 0 || sy >= static_cast<LONG>(desc.Height)) continue;
            uint32_t* row = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(sy) * pitch);
            // The GL's rows run bottom up.
            const uint32_t* from = front.data() + static_cast<size_t>(height - 1 - y) * width;
            for (int x = 0; x < width; ++x) {
                const LONG sx = origin.x + x;
                if (sx >= 0 && sx < static_cast<LONG>(desc.Width)) row[sx] = from[x] | 0xff000000u;
            }
        }
    }
    dirty_ |= kDirtyFramebuffer;
    bind_render_target();
    return call.ret(D3D_OK);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                            IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateOffscreenPlainSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Width).arg(Height).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool));
    D3D9_INJECT(call, "IDirect3DDevice9::CreateOffscreenPlainSurface");
    if (!ppSurface) return call.ret(D3DERR_INVALIDCALL);
    *ppSurface = nullptr;
    if (pSharedHandle || Width == 0 || Height == 0 || Width > kMaxTextureSize || Height > kMaxTextureSize)
        return call.ret(D3DERR_INVALIDCALL);
    // The managed pool has none. Those of the default pool live in memory too: they are
    // locked, filled and copied from there, never drawn into or sampled.
    if (Pool != D3DPOOL_DEFAULT && Pool != D3DPOOL_SYSTEMMEM && Pool != D3DPOOL_SCRATCH)
        return call.ret(D3DERR_INVALIDCALL);
    const FormatInfo* info = format_info(Format);
    // Compressed formats are for textures alone here (CheckDeviceFormat says so).
    if (!info || info->depth || block_bytes(Format)) return call.ret(D3DERR_INVALIDCALL);
    D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, 0, Pool, D3DMULTISAMPLE_NONE, 0, Width, Height};
    Surface* surface = Surface::make_offscreen_plain(this, desc);
    journal_new_object(static_cast<IDirect3DSurface9*>(surface));
    *ppSurface = surface;
    return call.ret_made(D3D_OK, static_cast<IDirect3DSurface9*>(surface));
}

}  // namespace d3d9
