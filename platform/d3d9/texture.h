// IDirect3DTexture9: a 2D texture with its chain of levels, each a surface.
//
// A lockable texture keeps every level in system memory as Direct3D lays it out; a lock
// hands out that memory and the unlock uploads the rows it covered. The OpenGL texture
// holds what draws sample.
#pragma once

#include "object.h"

#include <epoxy/gl.h>

#include <vector>

namespace d3d9 {

class Device;
class Surface;
struct FormatInfo;

class Texture final : public Object<IDirect3DTexture9> {
public:
    // Validates the arguments of IDirect3DDevice9::CreateTexture and makes the texture.
    static HRESULT create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** texture);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override;
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override;
    HRESULT FreePrivateData(REFGUID refguid) override;
    DWORD SetPriority(DWORD PriorityNew) override;
    DWORD GetPriority() override;
    void PreLoad() override;
    D3DRESOURCETYPE GetType() override;
    DWORD SetLOD(DWORD LODNew) override;
    DWORD GetLOD() override;
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override;
    void GenerateMipSubLevels() override;
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

    // The lock of one level, shared by LockRect and the level's surface.
    HRESULT lock_level(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT unlock_level(UINT level);

    GLuint gl_texture() const { return texture_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    size_t level_count() const { return levels_.size(); }
    D3DPOOL pool() const { return pool_; }
    const FormatInfo& format() const { return *format_; }
    // Copies every level of `source` (same size, format and level count) into this one.
    void copy_from(const Texture& source);
    // The system-memory bytes of a level (of a face, for a cube), as a lock lays them out.
    BYTE* level_bits(GLenum face, UINT level);
    INT level_pitch(UINT level) const { return levels_[level].pitch; }
    DWORD usage() const { return usage_; }
    // Remakes the levels below the first of a texture that makes its own.
    void generate_levels();

private:
    Texture(Device* device);
    ~Texture() override;

    struct Level {
        UINT width;
        UINT height;
        INT pitch;
        std::vector<BYTE> memory;
        Surface* surface = nullptr;
        bool locked = false;
        RECT locked_rect = {};
        bool read_only = false;
    };
    void upload(UINT level, const RECT& rect);

    Device* device_;
    UINT width_ = 0;
    UINT height_ = 0;
    DWORD usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    const FormatInfo* format_ = nullptr;
    std::vector<Level> levels_;
    GLuint texture_ = 0;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autogen_filter_ = D3DTEXF_LINEAR;
};

// Our texture behind a base-texture pointer of the program, or nullptr for none.
Texture* texture_from(IDirect3DBaseTexture9* texture);

}  // namespace d3d9
