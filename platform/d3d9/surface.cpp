// Surfaces: descriptions, locks, and the containers whose reference counts they share.
#include "surface.h"

#include "device.h"
#include "format.h"
#include "texture.h"

#include <cstring>

namespace d3d9 {

// The right and bottom edges are exclusive, so on a 64 × 64 surface {0, 0, 64, 64} passes, while
// {10, 10, 10, 20} is refused as empty.
bool rect_inside(const RECT* rect, UINT width, UINT height) {
    if (!rect) return true;
    // The order matters for the casts below: once left is at least 0 and less than right, right is
    // positive and converts to UINT unchanged; the same goes for top and bottom.
    return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
           static_cast<UINT>(rect->right) <= width && static_cast<UINT>(rect->bottom) <= height;
}

Surface::Surface(Device* device, ObjectCore* owner, ObjectCore* container, Kind kind, const D3DSURFACE_DESC& desc)
    : Resource(device, owner),
      device_(device),
      container_(container),
      kind_(kind),
      desc_(desc) {}

Surface* Surface::make_device_surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, GLuint renderbuffer) {
    Surface* surface = new Surface(device, device, nullptr, kind, desc);
    surface->renderbuffer_ = renderbuffer;
    surface->device_surface_ = true;
    // The device keeps it for good; the program's references are its own and each holds
    // the device, so it starts with none.
    surface->bind();
    // Dropped only after the bind, so that the surface is already held when its creation reference
    // goes.
    surface->drop();
    return surface;
}

Surface* Surface::make_render_target(Device* device, const D3DSURFACE_DESC& desc, bool lockable) {
    const FormatInfo* info = format_info(desc.Format);
    Surface* surface = new Surface(device, device, nullptr, Kind::RenderTarget, desc);
    surface->lockable_ = lockable;
    // Set here for good, as LockRect sizes its read-back by this pitch without working it out
    // again.
    surface->pitch_ = static_cast<INT>(desc.Width * info->bytes_per_pixel);
    glGenTextures(1, &surface->own_texture_);
    device->bind_scratch_texture(surface->own_texture_);
    // GL's default filter expects a full chain of mip levels; with level 0 as the last, a texture
    // of one level counts as complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->internal_format), static_cast<GLsizei>(desc.Width),
                 static_cast<GLsizei>(desc.Height), 0, info->gl_format, info->gl_type, nullptr);
    return surface;
}

Surface* Surface::make_depth_stencil(Device* device, const D3DSURFACE_DESC& desc) {
    const FormatInfo* info = format_info(desc.Format);
    Surface* surface = new Surface(device, device, nullptr, Kind::DepthStencil, desc);
    glGenRenderbuffers(1, &surface->renderbuffer_);
    // Tells this renderbuffer from one the device lent to make_device_surface, which the
    // destructor must leave alone.
    surface->owns_renderbuffer_ = true;
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, info->internal_format, static_cast<GLsizei>(desc.Width),
                          static_cast<GLsizei>(desc.Height));
    return surface;
}

Surface* Surface::make_offscreen_plain(Device* device, const D3DSURFACE_DESC& desc) {
    Surface* surface = new Surface(device, device, nullptr, Kind::OffscreenPlain, desc);
    const FormatInfo* info = format_info(desc.Format);
    surface->pitch_ = static_cast<INT>(desc.Width * info->bytes_per_pixel);
    // Widened to size_t before the product, so a large surface does not overflow an INT. At 100 ×
    // 50 and 4 bytes a pixel the pitch is 400 and the block 20000 zeroed bytes.
    surface->memory_.assign(static_cast<size_t>(surface->pitch_) * desc.Height, 0);
    return surface;
}

Surface* Surface::make_texture_level(Device* device, TextureStorage* texture, UINT face, UINT level,
                                     const D3DSURFACE_DESC& desc) {
    // The only kind made with a container and no owner: its references count on the texture, and
    // its bits, pitch and locks are asked of the texture too.
    Surface* surface = new Surface(device, nullptr, &texture->core(), Kind::TextureLevel, desc);
    surface->texture_ = texture;
    surface->face_ = face;
    surface->level_ = level;
    return surface;
}

Surface::~Surface() {
    // Deleting needs the device's context current. A texture level or a device surface owns
    // neither name and skips this; a depth buffer passes texture name 0, which glDeleteTextures
    // ignores.
    if ((own_texture_ || owns_renderbuffer_) && device_->make_current()) {
        glDeleteTextures(1, &own_texture_);
        if (owns_renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    }
}

uint64_t Surface::memory_bytes() const {
    if (texture_ || device_surface_) return 0;
    // The first factor is widened because 16384 × 16384 at 16 bytes a pixel is 4294967296, one
    // more than 32 bits can hold.
    return static_cast<uint64_t>(desc_.Width) * desc_.Height * format_info(desc_.Format)->bytes_per_pixel;
}

// A level's lock is recorded in its texture, so a lock made through the texture shows here as
// well; locked_ stays false for a level.
bool Surface::is_locked() const { return texture_ ? texture_->level_locked(face_, level_) : locked_; }

BYTE* Surface::bits() {
    if (kind_ == Kind::TextureLevel) return texture_->level_bits(face_, level_);
    // An offscreen surface has its memory from creation; a back buffer or render target gets it at
    // its first lock and keeps it afterwards.
    return memory_.empty() ? nullptr : memory_.data();
}

INT Surface::pitch() const {
    if (kind_ == Kind::TextureLevel) return texture_->level_pitch(level_);
    return pitch_;
}

// Each call needs a matching unbind_use. Both reach the same count, since container_ is set at
// construction and does not change.
void Surface::bind_use() {
    if (is_device_surface()) return;
    if (container_) container_->bind();
    else bind();
}

void Surface::unbind_use() {
    if (is_device_surface()) return;
    if (container_) container_->unbind();
    else unbind();
}

GLuint Surface::gl_texture() const { return texture_ ? texture_->gl_texture() : own_texture_; }

void Surface::attach(GLenum target, GLenum attachment) const {
    if (renderbuffer_) {
        glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, renderbuffer_);
    } else {
        // GL numbers the six cube faces consecutively from positive X, so face 3 gives
        // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. A render target of its own keeps level_ at 0, its single
        // level.
        const GLenum image = texture_ && texture_->faces() == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face_ : GL_TEXTURE_2D;
        glFramebufferTexture2D(target, attachment, image, gl_texture(), static_cast<GLint>(level_));
    }
}

ULONG Surface::AddRef() {
    if (!container_) return Object::AddRef();
    journal::Call call(journal_name<IDirect3DSurface9>(Method::AddRef));
    call.obj(static_cast<IDirect3DSurface9*>(this));
    return static_cast<ULONG>(call.ret_value(container_->retain()));
}

ULONG Surface::Release() {
    if (!container_) return Object::Release();
    journal::Call call(journal_name<IDirect3DSurface9>(Method::Release));
    call.obj(static_cast<IDirect3DSurface9*>(this));
    // This may destroy the container and the surface with it, so the count is kept in a local and
    // no member is touched afterwards.
    ULONG left = container_->drop();
    return static_cast<ULONG>(call.ret_value(left));
}

HRESULT Surface::GetContainer(REFIID riid, void** ppContainer) {
    journal::Call call("IDirect3DSurface9::GetContainer");
    call.obj(static_cast<IDirect3DSurface9*>(this));
    D3D9_INJECT_OUT(call, "IDirect3DSurface9::GetContainer", ppContainer);
    if (!ppContainer) return call.ret(D3DERR_INVALIDCALL);
    // A texture's level answers for its texture, a back buffer for its swap chain, and
    // every other surface for its device.
    QuietJournal quiet;
    if (texture_) return call.ret(texture_->base_interface()->QueryInterface(riid, ppContainer));
    // The chain clears this pointer when it is destroyed; a back buffer that outlives it then
    // falls through to the device.
    if (swap_chain_) return call.ret(swap_chain_->QueryInterface(riid, ppContainer));
    if (device_->is_back_buffer(this)) {
        IDirect3DSwapChain9* chain = nullptr;
        HRESULT hr = device_->GetSwapChain(0, &chain);
        if (FAILED(hr)) return call.ret(hr);
        // A successful query takes a reference for the caller, so the one GetSwapChain gave is
        // released next, whatever the result.
        hr = chain->QueryInterface(riid, ppContainer);
        chain->Release();
        return call.ret(hr);
    }
    return call.ret(device_->QueryInterface(riid, ppContainer));
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc) {
    journal::Call call("IDirect3DSurface9::GetDesc");
    call.obj(static_cast<IDirect3DSurface9*>(this));
    D3D9_INJECT(call, "IDirect3DSurface9::GetDesc");
    if (!pDesc) return call.ret(D3DERR_INVALIDCALL);
    *pDesc = desc_;
    return call.ret(D3D_OK);
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    journal::Call call("IDirect3DSurface9::LockRect");
    call.obj(static_cast<IDirect3DSurface9*>(this)).arg(Flags);
    D3D9_INJECT(call, "IDirect3DSurface9::LockRect");
    // locked_ refuses a second lock of a surface with its own memory. For a level it is always
    // false, and lock_level gives the answer.
    if (!pLockedRect || locked_ || !rect_inside(pRect, desc_.Width, desc_.Height) || lock_flags_conflict(Flags))
        return call.ret(D3DERR_INVALIDCALL);
    switch (kind_) {
    case Kind::TextureLevel:
        return call.ret(texture_->lock_level(face_, level_, pLockedRect, pRect, Flags));
    case Kind::OffscreenPlain:
        break;
    case Kind::BackBuffer: {
        // Only a back buffer made lockable can be read this way; the rest go through
        // GetRenderTargetData, as on Windows.
        if (!device_->back_buffer_lockable()) return call.ret(D3DERR_INVALIDCALL);
        pitch_ = static_cast<INT>(desc_.Width * 4);
        memory_.resize(static_cast<size_t>(pitch_) * desc_.Height);
        // The whole buffer is read even when pRect names a part: UnlockRect writes all of memory_
        // back, and pixels not read now would be overwritten with old bytes.
        RECT all = {0, 0, static_cast<LONG>(desc_.Width), static_cast<LONG>(desc_.Height)};
        device_->read_back_buffer(all, memory_.data(), pitch_);
        read_only_ = Flags & D3DLOCK_READONLY;
        break;
    }
    case Kind::RenderTarget: {
        // A render target made lockable is read back whole; what the program writes goes
        // back to it at the unlock.
        if (!lockable_ || !device_->make_current()) return call.ret(D3DERR_INVALIDCALL);
        memory_.resize(static_cast<size_t>(pitch_) * desc_.Height);
        device_->read_surface(this, memory_.data(), pitch_);
        // Kept for UnlockRect, which gets no flags and skips the upload after a read-only lock.
        read_only_ = Flags & D3DLOCK_READONLY;
        break;
    }
    case Kind::DepthStencil:
        return call.ret(D3DERR_INVALIDCALL);
    }
    const FormatInfo* info = format_info(desc_.Format);
    // With a pitch of 2560 and 4 bytes a pixel, a rectangle at left 10, top 2 starts at 2 × 2560 +
    // 10 × 4 = 5160.
    size_t offset = pRect ? static_cast<size_t>(pRect->top) * pitch_ + pRect->left * info->bytes_per_pixel : 0;
    pLockedRect->pBits = memory_.data() + offset;
    pLockedRect->Pitch = pitch_;
    // Set after every refusal has returned, so a failed lock leaves nothing to unlock.
    locked_ = true;
    return call.ret(D3D_OK);
}

HRESULT Surface::UnlockRect() {
    journal::Call call("IDirect3DSurface9::UnlockRect");
    call.obj(static_cast<IDirect3DSurface9*>(this));
    D3D9_INJECT(call, "IDirect3DSurface9::UnlockRect");
    if (kind_ == Kind::TextureLevel) return call.ret(texture_->unlock_level(face_, level_));
    if (!locked_) return call.ret(D3DERR_INVALIDCALL);
    locked_ = false;
    // What the program wrote into a lockable back buffer goes back to it.
    if (kind_ == Kind::BackBuffer && !read_only_) device_->write_back_buffer(memory_.data(), pitch_);
    // An offscreen surface needs no such step, as memory_ is its only storage.
    if (kind_ == Kind::RenderTarget && !read_only_ && device_->make_current()) {
        const FormatInfo* info = format_info(desc_.Format);
        device_->bind_scratch_texture(own_texture_);
        // Rows lie in memory_ without padding. Under GL's default alignment of 4, a row of three
        // 2-byte pixels would be read as 8 bytes instead of 6, skewing the image.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(desc_.Width), static_cast<GLsizei>(desc_.Height),
                        info->gl_format, info->gl_type, memory_.data());
    }
    return call.ret(D3D_OK);
}

// Refused for every kind and format, so there is no device context for ReleaseDC to take back.
HRESULT Surface::GetDC(HDC*) {
    journal::Call call("IDirect3DSurface9::GetDC");
    call.obj(static_cast<IDirect3DSurface9*>(this));
    D3D9_INJECT(call, "IDirect3DSurface9::GetDC");
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Surface::ReleaseDC(HDC) {
    journal::Call call("IDirect3DSurface9::ReleaseDC");
    call.obj(static_cast<IDirect3DSurface9*>(this));
    D3D9_INJECT(call, "IDirect3DSurface9::ReleaseDC");
    return call.ret(D3DERR_INVALIDCALL);
}

}  // namespace d3d9
