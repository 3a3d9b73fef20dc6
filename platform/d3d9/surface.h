// IDirect3DSurface9: the back buffer, the automatic depth buffer, render targets and
// depth buffers of their own, offscreen plain surfaces in system memory, and the levels
// of textures.
//
// A surface that belongs to something (a texture's level, the device's back buffer)
// shares its container's reference count, as in Direct3D 9: AddRef and Release on the
// surface count on the container, and the container destroys the surface with itself.
// A surface that can be drawn into knows the OpenGL image behind it (a texture level or
// a renderbuffer) and attaches it to a framebuffer; the device's own, the back buffer,
// is the device's to bind.
#pragma once

#include "resource.h"

#include <epoxy/gl.h>

#include <vector>

namespace d3d9 {

class Device;
class TextureStorage;

class Surface final : public Resource<Surface, IDirect3DSurface9> {
public:
    enum class Kind { BackBuffer, DepthStencil, OffscreenPlain, TextureLevel, RenderTarget };

    // A surface of the device (back buffer, depth buffer), with a count of its own that
    // starts at 0 and holds the device while it is above; its GL image is the device's
    // renderbuffer, and the device deletes it.
    static Surface* make_device_surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc, GLuint renderbuffer);
    // A render target (a GL texture of one level) or a depth buffer (a renderbuffer) of its
    // own, with a reference count of its own; nullptr when the GL cannot make it.
    static Surface* make_render_target(Device* device, const D3DSURFACE_DESC& desc, bool lockable);
    static Surface* make_depth_stencil(Device* device, const D3DSURFACE_DESC& desc);
    // A standalone surface in system memory, with a reference count of its own.
    static Surface* make_offscreen_plain(Device* device, const D3DSURFACE_DESC& desc);
    // A level of a texture (of one face of a cube), counted on the texture.
    static Surface* make_texture_level(Device* device, TextureStorage* texture, UINT face, UINT level,
                                       const D3DSURFACE_DESC& desc);
    ~Surface() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* phdc) override;
    HRESULT ReleaseDC(HDC hdc) override;

    Kind kind() const { return kind_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    D3DPOOL pool() const { return desc_.Pool; }
    // A level's bytes are its texture's, and the device's own surfaces are counted as the
    // device's: only a surface of its own takes memory of its own.
    uint64_t memory_bytes() const;
    // The system-memory bytes of an offscreen plain surface or of a level of a texture in
    // system memory; nullptr for a surface that has none.
    BYTE* bits();
    INT pitch() const;
    bool is_device_surface() const { return device_surface_; }
    // Whether a lock of the surface (or of its level through its texture) is open.
    bool is_locked() const;
    bool is_render_target() const { return desc_.Usage & D3DUSAGE_RENDERTARGET; }
    bool is_depth_stencil() const { return desc_.Usage & D3DUSAGE_DEPTHSTENCIL; }
    TextureStorage* texture() const { return texture_; }
    UINT face() const { return face_; }
    UINT level() const { return level_; }
    // The device's uses of the surface keep what owns it alive: the texture of a level, the
    // surface itself otherwise (the device's own surfaces need nothing).
    void bind_use();
    void unbind_use();
    // A reference for the program, counted where AddRef counts it.
    void hold() { container_ ? container_->retain() : retain(); }
    // The additional swap chain whose back buffer this is, GetContainer's answer; nullptr
    // once the chain is gone.
    void set_swap_chain(IDirect3DSwapChain9* chain) { swap_chain_ = chain; }
    // Attaches the surface's GL image to the framebuffer bound at `target`.
    void attach(GLenum target, GLenum attachment) const;
    GLuint gl_texture() const;

private:
    Surface(Device* device, ObjectCore* owner, ObjectCore* container, Kind kind, const D3DSURFACE_DESC& desc);

    Device* device_;
    ObjectCore* container_;  // the object whose count this surface shares, or nullptr
    Kind kind_;
    D3DSURFACE_DESC desc_;
    TextureStorage* texture_ = nullptr;
    UINT face_ = 0;
    UINT level_ = 0;
    GLuint own_texture_ = 0;       // a render target of its own
    GLuint renderbuffer_ = 0;      // a depth buffer, or the device's back buffer
    bool owns_renderbuffer_ = false;
    bool device_surface_ = false;  // the back buffer or the automatic depth buffer
    bool lockable_ = false;
    bool read_only_ = false;
    std::vector<BYTE> memory_;  // offscreen plain surfaces, and back-buffer read-backs
    INT pitch_ = 0;
    bool locked_ = false;
    IDirect3DSwapChain9* swap_chain_ = nullptr;
};

// Whether a rectangle lies inside a width × height surface; a null one stands for all of it.
bool rect_inside(const RECT* rect, UINT width, UINT height);

}  // namespace d3d9
