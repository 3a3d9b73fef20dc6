// Textures and cube textures: creation with their level chains, per-level locks, and
// uploads on unlock, shared through their storage.
#include "texture.h"

#include "blocks.h"
#include "device.h"
#include "direct3d.h"
#include "format.h"
#include "surface.h"
#include "volume.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

// Returns the TextureStorage half of a texture that the program knows only by its base interface,
// or nullptr for a null pointer. GetType picks the concrete class, and anything that is neither
// cube nor volume is taken as a plain Texture. The casts are unchecked, so the pointer must come
// from one of this library's own textures.
TextureStorage* texture_from(IDirect3DBaseTexture9* texture) {
    if (!texture) return nullptr;
    QuietJournal quiet;  // the device asking, not the program
    // Asked once: SetTexture comes here in every frame.
    const D3DRESOURCETYPE type = texture->GetType();
    // The cast goes down in two steps, interface first and class second, and the return converts
    // to the TextureStorage base. That base is a second parent beside the COM interface, so its
    // address differs from the one passed in and the compiler has to adjust it.
    if (type == D3DRTYPE_CUBETEXTURE)
        return static_cast<CubeTexture*>(static_cast<IDirect3DCubeTexture9*>(texture));
    if (type == D3DRTYPE_VOLUMETEXTURE)
        return static_cast<VolumeTexture*>(static_cast<IDirect3DVolumeTexture9*>(texture));
    return static_cast<Texture*>(static_cast<IDirect3DTexture9*>(texture));
}

// ---- Storage ----------------------------------------------------------------------------

TextureStorage::~TextureStorage() {
    // The storage owns the surfaces of its levels through plain pointers, so they go here with it.
    for (Level& level : levels_) delete level.surface;
    // A texture without a GL name, such as a system-memory one, skips the context switch
    // altogether. The name can be deleted only while the device's context is current.
    if (texture_ && device_->make_current()) glDeleteTextures(1, &texture_);
}

// Validates without making anything, so a failed create has nothing to undo. `levels` is both
// input and output: 0 asks for the full chain, and on success it holds the count that build() must
// be given.
HRESULT TextureStorage::check(UINT width, UINT height, UINT* levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    const DWORD known_usage = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC |
                              D3DUSAGE_AUTOGENMIPMAP | D3DUSAGE_DMAP | D3DUSAGE_SOFTWAREPROCESSING |
                              D3DUSAGE_WRITEONLY;
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
    if (usage & ~known_usage) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    const FormatInfo* info = format_info(format);
    // An unknown format has no entry and is refused together with the depth formats. After this
    // line `info` can be used without a test.
    if (!info || info->depth) return D3DERR_INVALIDCALL;
    // Depth textures are not offered. Render targets live in the default pool, and so do
    // dynamic textures, as Direct3D 9 requires.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
    // A render target needs the default pool and a format that can be drawn into, and it cannot be
    // dynamic as well.
    if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !info->render_target || (usage & D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    // Of the pools, only the managed one is refused for dynamic usage here; system memory and
    // scratch pass.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;

    // Counts the levels down to 1x1 by halving the longer side: 256x64 goes 256, 128, 64, 32, 16,
    // 8, 4, 2, 1, which makes 9 levels.
    UINT full_chain = 1;
    for (UINT size = std::max(width, height); size > 1; size >>= 1) ++full_chain;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        // With automatic levels the program may ask for 0 or 1. An explicit longer chain
        // contradicts the usage and fails.
        if (*levels > 1) return D3DERR_INVALIDCALL;
        // A format whose levels the GL cannot make keeps its first alone (D3DOK_NOAUTOGEN).
        *levels = generates_levels(*info) ? full_chain : 1;
    }
    if (*levels == 0) *levels = full_chain;
    // More levels than halving can give is an error, not something to clamp: 10 levels for a
    // 256x64 texture fail.
    if (*levels > full_chain) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Lays out the levels, makes their surfaces and, for pools that can be sampled, the GL texture.
// The arguments must have passed check(), since neither the format entry nor the level count is
// tested again. The fields are set first because level_of() needs level_count_ and gl_target()
// needs faces_.
void TextureStorage::build(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           UINT faces) {
    const FormatInfo* info = format_info(format);
    width_ = width;
    height_ = height;
    faces_ = faces;
    level_count_ = levels;
    usage_ = usage;
    pool_ = pool;
    format_ = info;
    // One flat array, face by face: with 5 levels, level 1 of face 2 is entry 2 * 5 + 1 = 11.
    levels_.resize(static_cast<size_t>(faces) * levels);
    for (UINT face = 0; face < faces; ++face) {
        for (UINT i = 0; i < levels; ++i) {
            Level& level = level_of(face, i);
            // The shorter side reaches 1 before the longer one and must stay there. Level 7 of
            // 256x64 is 2x1, as 64 >> 7 would give 0.
            level.width = std::max(width >> i, 1u);
            level.height = std::max(height >> i, 1u);
            // A compressed level's rows are rows of blocks, a partial block at its edges.
            const unsigned block = block_bytes(format);
            // Rows are packed with no padding. A 10 texel wide compressed level has (10 + 3) / 4 =
            // 3 blocks per row, so 24 bytes at 8 bytes per block; uncompressed at 4 bytes per
            // pixel it has 40.
            level.pitch = static_cast<INT>(block ? (level.width + 3) / 4 * block : level.width * info->bytes_per_pixel);
            const UINT rows = block ? (level.height + 3) / 4 : level.height;
            // A render target lives in the GL alone: no lock reaches it.
            if (!(usage & D3DUSAGE_RENDERTARGET)) level.memory.assign(static_cast<size_t>(level.pitch) * rows, 0);
            D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                                    level.width, level.height};
            // The surface is told its storage, face and level rather than given a pointer into
            // levels_. The storage deletes it in its destructor.
            level.surface = Surface::make_texture_level(device_, this, face, i, desc);
        }
    }
    // System-memory and scratch textures are never sampled; they need no GL texture.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) return;
    const GLenum target = gl_target();
    device_->make_current();
    glGenTextures(1, &texture_);
    device_->bind_scratch_texture(texture_, target);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is far above any real chain. Without this limit a shorter chain
    // would count as incomplete when sampled with mipmaps.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    // The swizzle maps the channels as GL stores them to those a shader should read, so the texel
    // data needs no rearranging for it.
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
    // Rows in level memory are tightly packed. With GL's default alignment of 4, a row of three
    // 16-bit texels would be read as 8 bytes instead of 6, and each later row would be shifted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (UINT face = 0; face < faces; ++face) {
        // GL numbers the six face targets consecutively, so adding the face index selects the
        // face: 0 is positive X, 1 negative X, 2 positive Y.
        const GLenum image = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (UINT i = 0; i < levels; ++i) {
            const Level& level = level_of(face, i);
            // Blocks of zeros are black: so are the texels that stand for them.
            const bool blocks = block_bytes(format) != 0;
            // A null pointer allocates the level without filling it. That serves render targets,
            // which have no memory, and compressed formats, whose blocks cannot be passed as
            // texels and are decoded by upload() just below.
            glTexImage2D(image, static_cast<GLint>(i), static_cast<GLint>(info->internal_format),
                         static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height), 0, info->gl_format,
                         info->gl_type, level.memory.empty() || blocks ? nullptr : level.memory.data());
            if (blocks && !level.memory.empty()) {
                RECT whole = {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
                upload(face, i, whole);
            }
        }
    }
}

// Sets the most detailed level that may be sampled and returns the previous one, as SetLOD must.
// If the pool is not managed or the context cannot be made current, the value stays as it was and
// is still returned.
DWORD TextureStorage::set_lod(DWORD lod) {
    DWORD old = lod_;
    // Only managed textures have a level of detail; the others keep 0.
    if (pool_ == D3DPOOL_MANAGED && device_->make_current()) {
        // Clamped to the last level: 9 on a chain of 5 levels becomes 4.
        lod_ = std::min<DWORD>(lod, static_cast<DWORD>(level_count_ - 1));
        device_->bind_scratch_texture(texture_, gl_target());
        // Moving the GL base level is what hides the larger levels; their texels stay in the
        // texture, so a lower value brings them back without an upload.
        glTexParameteri(gl_target(), GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(lod_));
    }
    return old;
}

// Accepts the filters from point to anisotropic. A refused value leaves the earlier one in place.
HRESULT TextureStorage::set_autogen_filter(D3DTEXTUREFILTERTYPE filter) {
    if (filter == D3DTEXF_NONE || filter > D3DTEXF_ANISOTROPIC) return D3DERR_INVALIDCALL;
    autogen_filter_ = filter;
    return D3D_OK;
}

// Worked out from pitch and rows rather than from the size of the memory vectors, so a render
// target, whose vectors are empty, is counted too. Compressed levels count rows of blocks: a
// height of 10 gives 3.
uint64_t TextureStorage::memory_bytes() const {
    uint64_t bytes = 0;
    const bool blocks = block_bytes(format_->format) != 0;
    for (const Level& level : levels_)
        bytes += static_cast<uint64_t>(level.pitch) * (blocks ? (level.height + 3) / 4 : level.height);
    return bytes;
}

DWORD TextureStorage::shown_level_count() const {
    // A texture that makes its own levels shows the program only the first.
    return (usage_ & D3DUSAGE_AUTOGENMIPMAP) ? 1 : static_cast<DWORD>(level_count_);
}

// All faces have the same level sizes, so the entries of face 0, the first in levels_, answer for
// every face.
HRESULT TextureStorage::level_desc(UINT level, D3DSURFACE_DESC* desc) const {
    // The levels a texture makes itself are out of the program's reach.
    if (!desc || level >= shown_level_count()) return D3DERR_INVALIDCALL;
    *desc = levels_[level].surface->desc();
    return D3D_OK;
}

// Hands out the level's existing surface and takes a reference on the texture for it, because the
// texture owns the surface. Nothing is retained and the output is left alone when an argument is
// bad.
HRESULT TextureStorage::surface_of(UINT face, UINT level, IDirect3DSurface9** surface) {
    if (!surface || face >= faces_ || level >= shown_level_count()) return D3DERR_INVALIDCALL;
    retain();
    *surface = level_of(face, level).surface;
    return D3D_OK;
}

// Does nothing unless the texture has automatic levels, more than one of them and a GL object.
// Callers can therefore call it after any change to level 0 without checking first.
void TextureStorage::generate_levels() {
    if (!(usage_ & D3DUSAGE_AUTOGENMIPMAP) || level_count_ < 2 || !texture_ || !device_->make_current()) return;
    device_->bind_scratch_texture(texture_, gl_target());
    glGenerateMipmap(gl_target());
}

// Hands out a pointer straight into the level's system memory and records the rectangle, which
// unlock_level() later uploads. All tests come before the first change to the level, so a failed
// lock leaves it unlocked and unchanged.
HRESULT TextureStorage::lock_level(UINT face, UINT index, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || face >= faces_ || index >= level_count_) return D3DERR_INVALIDCALL;
    Level& level = level_of(face, index);
    // A level holds one lock at a time, even for rectangles that do not overlap, because there is
    // room for only one locked_rect.
    if (level.locked || !rect_inside(rect, level.width, level.height) || lock_flags_conflict(flags))
        return D3DERR_INVALIDCALL;
    // A default-pool texture is lockable only when it was made dynamic.
    if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    // Levels the texture makes itself would be overwritten by the next generation, so only the
    // first can be locked.
    if ((usage_ & D3DUSAGE_AUTOGENMIPMAP) && index > 0) return D3DERR_INVALIDCALL;
    RECT whole = {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
    const unsigned block = block_bytes(format_->format);
    // A compressed level is locked in whole blocks: a rectangle's corners are on block
    // boundaries or on the level's edge.
    if (block && rect) {
        // Right and bottom may also end at the level's edge, where the last block is partial. On a
        // 10 texel wide level, 4 to 10 is accepted and 4 to 9 is not.
        auto on_edge = [](LONG v, UINT size) { return v % 4 == 0 || v == static_cast<LONG>(size); };
        if (rect->left % 4 || rect->top % 4 || !on_edge(rect->right, level.width) || !on_edge(rect->bottom, level.height))
            return D3DERR_INVALIDCALL;
    }
    level.locked_rect = rect ? *rect : whole;
    level.locked = true;
    // Remembered for the unlock, which skips the upload when the program only read.
    level.read_only = flags & D3DLOCK_READONLY;
    locked->Pitch = level.pitch;
    // The pointer addresses the rectangle's first texel or block, while the pitch stays that of
    // the whole level. With 8-byte blocks and a pitch of 32, left 8 and top 4 give 1 * 32 + 2 * 8
    // = 48 bytes.
    locked->pBits = block ? level.memory.data() + static_cast<size_t>(level.locked_rect.top / 4) * level.pitch +
                                static_cast<size_t>(level.locked_rect.left / 4) * block
                          : level.memory.data() + static_cast<size_t>(level.locked_rect.top) * level.pitch +
                                static_cast<size_t>(level.locked_rect.left) * format_->bytes_per_pixel;
    return D3D_OK;
}

// Ends the lock and brings the GL texture up to date with what was written. Unlocking a level that
// is not locked is an error.
HRESULT TextureStorage::unlock_level(UINT face, UINT index) {
    if (face >= faces_ || index >= level_count_ || !level_of(face, index).locked) return D3DERR_INVALIDCALL;
    Level& level = level_of(face, index);
    level.locked = false;
    // Textures in system memory or scratch have no GL object, so for them the written bytes are
    // already the final state.
    if (!level.read_only && texture_) {
        upload(face, index, level.locked_rect);
        // Automatic levels derive from level 0, so they are stale as soon as it changes.
        if (index == 0) generate_levels();
    }
    return D3D_OK;
}

BYTE* TextureStorage::level_bits(UINT face, UINT level) {
    std::vector<BYTE>& memory = level_of(face, level).memory;
    return memory.empty() ? nullptr : memory.data();
}

// Copies a rectangle of the level's system memory into the GL texture, which must exist. For
// compressed formats left and top must be multiples of 4, as lock_level() ensures for locks. If
// the context cannot be made current, the GL texture keeps its old texels.
void TextureStorage::upload(UINT face, UINT index, const RECT& rect) {
    const Level& level = level_of(face, index);
    if (!device_->make_current()) return;
    device_->bind_scratch_texture(texture_, gl_target());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum image = faces_ == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    if (block_bytes(format_->format)) {
        // Compressed blocks are decoded to 32-bit texels, so the GL texture never holds blocks.
        // The buffer covers only the rectangle and is packed, hence the row length of 0, which
        // means the width of the upload.
        std::vector<uint32_t> texels(static_cast<size_t>(rect.right - rect.left) * (rect.bottom - rect.top));
        decode_blocks(format_->format, level.memory.data(), level.pitch, rect, texels.data());
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(image, static_cast<GLint>(index), rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        return;
    }
    // GL must step over whole rows of the level, not of the rectangle. For a 16 texel wide
    // rectangle in a 64 texel wide level, the next row starts 64 texels on.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.width));
    const BYTE* first = level.memory.data() + static_cast<size_t>(rect.top) * level.pitch +
                        static_cast<size_t>(rect.left) * format_->bytes_per_pixel;
    // Row 0 of a Direct3D surface is its top row, and so is row 0 of the GL texture: the
    // rasteriser is set up so that both agree, and texture coordinate (0, 0) is the first
    // texel of the first row.
    glTexSubImage2D(image, static_cast<GLint>(index), rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, format_->gl_format, format_->gl_type, first);
    // Pixel-store settings belong to the context and outlast this call, so the row length goes
    // back to 0 for later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// The level sizes must match, as the vectors are copied whole and uploaded with this texture's
// dimensions. `source` must have the same format, at least as many faces, and `first + count`
// levels.
void TextureStorage::copy_levels_from(const TextureStorage& source, UINT first, UINT count) {
    for (UINT face = 0; face < faces_; ++face) {
        for (UINT i = 0; i < count; ++i) {
            Level& level = level_of(face, i);
            // Indexed with the source's own level count, because its chain may be longer: face 2,
            // `first` 1 in a source of 5 levels is entry 11, whatever the count here.
            level.memory = source.levels_[face * source.level_count_ + first + i].memory;
            if (texture_) {
                RECT whole = {0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
                upload(face, i, whole);
            }
        }
    }
}

// The path for writing without a lock: it updates the system memory first and then uploads from
// it, so both copies agree. `bits` points to the rectangle's first row, not to the start of a
// level.
void TextureStorage::write_level(UINT face, UINT index, const RECT& rect, const BYTE* bits, INT pitch) {
    Level& level = level_of(face, index);
    if (!level.memory.empty()) {
        const unsigned block = block_bytes(format_->format);
        // A compressed level is written in rows of whole blocks.
        const LONG top = block ? rect.top / 4 : rect.top, bottom = block ? (rect.bottom + 3) / 4 : rect.bottom;
        const size_t left = block ? static_cast<size_t>(rect.left / 4) * block
                                  : static_cast<size_t>(rect.left) * format_->bytes_per_pixel;
        // Rounded up so that a partial block at the edge is copied whole: a right side of 10 gives
        // 3 blocks. Left is rounded down and is expected on a block boundary.
        const size_t right = block ? static_cast<size_t>((rect.right + 3) / 4) * block
                                   : static_cast<size_t>(rect.right) * format_->bytes_per_pixel;
        // Row by row, as the two pitches may differ and only the rectangle's bytes may be touched.
        for (LONG row = top; row < bottom; ++row)
            std::memcpy(level.memory.data() + static_cast<size_t>(row) * level.pitch + left,
                        bits + static_cast<size_t>(row - top) * pitch, right - left);
    }
    if (texture_) {
        upload(face, index, rect);
        if (index == 0) generate_levels();
    }
}

// ---- IDirect3DTexture9 ---------------------------------------------------------------------

Texture::Texture(Device* device) : BaseTexture(device, device), TextureStorage(device) {}

// `levels` is a copy that check() rewrites, so build() gets the settled count. `result` is written
// only on success.
HRESULT Texture::create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** result) {
    HRESULT hr = check(width, height, &levels, usage, format, pool);
    if (FAILED(hr)) return hr;
    Texture* texture = new Texture(device);
    texture->build(width, height, levels, usage, format, pool, 1);
    *result = texture;
    return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    journal::Call call("IDirect3DTexture9::GetLevelDesc");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DTexture9::GetLevelDesc");
    return call.ret(level_desc(Level, pDesc));
}

// A plain texture has a single face, so it passes face 0 to the shared code, as do its lock and
// unlock.
HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    journal::Call call("IDirect3DTexture9::GetSurfaceLevel");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DTexture9::GetSurfaceLevel");
    return call.ret(surface_of(0, Level, ppSurfaceLevel));
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) {
    journal::Call call("IDirect3DTexture9::LockRect");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level).arg(Flags);
    D3D9_INJECT(call, "IDirect3DTexture9::LockRect");
    return call.ret(lock_level(0, Level, pLockedRect, pRect, Flags));
}

HRESULT Texture::UnlockRect(UINT Level) {
    journal::Call call("IDirect3DTexture9::UnlockRect");
    call.obj(static_cast<IDirect3DTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DTexture9::UnlockRect");
    return call.ret(unlock_level(0, Level));
}

// The rectangle is not used: unlock_level() uploads what was locked at once, so no list of dirty
// regions is kept here.
HRESULT Texture::AddDirtyRect(const RECT*) {
    journal::Call call("IDirect3DTexture9::AddDirtyRect");
    call.obj(static_cast<IDirect3DTexture9*>(this));
    D3D9_INJECT(call, "IDirect3DTexture9::AddDirtyRect");
    return call.ret(D3D_OK);
}

// ---- IDirect3DCubeTexture9 -----------------------------------------------------------------

CubeTexture::CubeTexture(Device* device) : BaseTexture(device, device), TextureStorage(device) {}

// A cube's faces are square, so one edge length serves as width and height, and the level count is
// that of one face.
HRESULT CubeTexture::create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            CubeTexture** result) {
    HRESULT hr = check(edge, edge, &levels, usage, format, pool);
    if (FAILED(hr)) return hr;
    CubeTexture* texture = new CubeTexture(device);
    texture->build(edge, edge, levels, usage, format, pool, 6);
    *result = texture;
    return D3D_OK;
}

HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    journal::Call call("IDirect3DCubeTexture9::GetLevelDesc");
    call.obj(static_cast<IDirect3DCubeTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DCubeTexture9::GetLevelDesc");
    return call.ret(level_desc(Level, pDesc));
}

// The face needs no test of its own. Converted to UINT, a negative value becomes very large and
// fails surface_of()'s range check, just like 6 and above.
HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) {
    journal::Call call("IDirect3DCubeTexture9::GetCubeMapSurface");
    call.obj(static_cast<IDirect3DCubeTexture9*>(this)).arg(static_cast<unsigned>(FaceType)).arg(Level);
    D3D9_INJECT(call, "IDirect3DCubeTexture9::GetCubeMapSurface");
    return call.ret(surface_of(static_cast<UINT>(FaceType), Level, ppCubeMapSurface));
}

// Each face and level has its own lock state, so several faces can be locked at the same time.
HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                              DWORD Flags) {
    journal::Call call("IDirect3DCubeTexture9::LockRect");
    call.obj(static_cast<IDirect3DCubeTexture9*>(this)).arg(static_cast<unsigned>(FaceType)).arg(Level).arg(Flags);
    D3D9_INJECT(call, "IDirect3DCubeTexture9::LockRect");
    return call.ret(lock_level(static_cast<UINT>(FaceType), Level, pLockedRect, pRect, Flags));
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) {
    journal::Call call("IDirect3DCubeTexture9::UnlockRect");
    call.obj(static_cast<IDirect3DCubeTexture9*>(this)).arg(static_cast<unsigned>(FaceType)).arg(Level);
    D3D9_INJECT(call, "IDirect3DCubeTexture9::UnlockRect");
    return call.ret(unlock_level(static_cast<UINT>(FaceType), Level));
}

// As with a plain texture nothing is recorded, and the face is only written to the journal.
HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT*) {
    journal::Call call("IDirect3DCubeTexture9::AddDirtyRect");
    call.obj(static_cast<IDirect3DCubeTexture9*>(this)).arg(static_cast<unsigned>(FaceType));
    D3D9_INJECT(call, "IDirect3DCubeTexture9::AddDirtyRect");
    return call.ret(D3D_OK);
}

}  // namespace d3d9
