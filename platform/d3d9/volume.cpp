// Volume textures: creation with their chains of levels, per-level box locks, and uploads
// on unlock.
#include "volume.h"

#include "blocks.h"
#include "device.h"
#include "format.h"

#include <algorithm>

namespace d3d9 {

// ---- IDirect3DVolume9 ------------------------------------------------------------------------

Volume::Volume(Device* device, VolumeTexture* texture, UINT level, const D3DVOLUME_DESC& desc)
    : DeviceChild(device, nullptr), texture_(texture), level_(level), desc_(desc) {}

// A volume has no life of its own: references to it are counted on its texture, so holding one
// level keeps the whole texture and all its levels.
ULONG Volume::AddRef() {
    journal::Call call(journal_name<IDirect3DVolume9>(Method::AddRef));
    call.obj(static_cast<IDirect3DVolume9*>(this));
    return static_cast<ULONG>(call.ret_value(texture_->core().retain()));
}

// Gives back a reference on the texture. If the texture goes with it, its destructor deletes this
// volume too, so no member may be used after drop().
ULONG Volume::Release() {
    journal::Call call(journal_name<IDirect3DVolume9>(Method::Release));
    call.obj(static_cast<IDirect3DVolume9*>(this));
    return static_cast<ULONG>(call.ret_value(texture_->core().drop()));
}

// Takes the same reference as AddRef, but writes no journal entry.
void Volume::hold() { texture_->core().retain(); }

// Private data belongs to this one level and is kept apart from the texture's, unlike the
// reference count, which they share.
HRESULT Volume::SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData, DWORD Flags) {
    const char* name = journal_name<IDirect3DVolume9>(Method::SetPrivateData);
    journal::Call call(name);
    call.obj(static_cast<IDirect3DVolume9*>(this)).arg(SizeOfData).arg(Flags);
    D3D9_INJECT(call, name);
    return call.ret(private_data_.set(refguid, pData, SizeOfData, Flags));
}

HRESULT Volume::GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) {
    const char* name = journal_name<IDirect3DVolume9>(Method::GetPrivateData);
    journal::Call call(name);
    call.obj(static_cast<IDirect3DVolume9*>(this));
    D3D9_INJECT(call, name);
    return call.ret(private_data_.get(refguid, pData, pSizeOfData));
}

HRESULT Volume::FreePrivateData(REFGUID refguid) {
    const char* name = journal_name<IDirect3DVolume9>(Method::FreePrivateData);
    journal::Call call(name);
    call.obj(static_cast<IDirect3DVolume9*>(this));
    D3D9_INJECT(call, name);
    return call.ret(private_data_.free(refguid));
}

// The container is the texture, and its QueryInterface decides which interfaces can be asked for
// and takes the reference that goes with the answer.
HRESULT Volume::GetContainer(REFIID riid, void** ppContainer) {
    journal::Call call("IDirect3DVolume9::GetContainer");
    call.obj(static_cast<IDirect3DVolume9*>(this));
    D3D9_INJECT_OUT(call, "IDirect3DVolume9::GetContainer", ppContainer);
    if (!ppContainer) return call.ret(D3DERR_INVALIDCALL);
    return call.ret(texture_->QueryInterface(riid, ppContainer));
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* pDesc) {
    journal::Call call("IDirect3DVolume9::GetDesc");
    call.obj(static_cast<IDirect3DVolume9*>(this));
    D3D9_INJECT(call, "IDirect3DVolume9::GetDesc");
    if (!pDesc) return call.ret(D3DERR_INVALIDCALL);
    *pDesc = desc_;
    return call.ret(D3D_OK);
}

// The lock state lives in the texture, indexed by level. A lock taken here can therefore be ended
// through the texture's UnlockBox, and the other way round.
HRESULT Volume::LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) {
    journal::Call call("IDirect3DVolume9::LockBox");
    call.obj(static_cast<IDirect3DVolume9*>(this)).arg(Flags);
    D3D9_INJECT(call, "IDirect3DVolume9::LockBox");
    return call.ret(texture_->lock_box(level_, pLockedVolume, pBox, Flags));
}

HRESULT Volume::UnlockBox() {
    journal::Call call("IDirect3DVolume9::UnlockBox");
    call.obj(static_cast<IDirect3DVolume9*>(this));
    D3D9_INJECT(call, "IDirect3DVolume9::UnlockBox");
    return call.ret(texture_->unlock_box(level_));
}

// ---- IDirect3DVolumeTexture9 -------------------------------------------------------------------

VolumeTexture::VolumeTexture(Device* device) : BaseTexture(device, device), TextureStorage(device) { volume_ = true; }

// The volumes hang on slices_, not on the base's levels_, which stays empty for a volume texture.
// They are deleted here, and the base destructor then deletes the GL texture.
VolumeTexture::~VolumeTexture() {
    for (Slices& level : slices_) delete level.volume;
}

// Does the work of check() and build() for three dimensions. All tests come before the object is
// made, so a refused call leaves `result` untouched and nothing to free.
HRESULT VolumeTexture::create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, VolumeTexture** result) {
    const DWORD known_usage =
        D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_WRITEONLY | D3DUSAGE_AUTOGENMIPMAP;
    if (width == 0 || height == 0 || depth == 0 || width > kMaxExtent || height > kMaxExtent || depth > kMaxExtent)
        return D3DERR_INVALIDCALL;
    // No render targets or depth buffers among volumes (CheckDeviceFormat says so), and no
    // compressed volumes. Automatic levels are a hint a volume does not take: it has its
    // first level alone (D3DOK_NOAUTOGEN).
    if (usage & ~known_usage) return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    const FormatInfo* info = format_info(format);
    // Past this line every format has a fixed number of bytes per pixel, which is why the pitches
    // and offsets of volumes need no case for blocks.
    if (!info || info->depth || block_bytes(format)) return D3DERR_INVALIDCALL;
    // Dynamic volumes are neither managed nor scratch.
    if ((usage & D3DUSAGE_DYNAMIC) && (pool == D3DPOOL_MANAGED || pool == D3DPOOL_SCRATCH)) return D3DERR_INVALIDCALL;
    UINT full_chain = 1;
    // The longest of the three sides sets the length of the chain: 32x16x64 gives 64, 32, 16, 8,
    // 4, 2, 1, so 7 levels.
    for (UINT size = std::max({width, height, depth}); size > 1; size >>= 1) ++full_chain;
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        // 0 and 1 are both accepted with automatic levels and end up as 1. This has to come before
        // the next test, which would turn 0 into the full chain.
        if (levels > 1) return D3DERR_INVALIDCALL;
        levels = 1;
    }
    if (levels == 0) levels = full_chain;
    if (levels > full_chain) return D3DERR_INVALIDCALL;

    VolumeTexture* texture = new VolumeTexture(device);
    texture->width_ = width;
    texture->height_ = height;
    texture->depth_ = depth;
    texture->level_count_ = levels;
    texture->usage_ = usage;
    texture->pool_ = pool;
    texture->format_ = info;
    texture->slices_.resize(levels);
    for (UINT i = 0; i < levels; ++i) {
        Slices& level = texture->slices_[i];
        // Each side stops at 1 on its own: level 5 of 32x16x64 is 1x1x2.
        level.width = std::max(width >> i, 1u);
        level.height = std::max(height >> i, 1u);
        level.depth = std::max(depth >> i, 1u);
        // Rows and slices are packed without padding. For 32x16x64 at 4 bytes per pixel, a row is
        // 128 bytes, a slice 128 * 16 = 2048, and the level 2048 * 64 = 131072.
        level.row_pitch = static_cast<INT>(level.width * info->bytes_per_pixel);
        level.slice_pitch = level.row_pitch * static_cast<INT>(level.height);
        // The memory starts as zeros, and the GL levels below are filled from it, so both copies
        // begin equal.
        level.memory.assign(static_cast<size_t>(level.slice_pitch) * level.depth, 0);
        D3DVOLUME_DESC desc = {format, D3DRTYPE_VOLUME, usage, pool, level.width, level.height, level.depth};
        // The volume gets a plain pointer to the texture and takes no reference. If it did,
        // texture and volume would keep each other alive.
        level.volume = new Volume(device, texture, i, desc);
    }
    *result = texture;
    // System-memory and scratch textures are never sampled; they need no GL texture.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) return D3D_OK;
    glGenTextures(1, &texture->texture_);
    device->bind_scratch_texture(texture->texture_, GL_TEXTURE_3D);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits GL to the levels that exist. With the default limit a chain cut short would be
    // incomplete for mipmapped sampling.
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
    // The packed rows may have any length in bytes, so GL must not round them up to 4. The zeros
    // for row length and image height say that rows and slices are exactly as large as the level
    // being uploaded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    for (UINT i = 0; i < levels; ++i) {
        const Slices& level = texture->slices_[i];
        glTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(i), static_cast<GLint>(info->internal_format),
                     static_cast<GLsizei>(level.width), static_cast<GLsizei>(level.height),
                     static_cast<GLsizei>(level.depth), 0, info->gl_format, info->gl_type, level.memory.data());
    }
    return D3D_OK;
}

// Replaces the base version, which sums levels_ and would give 0 for a volume.
uint64_t VolumeTexture::memory_bytes() const {
    uint64_t bytes = 0;
    for (const Slices& level : slices_) bytes += static_cast<uint64_t>(level.slice_pitch) * level.depth;
    return bytes;
}

// The three-dimensional counterpart of lock_level(): it hands out a pointer into the level's
// memory and notes the box for unlock_box() to upload. A refused lock changes nothing.
HRESULT VolumeTexture::lock_box(UINT index, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
    if (!locked || index >= level_count_) return D3DERR_INVALIDCALL;
    Slices& level = slices_[index];
    if (level.locked || lock_flags_conflict(flags)) return D3DERR_INVALIDCALL;
    // Right, Bottom and Back are exclusive, so they may equal the level's size, and an empty box
    // is refused. The members are unsigned, so no test for negative values is needed.
    if (box && (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
                box->Right > level.width || box->Bottom > level.height || box->Back > level.depth))
        return D3DERR_INVALIDCALL;
    // A default-pool texture is lockable only when it was made dynamic.
    if (pool_ == D3DPOOL_DEFAULT && !(usage_ & D3DUSAGE_DYNAMIC)) return D3DERR_INVALIDCALL;
    // D3DBOX is ordered Left, Top, Right, Bottom, Front, Back, so the two depth values come last.
    // No box means the whole level.
    level.box = box ? *box : D3DBOX{0, 0, level.width, level.height, 0, level.depth};
    level.locked = true;
    level.read_only = flags & D3DLOCK_READONLY;
    locked->RowPitch = level.row_pitch;
    locked->SlicePitch = level.slice_pitch;
    // Slices, then rows, then texels: with a slice pitch of 2048, a row pitch of 128 and 4 bytes
    // per pixel, Front 2, Top 3, Left 4 gives 4096 + 384 + 16 = 4496 bytes. The pitches handed out
    // stay those of the whole level.
    locked->pBits = level.memory.data() + static_cast<size_t>(level.box.Front) * level.slice_pitch +
                    static_cast<size_t>(level.box.Top) * level.row_pitch +
                    static_cast<size_t>(level.box.Left) * format_->bytes_per_pixel;
    return D3D_OK;
}

// Fails for a level that is not locked. Otherwise the lock ends, and the box is uploaded unless
// the lock was read-only or the texture has no GL object.
HRESULT VolumeTexture::unlock_box(UINT index) {
    if (index >= level_count_ || !slices_[index].locked) return D3DERR_INVALIDCALL;
    Slices& level = slices_[index];
    level.locked = false;
    if (!level.read_only && texture_) upload(index, level.box);
    return D3D_OK;
}

// Sends one box of a level from system memory to the GL texture, which must exist. Without a
// current context it returns and the GL texture keeps its earlier texels.
void VolumeTexture::upload(UINT index, const D3DBOX& box) {
    const Slices& level = slices_[index];
    if (!device_->make_current()) return;
    device_->bind_scratch_texture(texture_, GL_TEXTURE_3D);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The box is cut out of a larger block of memory, so GL needs the full level's width to step
    // from row to row and its height to step from slice to slice.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(level.width));
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(level.height));
    const BYTE* first = level.memory.data() + static_cast<size_t>(box.Front) * level.slice_pitch +
                        static_cast<size_t>(box.Top) * level.row_pitch +
                        static_cast<size_t>(box.Left) * format_->bytes_per_pixel;
    // Slice 0 is the front (w = 0), row 0 the top of each slice, as in the GL texture.
    glTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(index), static_cast<GLint>(box.Left),
                    static_cast<GLint>(box.Top), static_cast<GLint>(box.Front),
                    static_cast<GLsizei>(box.Right - box.Left), static_cast<GLsizei>(box.Bottom - box.Top),
                    static_cast<GLsizei>(box.Back - box.Front), format_->gl_format, format_->gl_type, first);
    // These settings stay with the context, so they are put back to 0. Otherwise a later upload
    // that does not set them would use this level's strides.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
}

// Copies level by level with no offset, so `source` must have the same format and level sizes and
// at least as many levels as this texture.
void VolumeTexture::copy_volume_from(const VolumeTexture& source) {
    for (UINT i = 0; i < level_count_; ++i) {
        Slices& level = slices_[i];
        level.memory = source.slices_[i].memory;
        // Only a texture with a GL object needs the upload; for the others the memory copy is the
        // whole job.
        if (texture_) upload(i, D3DBOX{0, 0, level.width, level.height, 0, level.depth});
    }
}

HRESULT VolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) {
    journal::Call call("IDirect3DVolumeTexture9::GetLevelDesc");
    call.obj(static_cast<IDirect3DVolumeTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DVolumeTexture9::GetLevelDesc");
    if (!pDesc || Level >= level_count_) return call.ret(D3DERR_INVALIDCALL);
    *pDesc = slices_[Level].volume->desc();
    return call.ret(D3D_OK);
}

// Gives out the level's existing volume, so repeated calls return the same object, each with a
// further reference on the texture.
HRESULT VolumeTexture::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) {
    journal::Call call("IDirect3DVolumeTexture9::GetVolumeLevel");
    call.obj(static_cast<IDirect3DVolumeTexture9*>(this)).arg(Level);
    D3D9_INJECT_OUT(call, "IDirect3DVolumeTexture9::GetVolumeLevel", ppVolumeLevel);
    if (!ppVolumeLevel || Level >= level_count_) return call.ret(D3DERR_INVALIDCALL);
    // The class is named because the COM side of the object has a retain() as well, and the bare
    // name would be ambiguous. The reference is the one that the volume's Release gives back.
    TextureStorage::retain();
    *ppVolumeLevel = slices_[Level].volume;
    return call.ret(D3D_OK);
}

// Goes through the same lock_box() as Volume::LockBox, so a level locked by either is locked for
// both.
HRESULT VolumeTexture::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags) {
    journal::Call call("IDirect3DVolumeTexture9::LockBox");
    call.obj(static_cast<IDirect3DVolumeTexture9*>(this)).arg(Level).arg(Flags);
    D3D9_INJECT(call, "IDirect3DVolumeTexture9::LockBox");
    return call.ret(lock_box(Level, pLockedVolume, pBox, Flags));
}

HRESULT VolumeTexture::UnlockBox(UINT Level) {
    journal::Call call("IDirect3DVolumeTexture9::UnlockBox");
    call.obj(static_cast<IDirect3DVolumeTexture9*>(this)).arg(Level);
    D3D9_INJECT(call, "IDirect3DVolumeTexture9::UnlockBox");
    return call.ret(unlock_box(Level));
}

// The box is ignored, as unlock_box() uploads the locked box straight away and no dirty regions
// are tracked.
HRESULT VolumeTexture::AddDirtyBox(const D3DBOX*) {
    journal::Call call("IDirect3DVolumeTexture9::AddDirtyBox");
    call.obj(static_cast<IDirect3DVolumeTexture9*>(this));
    D3D9_INJECT(call, "IDirect3DVolumeTexture9::AddDirtyBox");
    return call.ret(D3D_OK);
}

}  // namespace d3d9
