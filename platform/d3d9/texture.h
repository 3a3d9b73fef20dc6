// IDirect3DTexture9 and IDirect3DCubeTexture9: textures with their chains of levels (six
// chains for a cube, one per face), each level a surface.
//
// Both keep their levels in a TextureStorage, the part the device binds and samples. A
// lockable texture keeps every level in system memory as Direct3D lays it out; a lock
// hands out that memory and the unlock uploads the rows it covered. The OpenGL texture
// holds what draws sample. A cube's faces are in Direct3D's order, which is OpenGL's, and
// each face's first row is its top row in both.
#pragma once

#include "resource.h"

#include <epoxy/gl.h>

#include <vector>

namespace d3d9 {

class Device;
class Surface;
struct FormatInfo;

class TextureStorage {
public:
    virtual ~TextureStorage();

    // The COM object the storage belongs to, whose count and bindings keep it alive.
    virtual ObjectCore& core() = 0;
    virtual IDirect3DBaseTexture9* base_interface() = 0;
    void bind() { core().bind(); }
    void unbind() { core().unbind(); }
    ULONG retain() { return core().retain(); }

    // The lock of one level of one face, shared by LockRect and the level's surface.
    HRESULT lock_level(UINT face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT unlock_level(UINT face, UINT level);

    GLuint gl_texture() const { return texture_; }
    GLenum gl_target() const { return volume_ ? GL_TEXTURE_3D : faces_ == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    UINT faces() const { return faces_; }
    size_t level_count() const { return level_count_; }
    D3DPOOL pool() const { return pool_; }
    DWORD usage() const { return usage_; }
    const FormatInfo& format() const { return *format_; }
    // Copies `count` levels of `source` from its level `first` into this one's from 0, of
    // the same sizes, on every face.
    void copy_levels_from(const TextureStorage& source, UINT first, UINT count);
    UINT level_width(UINT level) const { return levels_[level].width; }
    bool level_locked(UINT face, UINT level) const { return levels_[face * level_count_ + level].locked; }
    UINT level_height(UINT level) const { return levels_[level].height; }
    // Writes a rectangle of a level from rows `pitch` bytes apart in the level's own layout
    // (rows of blocks for a compressed format), and uploads it.
    void write_level(UINT face, UINT level, const RECT& rect, const BYTE* bits, INT pitch);
    // The system-memory bytes of a level of a face, as a lock lays them out; nullptr for a
    // texture that lives in the GL alone.
    BYTE* level_bits(UINT face, UINT level);
    INT level_pitch(UINT level) const { return levels_[level].pitch; }
    // Remakes the levels below the first of a texture that makes its own.
    void generate_levels();
    // What IDirect3DBaseTexture9's methods read and set.
    DWORD set_lod(DWORD lod);
    DWORD lod() const { return lod_; }
    DWORD shown_level_count() const;
    // The bytes every level of every face takes.
    virtual uint64_t memory_bytes() const;
    HRESULT set_autogen_filter(D3DTEXTUREFILTERTYPE filter);
    D3DTEXTUREFILTERTYPE autogen_filter() const { return autogen_filter_; }

protected:
    explicit TextureStorage(Device* device) : device_(device) {}
    // Checks the arguments every texture's Create* shares and lays out the levels; then
    // build() makes the surfaces and the GL texture.
    static HRESULT check(UINT width, UINT height, UINT* levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    void build(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, UINT faces);

    HRESULT level_desc(UINT level, D3DSURFACE_DESC* desc) const;
    HRESULT surface_of(UINT face, UINT level, IDirect3DSurface9** surface);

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
    Level& level_of(UINT face, UINT level) { return levels_[face * level_count_ + level]; }
    void upload(UINT face, UINT level, const RECT& rect);

    Device* device_;
    UINT width_ = 0;
    UINT height_ = 0;
    UINT faces_ = 1;
    bool volume_ = false;  // a volume texture's, whose levels are its own (volume.h)
    size_t level_count_ = 0;
    DWORD usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    const FormatInfo* format_ = nullptr;
    std::vector<Level> levels_;  // face by face, each face's levels in order
    GLuint texture_ = 0;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE autogen_filter_ = D3DTEXF_LINEAR;
};

// IDirect3DBaseTexture9's methods, for a Derived that is also a TextureStorage.
template <class Derived, class I>
class BaseTexture : public Resource<Derived, I> {
public:
    DWORD SetLOD(DWORD LODNew) override {
        journal::Call call(journal_name<I>(Method::SetLOD));
        call.obj(this->self()).arg(LODNew);
        return static_cast<DWORD>(call.ret_value(storage().set_lod(LODNew)));
    }
    DWORD GetLOD() override {
        journal::Call call(journal_name<I>(Method::GetLOD));
        call.obj(this->self());
        return static_cast<DWORD>(call.ret_value(storage().lod()));
    }
    DWORD GetLevelCount() override {
        journal::Call call(journal_name<I>(Method::GetLevelCount));
        call.obj(this->self());
        return static_cast<DWORD>(call.ret_value(storage().shown_level_count()));
    }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) override {
        const char* name = journal_name<I>(Method::SetAutoGenFilterType);
        journal::Call call(name);
        call.obj(this->self()).arg(static_cast<unsigned>(FilterType));
        D3D9_INJECT(call, name);
        return call.ret(storage().set_autogen_filter(FilterType));
    }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override {
        journal::Call call(journal_name<I>(Method::GetAutoGenFilterType));
        call.obj(this->self());
        return static_cast<D3DTEXTUREFILTERTYPE>(call.ret_value(storage().autogen_filter()));
    }
    void GenerateMipSubLevels() override {
        journal::Call call(journal_name<I>(Method::GenerateMipSubLevels));
        call.obj(this->self()).done();
        storage().generate_levels();
    }

protected:
    using Resource<Derived, I>::Resource;

private:
    TextureStorage& storage() { return *static_cast<Derived*>(this); }
};

class Texture final : public BaseTexture<Texture, IDirect3DTexture9>, public TextureStorage {
public:
    // Validates the arguments of IDirect3DDevice9::CreateTexture and makes the texture.
    static HRESULT create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** texture);

    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;
    HRESULT AddDirtyRect(const RECT* pDirtyRect) override;

    ObjectCore& core() override { return *this; }
    IDirect3DBaseTexture9* base_interface() override { return static_cast<IDirect3DTexture9*>(this); }

private:
    explicit Texture(Device* device);
    ~Texture() override = default;
};

class CubeTexture final : public BaseTexture<CubeTexture, IDirect3DCubeTexture9>, public TextureStorage {
public:
    // Validates the arguments of IDirect3DDevice9::CreateCubeTexture and makes the texture.
    static HRESULT create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          CubeTexture** texture);

    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    HRESULT LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT* pDirtyRect) override;

    ObjectCore& core() override { return *this; }
    IDirect3DBaseTexture9* base_interface() override { return static_cast<IDirect3DCubeTexture9*>(this); }

private:
    explicit CubeTexture(Device* device);
    ~CubeTexture() override = default;
};

// Our texture behind a base-texture pointer of the program, or nullptr for none.
TextureStorage* texture_from(IDirect3DBaseTexture9* texture);

}  // namespace d3d9
