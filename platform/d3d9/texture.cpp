// Textures: creation with their level chain, per-level locks, and uploads on unlock.
#include "texture.h"

#include "device.h"
#include "direct3d.h"
#include "format.h"
#include "surface.h"

#include <algorithm>

namespace d3d9 {

Texture* texture_from(IDirect3DBaseTexture9* texture) {
    return texture ? static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture)) : nullptr;
}

Texture::Texture(Device* device)
    : Object(device, "IDirect3DTexture9::AddRef", "IDirect3DTexture9::Release"), device_(device) {}

Texture::~Texture() {
    for (Level& level : levels_) delete level.surface;
    if (texture_ && device_->make_current()) glDeleteTextures(1, &texture_);
}

HRESULT Texture::create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** result) {
    const DWORD known_usage = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                              D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP | D3DUSAGE_SOFTWAREPROCESSING |
                              D3DUSAGE_WRITEONLY;
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
    if (usage & ~known_usage) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    const FormatInfo* info = format_info(format);
    if (!info || info->depth) return D3DERR_INVALIDCALL;
    // Depth textures are not offered. Render targets live in the default pool, and so do
    // dynamic textures, as Direct3D 9 requires.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->render_target || (usage & D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;

    UINT full_chain = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) ++full_chain;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1) return D3DERR_INVALIDCALL;
        levels = full_chain;
    }
    if (levels == 0) levels = full_chain;
    if (levels > full_chain) return D3DERR_INVALIDCALL;

    Texture* texture = new Texture(device);
    texture->width_ = width;
    texture->height_ = height;
    texture->usage_ = usage;
    texture->pool_ = pool;
    texture->format_ = info;
    texture->levels_.resize(levels);
    for (UINT i = 0; i < levels; ++i) {
        Level& level = texture->levels_[i];
        level.width = std::max(width >> i, 1u);
        level.height = std::max(height >> i, 1u);
        level.pitch = static_cast<INT>(level.width * info->bytes_per_pixel);
        // A render target lives in the GL alone: no lock reaches it.
        if (!(usage & D3DUSAGE_RENDERTARGET)) level.memory.assign(static_cast<size_t>(level.pitch) * level.height, 0);
        D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                level.width, level.height};
        level.surface = Surface::make_texture_level(device, texture, i, desc);
    }
    // System-memory and scratch textures are never sampled; they need no GL texture.
    if (pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED) {
        device->make_current();
        glGenTextures(1, &texture->texture_);
        device->bind_scratch_texture(texture->texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        for (UINT i = 0; i < levels; ++i) {
            const Level& level = texture->levels_[i];
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(info->internal_format),
                         static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height), 0, info->gl_format,
                         info->gl_type, level.memory.empty() ? nullptr : level.memory.data());
        }
    }
    *result = texture;
    return D3D_OK;
}

HRESULT Texture::QueryInterface(REFIID riid, void** object) {
    journal::Call call("IDirect3DTexture9::QueryInterface");
    call.obj(static_cast<IDirect3DTexture9*>(this));
    return call.ret(query_interface(static_cast<IDirect3DTexture9*>(this), riid, object,
                                    {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DBaseTexture9,
                                     &IID_IDirect3DTexture9}));
}

HRESULT Texture::GetDevice(IDirect3DDevice9** ppDevice) {
    journal::Call call("IDirect3DTexture9::GetDevice");
    call.obj(static_cast<IDirect3DTexture9*>(this));
    if (!ppDevice) return call.ret(D3DERR_INVALIDCALL);
    device_->retain();
    *ppDevice = device_;
    return call.ret(D3D_OK);
}

HRESULT Texture::SetPrivateData(REFGUID, const void*, DWORD, DWORD) { return E_NOTIMPL; }
HRESULT Texture::GetPrivateData(REFGUID, void*, DWORD*) { return D3DERR_NOTFOUND; }
HRESULT Texture::FreePrivateData(REFGUID) { return D3DERR_NOTFOUND; }
DWORD Texture::SetPriority(DWORD) { return 0; }
DWORD Texture::GetPriority() { return 0; }
void Texture::PreLoad() {}
D3DRESOURCETYPE Texture::GetType() { return D3DRTYPE_TEXTURE; }

DWORD Texture::SetLOD(DWORD LODNew) {
    journal::Call call("IDirect3DTexture9::SetLOD");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(LODNew);
    DWORD old = lod_;
    // Only managed textures have a level of detail; the others keep 0.
    if (pool_ == D3DPOOL_MANAGED && device_->make_current()) {
        lod_ = std::min<DWORD>(LODNew, static_cast<DWORD>(levels_.size() - 1));
        device_->bind_scratch_texture(texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(lod_));
    }
    return static_cast<DWORD>(call.ret_value(old));
}

DWORD Texture::GetLOD() { return lod_; }

DWORD Texture::GetLevelCount() {
    journal::Call call("IDirect3DTexture9::GetLevelCount");
    call.obj(static_cast<IDirect3DTexture9*>(this));
    // A texture that makes its own levels shows the program only the first.
    DWORD count = (usage_ & D3DUSAGE_AUTOGENMIPMAP) ? 1 : static_cast<DWORD>(levels_.size());
    return static_cast<DWORD>(call.ret_value(count));
}

HRESULT Texture::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) {
    journal::Call call("IDirect3DTexture9::SetAutoGenFilterType");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(static_cast<unsigned>(FilterType));
    if (FilterType == D3DTEXF_NONE || FilterType > D3DTEXF_ANISOTROPIC) return call.ret(D3DERR_INVALIDCALL);
    autogen_filter_ = FilterType;
    return call.ret(D3D_OK);
}

D3DTEXTUREFILTERTYPE Texture::GetAutoGenFilterType() { return autogen_filter_; }

void Texture::GenerateMipSubLevels() {
    journal::Call call("IDirect3DTexture9::GenerateMipSubLevels");
    call.obj(static_cast<IDirect3DTexture9*>(this));
    call.done();
    generate_levels();
}

void Texture::generate_levels() {
    if (!(usage_ & D3DUSAGE_AUTOGENMIPMAP) || !texture_ || !device_->make_current()) return;
    device_->bind_scratch_texture(texture_);
    glGenerateMipmap(GL_TEXTURE_2D);
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    journal::Call call("IDirect3DTexture9::GetLevelDesc");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level);
    if (!pDesc || Level >= levels_.size()) return call.ret(D3DERR_INVALIDCALL);
    *pDesc = levels_[Level].surface->desc();
    return call.ret(D3D_OK);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    journal::Call call("IDirect3DTexture9::GetSurfaceLevel");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DTexture9::GetSurfaceLevel");
    if (!ppSurfaceLevel || Level >= levels_.size()) return call.ret(D3DERR_INVALIDCALL);
    retain();
    *ppSurfaceLevel = levels_[Level].surface;
    return call.ret(D3D_OK);
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    journal::Call call("IDirect3DTexture9::LockRect");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level).arg(Flags);
    D3D9_INJECT(call, "IDirect3DTexture9::LockRect");
    return call.ret(lock_level(Level, pLockedRect, pRect, Flags));
}

HRESULT Texture::UnlockRect(UINT Level) {
    journal::Call call("IDirect3DTexture9::UnlockRect");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DTexture9::UnlockRect");
    return call.ret(unlock_level(Level));
}

HRESULT Texture::AddDirtyRect(const RECT*) {
    journal::Call call("IDirect3DTexture9::AddDirtyRect");
    call.obj(static_cast<IDirect3DTexture9*>(this));
    return call.ret(D3D_OK);
}

HRESULT Texture::lock_level(UINT index, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || index >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& level = levels_[index];
    if (level.locked || !rect_inside(rect, level.width, level.height)) return D3DERR_INVALIDCALL;
    // A default-pool texture is lockable only when it was made dynamic.
    if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    if ((usage_ & D3DUSAGE_AUTOGENMIPMAP) && index > 0) return D3DERR_INVALIDCALL;
    RECT whole = {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    level.locked_rect = rect ? *rect : whole;
    level.locked = true;
    level.read_only = flags & D3DLOCK_READONLY;
    locked->Pitch = level.pitch;
    locked->pBits = level.memory.data() + static_cast<size_t>(level.locked_rect.top) * level.pitch +
                    static_cast<size_t>(level.locked_rect.left) * format_->bytes_per_pixel;
    return D3D_OK;
}

HRESULT Texture::unlock_level(UINT index) {
    if (index >= levels_.size() || !levels_[index].locked) return D3DERR_INVALIDCALL;
    Level& level = levels_[index];
    level.locked = false;
    if (!level.read_only && texture_) {
        upload(index, level.locked_rect);
        if (index == 0) generate_levels();
    }
    return D3D_OK;
}

void Texture::upload(UINT index, const RECT& rect) {
    const Level& level = levels_[index];
    if (!device_->make_current()) return;
    device_->bind_scratch_texture(texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.width));
    const BYTE* first = level.memory.data() + static_cast<size_t>(rect.top) * level.pitch +
                        static_cast<size_t>(rect.left) * format_->bytes_per_pixel;
    // Row 0 of a Direct3D surface is its top row, and so is row 0 of the GL texture: the
    // rasteriser is set up so that both agree, and texture coordinate (0, 0) is the first
    // texel of the first row.
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, format_->gl_format, format_->gl_type, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

BYTE* Texture::level_bits(GLenum, UINT level) {
    // A texture that lives in the GL alone has nothing a program could read.
    if (levels_[level].memory.empty()) return nullptr;
    return levels_[level].memory.data();
}

void Texture::copy_from(const Texture& source) {
    for (size_t i = 0; i < levels_.size(); ++i) {
        levels_[i].memory = source.levels_[i].memory;
        if (texture_) {
            RECT whole = {0, 0, static_cast<LONG>(levels_[i].width), static_cast<LONG>(levels_[i].height)};
            upload(static_cast<UINT>(i), whole);
        }
    }
}

}  // namespace d3d9
