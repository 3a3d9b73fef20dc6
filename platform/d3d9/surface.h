// IDirect3DSurface9: the back buffer, the automatic depth buffer, offscreen plain
// surfaces in system memory, and the levels of textures.
//
// A surface that belongs to something (a texture's level, the device's back buffer)
// shares its container's reference count, as in Direct3D 9: AddRef and Release on the
// surface count on the container, and the container destroys the surface with itself.
#pragma once

#include "object.h"

#include <vector>

namespace d3d9 {

class Device;
class Texture;

class Surface final : public Object<IDirect3DSurface9> {
public:
    enum class Kind { BackBuffer, DepthStencil, OffscreenPlain, TextureLevel };

    // A surface of the device (back buffer, depth buffer), counted on the device.
    static Surface* make_device_surface(Device* device, Kind kind, const D3DSURFACE_DESC& desc);
    // A standalone surface in system memory, with a reference count of its own.
    static Surface* make_offscreen_plain(Device* device, const D3DSURFACE_DESC& desc);
    // A level of a texture, counted on the texture.
    static Surface* make_texture_level(Device* device, Texture* texture, UINT level, const D3DSURFACE_DESC& desc);
    ~Surface() override;

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override;
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override;
    HRESULT FreePrivateData(REFGUID refguid) override;
    DWORD SetPriority(DWORD PriorityNew) override;
    DWORD GetPriority() override;
    void PreLoad() override;
    D3DRESOURCETYPE GetType() override;
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;
    HRESULT GetDC(HDC* phdc) override;
    HRESULT ReleaseDC(HDC hdc) override;

    Kind kind() const { return kind_; }
    const D3DSURFACE_DESC& desc() const { return desc_; }
    // The system-memory bytes of an offscreen plain surface.
    BYTE* bits() { return memory_.data(); }
    INT pitch() const { return pitch_; }

private:
    Surface(Device* device, ObjectCore* owner, ObjectCore* container, Kind kind, const D3DSURFACE_DESC& desc);

    Device* device_;
    ObjectCore* container_;  // the object whose count this surface shares, or nullptr
    Kind kind_;
    D3DSURFACE_DESC desc_;
    Texture* texture_ = nullptr;
    UINT level_ = 0;
    std::vector<BYTE> memory_;  // offscreen plain surfaces, and back-buffer read-backs
    INT pitch_ = 0;
    bool locked_ = false;
};

// Whether a rectangle lies inside a width × height surface; a null one stands for all of it.
bool rect_inside(const RECT* rect, UINT width, UINT height);

}  // namespace d3d9
