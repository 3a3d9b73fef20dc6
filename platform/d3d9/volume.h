// IDirect3DVolumeTexture9 and its levels, IDirect3DVolume9: textures of slices, sampled
// with three coordinates.
//
// The storage part the device binds is a TextureStorage of target GL_TEXTURE_3D; the
// levels are kept here, each in system memory as a lock lays it out (rows, then slices,
// front slice first), and an unlock uploads the box it covered.
#pragma once

#include "texture.h"

#include <vector>

namespace d3d9 {

class VolumeTexture;

// A level: no resource, but it keeps private data as one does.
class Volume final : public DeviceChild<Volume, IDirect3DVolume9> {
public:
    Volume(Device* device, VolumeTexture* texture, UINT level, const D3DVOLUME_DESC& desc);

    // A level shares its texture's count.
    ULONG AddRef() override;
    ULONG Release() override;
    void hold();
    HRESULT SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) override;
    HRESULT GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override;
    HRESULT FreePrivateData(REFGUID refguid) override;
    HRESULT GetContainer(REFIID riid, void** ppContainer) override;
    HRESULT GetDesc(D3DVOLUME_DESC* pDesc) override;
    HRESULT LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox() override;

    const D3DVOLUME_DESC& desc() const { return desc_; }

private:
    VolumeTexture* texture_;
    UINT level_;
    D3DVOLUME_DESC desc_;
    PrivateData private_data_;
};

class VolumeTexture final : public BaseTexture<VolumeTexture, IDirect3DVolumeTexture9>, public TextureStorage {
public:
    // Validates the arguments of IDirect3DDevice9::CreateVolumeTexture and makes the texture.
    static HRESULT create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture);
    // The largest edge a volume may have, as MaxVolumeExtent says.
    static constexpr UINT kMaxExtent = 256;

    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;
    HRESULT GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    HRESULT LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) override;
    HRESULT UnlockBox(UINT Level) override;
    HRESULT AddDirtyBox(const D3DBOX* pDirtyBox) override;

    ObjectCore& core() override { return *this; }
    IDirect3DBaseTexture9* base_interface() override { return static_cast<IDirect3DVolumeTexture9*>(this); }

    // The lock of one level, shared by LockBox and the level's volume.
    HRESULT lock_box(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT unlock_box(UINT level);
    UINT depth() const { return depth_; }
    uint64_t memory_bytes() const override;
    // Copies every level of `source` (same shape) into this one, as UpdateTexture does.
    void copy_volume_from(const VolumeTexture& source);

private:
    explicit VolumeTexture(Device* device);
    ~VolumeTexture() override;
    void upload(UINT level, const D3DBOX& box);

    struct Slices {
        UINT width, height, depth;
        INT row_pitch, slice_pitch;
        std::vector<BYTE> memory;
        Volume* volume = nullptr;
        bool locked = false;
        bool read_only = false;
        D3DBOX box = {};
    };
    UINT depth_ = 0;
    std::vector<Slices> slices_;  // one per level
};

}  // namespace d3d9
