// Render targets: the surfaces draws go to, the surfaces made to be drawn into, and the
// copies between them (StretchRect, GetRenderTargetData, ColorFill, UpdateSurface).
//
// The back buffer with the automatic depth buffer is drawn into through the back
// buffer's framebuffer, which may be the window's own. Any other pair goes to the
// device's target framebuffer, whose attachments follow SetRenderTarget and
// SetDepthStencilSurface; the first such pair moves the back buffer out of the window for
// good, since the window's depth buffer cannot be attached anywhere else. Every surface
// but the window's keeps its first row at OpenGL's row 0, as textures do.
#include "device.h"

#include "blocks.h"
#include "format.h"
#include "surface.h"
#include "texture.h"

#include <cstring>
#include <string>

namespace d3d9 {

namespace {

// The cast is unchecked, so the interface passed in must be one of this runtime's own Surface
// objects. A null stays null, which lets SetRenderTarget and SetDepthStencilSurface convert first
// and test afterwards.
Surface* surface_from(IDirect3DSurface9* surface) { return static_cast<Surface*>(surface); }

// A colour in the layout of a pixel of `format`, in `bytes` bytes; false for a format
// that ColorFill cannot write.
bool pack_color(D3DCOLOR color, D3DFORMAT format, uint64_t* value, unsigned* bytes) {
    // D3DCOLOR holds alpha in the top byte, then red, green and blue, whatever the layout of the
    // surface.
    const unsigned a = color >> 24, r = (color >> 16) & 0xff, g = (color >> 8) & 0xff, b = color & 0xff;
    // Scales 0..255 to the channel's full range, rounding to nearest: 128 in 5 bits is (128 * 31 +
    // 127) / 255 = 16, and 255 gives 31. A plain shift would also reach 31 but would round down in
    // between. With one bit, 127 becomes 0 and 128 becomes 1.
    auto bits = [](unsigned channel, unsigned width) { return (channel * ((1u << width) - 1) + 127) / 255; };
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        *value = color;
        *bytes = 4;
        return true;
    // Red and blue trade places against D3DCOLOR: 0x80FF4020 is stored as 0x802040FF.
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        *value = (a << 24) | (b << 16) | (g << 8) | r;
        *bytes = 4;
        return true;
    // Opaque red, 0xFFFF0000, becomes 31 << 11 = 0xF800; alpha is dropped.
    case D3DFMT_R5G6B5:
        *value = (bits(r, 5) << 11) | (bits(g, 6) << 5) | bits(b, 5);
        *bytes = 2;
        return true;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
        *value = (bits(a, 1) << 15) | (bits(r, 5) << 10) | (bits(g, 5) << 5) | bits(b, 5);
        *bytes = 2;
        return true;
    // The alpha nibble is written for the X format as well. 0x80FF0000 gives alpha 8 and red 15,
    // so 0x8F00.
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        *value = (bits(a, 4) << 12) | (bits(r, 4) << 8) | (bits(g, 4) << 4) | bits(b, 4);
        *bytes = 2;
        return true;
    case D3DFMT_A2R10G10B10:
        *value = (bits(a, 2) << 30) | (bits(r, 10) << 20) | (bits(g, 10) << 10) | bits(b, 10);
        *bytes = 4;
        return true;
    case D3DFMT_A8:
        *value = a;
        *bytes = 1;
        return true;
    // value and bytes are left as they were here, so a caller must test the result before using
    // them.
    default: return false;
    }
}

// A rectangle of a surface, or all of it for none; false when it does not lie inside.
bool rect_or_all(const RECT* rect, const D3DSURFACE_DESC& desc, RECT* out) {
    // out is written only on success. Right and bottom are exclusive, so a 640 by 480 surface
    // without a rectangle yields {0, 0, 640, 480}.
    if (!rect_inside(rect, desc.Width, desc.Height)) return false;
    *out = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    return true;
}

}  // namespace

// The first target gives the size, and it is read without a null test. SetRenderTarget refuses
// null for index 0, but release_targets leaves the pointer null, so these accessors must not be
// called after it until a target is set again.
UINT Device::target_width() const { return render_target_->desc().Width; }
UINT Device::target_height() const { return render_target_->desc().Height; }

// Only target 0 is consulted; the further targets have no say in the answer.
bool Device::target_has_alpha() const { return format_has_alpha(render_target_->desc().Format); }

bool Device::format_has_alpha(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_R5G6B5:
        return false;
    default:
        return true;
    }
}

// Binds the framebuffer for the current set of targets and rebuilds its attachments from the
// tracked pointers. The setters only change those pointers and mark kDirtyFramebuffer, so nothing
// they do reaches OpenGL until this runs.
void Device::bind_render_target() {
    const bool more = more_targets_[0] || more_targets_[1] || more_targets_[2];
    // The pair is compared by identity. Taking away the depth buffer, swapping it for another of
    // the same size or setting a second target is enough to leave this path, even while the back
    // buffer is still target 0.
    if (render_target_ == back_buffer_ && depth_target_ == depth_stencil_surface_ && !more) {
        glBindFramebuffer(GL_FRAMEBUFFER, back_buffer_framebuffer());
        return;
    }
    // This has to come before the attaching below, because the back buffer may itself be target 0
    // or one of the others, and the window's own framebuffer cannot be attached to another one.
    if (window_is_back_buffer_) leave_window_framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, target_fbo_);
    render_target_->attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    // Each target at the attachment of its index; a draw writes the ones up to the last set.
    GLenum buffers[kRenderTargetCount] = {GL_COLOR_ATTACHMENT0};
    // The count is the highest set index plus one, not the number of targets. With targets 0 and 2
    // set, the list begins attachment 0, GL_NONE, attachment 2 and the count is 3.
    GLsizei count = 1;
    for (unsigned i = 1; i < kRenderTargetCount; ++i) {
        // more_targets_ leaves out the first target, so target i sits at i - 1.
        Surface* target = more_targets_[i - 1];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        if (target) {
            target->attach(GL_FRAMEBUFFER, attachment);
            count = static_cast<GLsizei>(i + 1);
        } else {
            // target_fbo_ keeps its attachments between calls, so an emptied slot must be
            // detached, or the surface of an earlier set would stay attached.
            glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
        }
        buffers[i] = target ? attachment : GL_NONE;
    }
    glDrawBuffers(count, buffers);
    // Detaches depth and stencil together before the new buffer goes on. Otherwise, going from a
    // depth-stencil buffer to a depth-only one would replace just the depth half and leave the old
    // stencil attached.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth_target_)
        depth_target_->attach(GL_FRAMEBUFFER, format_info(depth_target_->desc().Format)->stencil
                                                  ? GL_DEPTH_STENCIL_ATTACHMENT
                                                  : GL_DEPTH_ATTACHMENT);
}

// Binds a surface for a copy, to GL_READ_FRAMEBUFFER or GL_DRAW_FRAMEBUFFER. The result is true
// when its rows run bottom-up, as in the window, and the caller must then mirror its y
// coordinates. The binding replaces the one draws use, so callers mark kDirtyFramebuffer
// afterwards.
bool Device::bind_surface(GLenum target, Surface* surface) {
    if (surface == back_buffer_) {
        glBindFramebuffer(target, back_buffer_framebuffer());
        return window_is_back_buffer_;
    }
    // Reading and drawing have a framebuffer each, so that the source and the destination of one
    // blit can be bound at the same time.
    glBindFramebuffer(target, copy_fbos_[target == GL_READ_FRAMEBUFFER ? 0 : 1]);
    surface->attach(target, surface->is_depth_stencil() ? (format_info(surface->desc().Format)->stencil
                                                               ? GL_DEPTH_STENCIL_ATTACHMENT
                                                               : GL_DEPTH_ATTACHMENT)
                                                         : GL_COLOR_ATTACHMENT0);
    return false;
}

// Gives back the use that each setter took with bind_use and forgets the pointers, so a second
// call finds nothing to release.
void Device::release_targets() {
    // The loop variable is a reference to the pointer, so clearing it empties the slot in the
    // array itself.
    for (Surface*& target : more_targets_) {
        if (target) target->unbind_use();
        target = nullptr;
    }
    if (render_target_) render_target_->unbind_use();
    if (depth_target_) depth_target_->unbind_use();
    render_target_ = depth_target_ = nullptr;
}

// Copies a whole surface into memory, first row first, with rows pitch bytes apart. The caller
// supplies room for pitch times the height and has made the context current.
void Device::read_surface(Surface* surface, void* bits, INT pitch) {
    const D3DSURFACE_DESC& desc = surface->desc();
    // The back buffer may be the window, whose rows are upside down, so it has its own reader.
    if (surface == back_buffer_) {
        RECT all = {0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
        read_back_buffer(all, bits, pitch);
        return;
    }
    const FormatInfo* info = format_info(desc.Format);
    // The result can be ignored: it is true only for the back buffer, which was dealt with above.
    bind_surface(GL_READ_FRAMEBUFFER, surface);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL counts the row length in pixels, not bytes: a pitch of 2560 at 4 bytes per pixel is
    // 640. The pitch must be a whole number of pixels, since the division drops a remainder.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / static_cast<INT>(info->bytes_per_pixel)));
    glReadPixels(0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), info->gl_format,
                 info->gl_type, bits);
    // Pixel-store settings outlast the call, so the row length goes back to 0, meaning rows as
    // wide as the image, for later reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    dirty_ |= kDirtyFramebuffer;
}

// Uploads the rectangle s of a surface held in memory to a temporary texture and blits that onto
// d, scaling with filter if the sizes differ. StretchRect and UpdateSurface share it; both check
// the rectangles and make the context current first.
void Device::copy_from_memory(Surface* source, const RECT& s, Surface* dest, const RECT& d, GLenum filter) {
    const FormatInfo* info = format_info(source->desc().Format);
    const GLsizei width = s.right - s.left, height = s.bottom - s.top;
    // Address of the rectangle's top-left pixel. With top 2, left 3, a pitch of 256 and 4 bytes
    // per pixel it is 2 * 256 + 3 * 4 = 524 bytes in.
    const BYTE* first = source->bits() + static_cast<size_t>(s.top) * source->pitch() +
                        static_cast<size_t>(s.left) * info->bytes_per_pixel;
    GLuint staging = 0;
    glGenTextures(1, &staging);
    bind_scratch_texture(staging);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The rectangle may be narrower than the surface, so OpenGL has to be told the full row length
    // to step from one row to the next.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, source->pitch() / static_cast<GLint>(info->bytes_per_pixel));
    // The texture holds the rectangle alone, which is why the blit below reads from 0, 0 and not
    // from s.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->internal_format), width, height, 0, info->gl_format,
                 info->gl_type, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_fbos_[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, staging, 0);
    const D3DSURFACE_DESC& dd = dest->desc();
    const bool flipped = bind_surface(GL_DRAW_FRAMEBUFFER, dest);
    // For bottom-up rows both ends are mirrored, so y0 ends up above y1 and the blit turns the
    // image over. In a surface 480 high, top 10 and bottom 30 become 470 and 450.
    const GLint y0 = flipped ? static_cast<GLint>(dd.Height) - d.top : d.top;
    const GLint y1 = flipped ? static_cast<GLint>(dd.Height) - d.bottom : d.bottom;
    // The scissor test cuts blits too, so one left on by the application's state would clip the
    // copy.
    set_scissor_test(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, width, height, d.left, y0, d.right, y1, GL_COLOR_BUFFER_BIT, filter);
    // Detached before it is deleted, so that copy_fbos_[0] does not keep hold of a texture that is
    // finished with.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glDeleteTextures(1, &staging);
    // The bindings, scissor test and colour mask no longer match the device's tracked state; the
    // flags mark them to be set again.
    dirty_ |= kDirtyFramebuffer | kDirtyScissor | kDirtyColorMask;
    // The blit wrote one level only, so the smaller levels of a texture that generates its own are
    // rebuilt from it.
    if (TextureStorage* texture = dest->texture(); texture && (texture->usage() & D3DUSAGE_AUTOGENMIPMAP))
        texture->generate_levels();
}

// ---- Setting the targets --------------------------------------------------------------

HRESULT Device::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
    journal::Call call("IDirect3DDevice9::SetRenderTarget");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(RenderTargetIndex).obj(pRenderTarget);
    D3D9_INJECT(call, "IDirect3DDevice9::SetRenderTarget");
    // Up to NumSimultaneousRTs targets; the first is never empty, the others may be.
    if (RenderTargetIndex >= kRenderTargetCount || (RenderTargetIndex == 0 && !pRenderTarget))
        return call.ret(D3DERR_INVALIDCALL);
    Surface* surface = surface_from(pRenderTarget);
    // An empty surface passes this test; the check above has already refused it for index 0, so
    // below only the further slots can see null.
    if (surface && (!surface->is_render_target() || surface->desc().Pool != D3DPOOL_DEFAULT))
        return call.ret(D3DERR_INVALIDCALL);
    if (RenderTargetIndex > 0) {
        // The viewport stays: only the first target sets it.
        Surface*& slot = more_targets_[RenderTargetIndex - 1];
        // Setting the surface already in the slot changes neither its use count nor the dirty
        // flags.
        if (surface != slot) {
            if (surface) surface->bind_use();
            if (slot) slot->unbind_use();
            slot = surface;
            dirty_ |= kDirtyFramebuffer | kDirtyColorMask;
        }
        return call.ret(D3D_OK);
    }
    if (surface != render_target_) {
        surface->bind_use();
        render_target_->unbind_use();
        render_target_ = surface;
        dirty_ |= kDirtyFramebuffer | kDirtyColorMask;
    }
    // Direct3D sets the viewport and the scissor rectangle to the whole of the new target.
    const UINT width = surface->desc().Width, height = surface->desc().Height;
    // This stands outside the test above on purpose for the caller's view: setting the same target
    // again still resets both rectangles. A 256 by 128 target gives a viewport of 0, 0, 256, 128
    // with depth 0 to 1.
    viewport_ = {0, 0, width, height, 0.0f, 1.0f};
    scissor_ = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    dirty_ |= kDirtyViewport | kDirtyScissor | kDirtyParameters;
    return call.ret(D3D_OK);
}

// The caller's pointer is cleared before the index is checked, so it is null after either later
// failure. An index out of range is an invalid call, while a valid but empty slot is
// D3DERR_NOTFOUND.
HRESULT Device::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
    journal::Call call("IDirect3DDevice9::GetRenderTarget");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(RenderTargetIndex);
    D3D9_INJECT(call, "IDirect3DDevice9::GetRenderTarget");
    if (!ppRenderTarget) return call.ret(D3DERR_INVALIDCALL);
    *ppRenderTarget = nullptr;
    if (RenderTargetIndex >= kRenderTargetCount) return call.ret(D3DERR_INVALIDCALL);
    Surface* target = RenderTargetIndex == 0 ? render_target_ : more_targets_[RenderTargetIndex - 1];
    if (!target) return call.ret(D3DERR_NOTFOUND);
    // The caller receives a reference of its own, as COM getters give, and must release it.
    target->hold();
    *ppRenderTarget = target;
    return call.ret(D3D_OK);
}

// Null is allowed and means drawing without a depth buffer. The viewport and scissor rectangle
// stay as they are, unlike with the first render target.
HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) {
    journal::Call call("IDirect3DDevice9::SetDepthStencilSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pNewZStencil);
    D3D9_INJECT(call, "IDirect3DDevice9::SetDepthStencilSurface");
    Surface* surface = surface_from(pNewZStencil);
    if (surface && !surface->is_depth_stencil()) return call.ret(D3DERR_INVALIDCALL);
    if (surface == depth_target_) return call.ret(D3D_OK);
    if (surface) surface->bind_use();
    if (depth_target_) depth_target_->unbind_use();
    depth_target_ = surface;
    // Kept beside the pointer so the format need not be looked up again; without a surface it is
    // false.
    depth_stencil_has_stencil_ = surface && format_info(surface->desc().Format)->stencil;
    // Depth and stencil state are marked along with the framebuffer, since the new buffer may lack
    // stencil or be absent altogether.
    dirty_ |= kDirtyFramebuffer | kDirtyDepth | kDirtyStencil;
    return call.ret(D3D_OK);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) {
    journal::Call call("IDirect3DDevice9::GetDepthStencilSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::GetDepthStencilSurface");
    if (!ppZStencilSurface) return call.ret(D3DERR_INVALIDCALL);
    *ppZStencilSurface = depth_target_;
    if (!depth_target_) return call.ret(D3DERR_NOTFOUND);
    depth_target_->hold();
    return call.ret(D3D_OK);
}

// ---- Surfaces to draw into ----------------------------------------------------------------

HRESULT Device::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                   DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                   HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateRenderTarget");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Width).arg(Height).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(MultiSample)).arg(MultisampleQuality).arg(Lockable);
    D3D9_INJECT(call, "IDirect3DDevice9::CreateRenderTarget");
    if (!ppSurface) return call.ret(D3DERR_INVALIDCALL);
    *ppSurface = nullptr;
    // The limit is inclusive: 8192 is accepted and 8193 refused. Shared handles are not supported,
    // so even a pointer to one fails the call.
    if (pSharedHandle || Width == 0 || Height == 0 || Width > 8192 || Height > 8192) return call.ret(D3DERR_INVALIDCALL);
    const FormatInfo* info = format_info(Format);
    if (!info || !info->render_target) return call.ret(D3DERR_INVALIDCALL);
    // No multisampled surfaces are offered (CheckDeviceMultiSampleType says so).
    if (MultiSample != D3DMULTISAMPLE_NONE) return call.ret(D3DERR_NOTAVAILABLE);
    // Comes after the argument checks, so a bad argument is reported as such even when the context
    // cannot be made current.
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, MultiSample,
                            MultisampleQuality, Width, Height};
    Surface* surface = Surface::make_render_target(this, desc, Lockable);
    journal_new_object(static_cast<IDirect3DSurface9*>(surface));
    *ppSurface = surface;
    return call.ret_made(D3D_OK, static_cast<IDirect3DSurface9*>(surface));
}

HRESULT Device::CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                          DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                          HANDLE* pSharedHandle) {
    journal::Call call("IDirect3DDevice9::CreateDepthStencilSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this)).arg(Width).arg(Height).arg(static_cast<unsigned>(Format));
    // Discard is recorded here and used nowhere else; the surface is made the same way for either
    // value.
    call.arg(static_cast<unsigned>(MultiSample)).arg(MultisampleQuality).arg(Discard);
    D3D9_INJECT(call, "IDirect3DDevice9::CreateDepthStencilSurface");
    if (!ppSurface) return call.ret(D3DERR_INVALIDCALL);
    *ppSurface = nullptr;
    if (pSharedHandle || Width == 0 || Height == 0 || Width > 8192 || Height > 8192) return call.ret(D3DERR_INVALIDCALL);
    if (!is_depth_format(Format)) return call.ret(D3DERR_INVALIDCALL);
    if (MultiSample != D3DMULTISAMPLE_NONE) return call.ret(D3DERR_NOTAVAILABLE);
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    D3DSURFACE_DESC desc = {Format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, MultiSample,
                            MultisampleQuality, Width, Height};
    Surface* surface = Surface::make_depth_stencil(this, desc);
    journal_new_object(static_cast<IDirect3DSurface9*>(surface));
    *ppSurface = surface;
    return call.ret_made(D3D_OK, static_cast<IDirect3DSurface9*>(surface));
}

// ---- Copies between surfaces ----------------------------------------------------------------

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
    journal::Call call("IDirect3DDevice9::GetRenderTargetData");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pRenderTarget).obj(pDestSurface);
    D3D9_INJECT(call, "IDirect3DDevice9::GetRenderTargetData");
    if (!pRenderTarget || !pDestSurface) return call.ret(D3DERR_INVALIDCALL);
    Surface* source = surface_from(pRenderTarget);
    Surface* dest = surface_from(pDestSurface);
    // From any render target to a system-memory surface of its size and format.
    if (!source->is_render_target() || dest->desc().Pool != D3DPOOL_SYSTEMMEM || !dest->bits() ||
        dest->desc().Width != source->desc().Width || dest->desc().Height != source->desc().Height ||
        dest->desc().Format != source->desc().Format)
        return call.ret(D3DERR_INVALIDCALL);
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    // read_surface lays pixels out by the source's format and writes the source's full size, which
    // is why the checks above insist on equal format and dimensions.
    read_surface(source, dest->bits(), dest->pitch());
    return call.ret(D3D_OK);
}

// Takes one of three routes once the arguments pass: plain to plain is a copy in memory, plain to
// a render target goes through copy_from_memory, and the rest is a framebuffer blit. Only the last
// two need the OpenGL context.
HRESULT Device::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect, IDirect3DSurface9* pDestSurface,
                            const RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) {
    journal::Call call("IDirect3DDevice9::StretchRect");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pSourceSurface);
    journal_rect(call, pSourceRect);
    call.obj(pDestSurface);
    journal_rect(call, pDestRect);
    call.arg(static_cast<unsigned>(Filter));
    D3D9_INJECT(call, "IDirect3DDevice9::StretchRect");
    if (!pSourceSurface || !pDestSurface) return call.ret(D3DERR_INVALIDCALL);
    Surface* source = surface_from(pSourceSurface);
    Surface* dest = surface_from(pDestSurface);
    const D3DSURFACE_DESC& sd = source->desc();
    const D3DSURFACE_DESC& dd = dest->desc();
    if (Filter != D3DTEXF_NONE && Filter != D3DTEXF_POINT && Filter != D3DTEXF_LINEAR)
        return call.ret(D3DERR_INVALIDCALL);
    // Between surfaces of the default pool that the device draws into (render targets and
    // their textures' levels, or two depth buffers), or from a plain surface of the default
    // pool into one of those or, unstretched, into another plain surface of its format; no
    // copy into a texture that is not a render target.
    if (sd.Pool != D3DPOOL_DEFAULT || dd.Pool != D3DPOOL_DEFAULT) return call.ret(D3DERR_INVALIDCALL);
    const bool depth = source->is_depth_stencil();
    const bool from_plain = source->kind() == Surface::Kind::OffscreenPlain;
    const bool to_plain = dest->kind() == Surface::Kind::OffscreenPlain;
    if (depth != dest->is_depth_stencil()) return call.ret(D3DERR_INVALIDCALL);
    // A plain destination is accepted only from a plain source, so the in-memory branch below can
    // rely on both having bits.
    if (!depth && ((!source->is_render_target() && !from_plain) || (!dest->is_render_target() && !to_plain) ||
                   (to_plain && !from_plain)))
        return call.ret(D3DERR_INVALIDCALL);
    RECT s, d;
    if (!rect_or_all(pSourceRect, sd, &s) || !rect_or_all(pDestRect, dd, &d)) return call.ret(D3DERR_INVALIDCALL);
    // Sizes are compared, not positions: 100 by 50 to 200 by 50 is stretched, while the same size
    // at another corner is not.
    const bool stretched = s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top;
    // A surface copies within itself only unstretched.
    if (source == dest && stretched) return call.ret(D3DERR_INVALIDCALL);
    if (to_plain) {
        if (stretched || sd.Format != dd.Format) return call.ret(D3DERR_INVALIDCALL);
        const unsigned bytes = format_info(sd.Format)->bytes_per_pixel;
        for (LONG row = 0; row < s.bottom - s.top; ++row)
            std::memmove(dest->bits() + static_cast<size_t>(d.top + row) * dest->pitch() + d.left * bytes,
                         source->bits() + static_cast<size_t>(s.top + row) * source->pitch() + s.left * bytes,
                         static_cast<size_t>(s.right - s.left) * bytes);
        return call.ret(D3D_OK);
    }
    if (from_plain) {
        if (!make_current()) return call.ret(D3DERR_DEVICELOST);
        // Linear filtering is passed on only for a real change of size; at equal size each pixel
        // is copied as it is.
        copy_from_memory(source, s, dest, d, Filter == D3DTEXF_LINEAR && stretched ? GL_LINEAR : GL_NEAREST);
        return call.ret(D3D_OK);
    }
    // Depth buffers go whole, of one size and format, outside a scene.
    if (depth && (pSourceRect || pDestRect || stretched || sd.Format != dd.Format || in_scene_))
        return call.ret(D3DERR_INVALIDCALL);
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    const bool source_flipped = bind_surface(GL_READ_FRAMEBUFFER, source);
    const bool dest_flipped = bind_surface(GL_DRAW_FRAMEBUFFER, dest);
    // Mirrors the rows of whichever side is the window. In a surface 600 high, top 100 and bottom
    // 200 become 500 and 400. When just one side is mirrored the blit turns the image over, and
    // when both are the two reversals cancel.
    auto rows = [](const RECT& r, bool flipped, LONG height, GLint* y0, GLint* y1) {
        *y0 = flipped ? height - r.top : r.top;
        *y1 = flipped ? height - r.bottom : r.bottom;
    };
    GLint sy0, sy1, dy0, dy1;
    rows(s, source_flipped, static_cast<LONG>(sd.Height), &sy0, &sy1);
    rows(d, dest_flipped, static_cast<LONG>(dd.Height), &dy0, &dy1);
    set_scissor_test(false);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (depth) glDepthMask(GL_TRUE);
    // OpenGL rejects a linear blit that includes depth, so depth copies use GL_NEAREST whatever
    // Filter says.
    glBlitFramebuffer(s.left, sy0, s.right, sy1, d.left, dy0, d.right, dy1,
                      depth ? GL_DEPTH_BUFFER_BIT | (depth_stencil_has_stencil_ ? GL_STENCIL_BUFFER_BIT : 0)
                            : GL_COLOR_BUFFER_BIT,
                      Filter == D3DTEXF_LINEAR && stretched && !depth ? GL_LINEAR : GL_NEAREST);
    // kDirtyDepth is there because a depth copy turns the depth mask on behind the tracked state.
    dirty_ |= kDirtyFramebuffer | kDirtyScissor | kDirtyColorMask | kDirtyDepth;
    if (TextureStorage* texture = dest->texture(); texture && (texture->usage() & D3DUSAGE_AUTOGENMIPMAP))
        texture->generate_levels();
    return call.ret(D3D_OK);
}

// Fills a plain surface in memory pixel by pixel, and a render target with a clear confined to the
// rectangle by the scissor.
HRESULT Device::ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) {
    journal::Call call("IDirect3DDevice9::ColorFill");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pSurface);
    journal_rect(call, pRect);
    call.arg(color);
    D3D9_INJECT(call, "IDirect3DDevice9::ColorFill");
    if (!pSurface) return call.ret(D3DERR_INVALIDCALL);
    Surface* surface = surface_from(pSurface);
    const D3DSURFACE_DESC& desc = surface->desc();
    // Render targets, their textures' levels and plain surfaces of the default pool only.
    const bool plain = surface->kind() == Surface::Kind::OffscreenPlain;
    if (desc.Pool != D3DPOOL_DEFAULT || (!surface->is_render_target() && !plain)) return call.ret(D3DERR_INVALIDCALL);
    RECT r;
    if (!rect_or_all(pRect, desc, &r)) return call.ret(D3DERR_INVALIDCALL);
    if (plain) {
        uint64_t value = 0;
        unsigned bytes = 0;
        if (!pack_color(color, desc.Format, &value, &bytes)) return call.ret(D3DERR_INVALIDCALL);
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE* row = surface->bits() + static_cast<size_t>(y) * surface->pitch();
            // Copies the low bytes of value, which come first in memory on a little-endian
            // machine: 2 for R5G6B5, 4 for A8R8G8B8.
            for (LONG x = r.left; x < r.right; ++x) std::memcpy(row + static_cast<size_t>(x) * bytes, &value, bytes);
        }
        return call.ret(D3D_OK);
    }
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    const bool flipped = bind_surface(GL_DRAW_FRAMEBUFFER, surface);
    set_scissor_test(true);
    // The scissor box is given by its lowest row and its height, so a bottom-up surface starts
    // from the rectangle's bottom. In one 480 high, top 10 and bottom 30 give y = 450 and a height
    // of 20.
    glScissor(r.left, flipped ? static_cast<GLint>(desc.Height) - r.bottom : r.top, r.right - r.left,
              r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool alpha = desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_X1R5G5B5 && desc.Format != D3DFMT_R5G6B5;
    // OpenGL takes channels as 0 to 1, so each byte is divided by 255. For the three formats named
    // above alpha is cleared to 1, whatever the colour carries.
    glClearColor(((color >> 16) & 0xff) / 255.0f, ((color >> 8) & 0xff) / 255.0f, (color & 0xff) / 255.0f,
                 alpha ? ((color >> 24) & 0xff) / 255.0f : 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    dirty_ |= kDirtyFramebuffer | kDirtyScissor | kDirtyColorMask;
    return call.ret(D3D_OK);
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                              IDirect3DSurface9* pDestinationSurface, const POINT* pDestPoint) {
    journal::Call call("IDirect3DDevice9::UpdateSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this)).obj(pSourceSurface);
    journal_rect(call, pSourceRect);
    call.obj(pDestinationSurface);
    if (pDestPoint) call.raw("{" + std::to_string(pDestPoint->x) + ", " + std::to_string(pDestPoint->y) + "}");
    else call.raw("NULL");
    D3D9_INJECT(call, "IDirect3DDevice9::UpdateSurface");
    if (!pSourceSurface || !pDestinationSurface) return call.ret(D3DERR_INVALIDCALL);
    Surface* source = surface_from(pSourceSurface);
    Surface* dest = surface_from(pDestinationSurface);
    const D3DSURFACE_DESC& sd = source->desc();
    const D3DSURFACE_DESC& dd = dest->desc();
    // From system memory into the default pool, of one format that is not a depth format,
    // neither surface locked.
    if (sd.Pool != D3DPOOL_SYSTEMMEM || dd.Pool != D3DPOOL_DEFAULT || !source->bits() || sd.Format != dd.Format ||
        source->is_depth_stencil() || dest->is_depth_stencil() || source->is_locked() || dest->is_locked())
        return call.ret(D3DERR_INVALIDCALL);
    RECT s;
    // Empty and inverted rectangles are refused, so the width and height below are at least 1.
    if (!rect_or_all(pSourceRect, sd, &s) || s.left >= s.right || s.top >= s.bottom)
        return call.ret(D3DERR_INVALIDCALL);
    const LONG width = s.right - s.left, height = s.bottom - s.top;
    const POINT at = pDestPoint ? *pDestPoint : POINT{0, 0};
    // Nothing is scaled: the destination has the source rectangle's size, and the point only
    // places it. A 64 by 64 rectangle at 32, 0 ends at 96 and fits a surface 128 wide; at 96, 0 it
    // would end at 160 and fail.
    if (at.x < 0 || at.y < 0 || at.x + width > static_cast<LONG>(dd.Width) ||
        at.y + height > static_cast<LONG>(dd.Height))
        return call.ret(D3DERR_INVALIDCALL);
    const RECT d = {at.x, at.y, at.x + width, at.y + height};
    // Zero means the format is not compressed, and this value selects between the two ways of
    // addressing below.
    const unsigned block = block_bytes(sd.Format);
    // Compressed surfaces go in whole blocks: corners on block boundaries or on an edge.
    if (block) {
        // An end may fall short of a full 4 by 4 block only at the surface's own edge: with a
        // width of 6, a right side of 4 or 6 passes and 5 does not.
        auto on_edge = [](LONG v, UINT size) { return v % 4 == 0 || v == static_cast<LONG>(size); };
        if (s.left % 4 || s.top % 4 || d.left % 4 || d.top % 4 || !on_edge(s.right, sd.Width) ||
            !on_edge(s.bottom, sd.Height) || !on_edge(d.right, dd.Width) || !on_edge(d.bottom, dd.Height))
            return call.ret(D3DERR_INVALIDCALL);
    }
    const FormatInfo* info = format_info(sd.Format);
    // For compressed formats the pitch spans a row of blocks, so coordinates are divided by 4
    // first. Top 8 and left 4 with 8-byte blocks is 2 * pitch + 8.
    const BYTE* first = source->bits() + static_cast<size_t>(block ? s.top / 4 : s.top) * source->pitch() +
                        static_cast<size_t>(block ? s.left / 4 * block : s.left * info->bytes_per_pixel);
    // Render targets are sorted out first, since a level of a render-target texture also has a
    // texture but must take the framebuffer route below.
    if (!dest->is_render_target()) {
        if (TextureStorage* texture = dest->texture()) {
            if (!make_current()) return call.ret(D3DERR_DEVICELOST);
            // Passes the source's pitch along with the address, because first points into a larger
            // surface whose rows may be longer than the rectangle.
            texture->write_level(dest->face(), dest->level(), d, first, source->pitch());
            return call.ret(D3D_OK);
        }
        // A plain surface of the default pool lives in memory.
        BYTE* bits = dest->bits();
        if (!bits) return call.ret(D3DERR_INVALIDCALL);
        for (LONG row = 0; row < height; ++row)
            std::memcpy(bits + static_cast<size_t>(d.top + row) * dest->pitch() +
                            static_cast<size_t>(d.left) * info->bytes_per_pixel,
                        first + static_cast<size_t>(row) * source->pitch(),
                        static_cast<size_t>(width) * info->bytes_per_pixel);
        return call.ret(D3D_OK);
    }
    // Into something the device draws into: through a texture of the rectangle, copied
    // across by the framebuffers as StretchRect copies.
    if (!make_current()) return call.ret(D3DERR_DEVICELOST);
    // Source and destination rectangles are equal in size, so nearest filtering copies pixel for
    // pixel.
    copy_from_memory(source, s, dest, d, GL_NEAREST);
    return call.ret(D3D_OK);
}

}  // namespace d3d9
