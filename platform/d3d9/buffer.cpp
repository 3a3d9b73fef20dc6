// Vertex and index buffers: creation checks, locks over the system copy, uploads on unlock.
#include "buffer.h"

#include "device.h"

#include <algorithm>

namespace d3d9 {

namespace {

// The complete set of usage bits a buffer may be created with; check_buffer refuses a request with
// any bit outside it.
constexpr DWORD kBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                               D3DUSAGE_POINTS | D3DUSAGE_RTPATCHES | D3DUSAGE_NPATCHES | D3DUSAGE_DYNAMIC;

// Both create functions call this before they allocate anything, so a refusal leaves no object to
// release and does not touch the caller's result pointer.
HRESULT check_buffer(UINT length, DWORD usage, D3DPOOL pool) {
    if (length == 0) return D3DERR_INVALIDCALL;
    if (usage & ~kBufferUsage) return D3DERR_INVALIDCALL;
    // Buffers have no scratch pool, and dynamic ones cannot be managed.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

UINT fvf_vertex_size(DWORD fvf) {
    UINT size = 0;
    // The position kind is a multi-bit field rather than a set of flags, so it is compared as a
    // whole. Each XYZB step adds one 4-byte value to the 12 bytes of the position.
    switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: break;
    }
    // The remaining parts are independent and simply add up: XYZ with a normal and one two-float
    // texture set is 12 + 12 + 8 = 32 bytes.
    if (fvf & D3DFVF_NORMAL) size += 12;
    if (fvf & D3DFVF_PSIZE) size += 4;
    if (fvf & D3DFVF_DIFFUSE) size += 4;
    if (fvf & D3DFVF_SPECULAR) size += 4;
    const UINT textures = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT i = 0; i < textures; ++i) {
        // Two bits per set from bit 16: 0 is two floats, 1 three, 2 four, 3 one.
        static const UINT kFloats[4] = {2, 3, 4, 1};
        size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

// ---- Storage ----------------------------------------------------------------------------

void BufferStorage::build(Device* device, UINT length, DWORD usage, bool shared) {
    device_ = device;
    usage_ = usage;
    // Zero filling gives the first upload defined contents. The vector's size is also the buffer's
    // length in every later range check.
    memory_.assign(length, 0);
    // The pool may create an OpenGL buffer while allocating, so the context has to be current
    // before it is asked.
    device->make_current();
    // Uploads go through the copy-write target, which no draw state depends on. A buffer
    // that is discarded needs storage of its own to orphan.
    if (shared && !(usage & D3DUSAGE_DYNAMIC) && device->buffer_pool().allocate(length, &buffer_, &gl_offset_)) {
        // From here buffer_ names an object shared with other vertex buffers, so destroy() must
        // give back a range instead of deleting it.
        pooled_ = true;
        glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
        // The range may still hold the bytes of a buffer freed earlier, so the zeros are really
        // uploaded and not assumed.
        glBufferSubData(GL_COPY_WRITE_BUFFER, gl_offset_, length, memory_.data());
        return;
    }
    // A buffer with storage of its own leaves gl_offset_ at 0, which lets unlock() use the same
    // address arithmetic for both kinds.
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    glBufferData(GL_COPY_WRITE_BUFFER, length, memory_.data(),
                 (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
}

void BufferStorage::destroy() {
    // A name of 0 means build() never obtained storage, so there is nothing to give back.
    if (!buffer_) return;
    if (pooled_) {
        // The unrounded length is passed because the pool aligns it the same way in allocate() and
        // free(). This path makes no OpenGL call and needs no current context.
        device_->buffer_pool().free(buffer_, gl_offset_, static_cast<GLsizeiptr>(memory_.size()));
        return;
    }
    // OpenGL may hand out a deleted name again, so the device is told about this one before it is
    // deleted.
    device_->forget_buffer(buffer_);
    if (!device_->make_current()) return;
    glDeleteBuffers(1, &buffer_);
}

// Only bookkeeping happens here: the caller gets a pointer into memory_, and OpenGL sees the
// changes at the last unlock. All checks come before the dirty range and the lock count change, so
// a refused lock leaves both as they were.
HRESULT BufferStorage::lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    *data = nullptr;
    const UINT length = static_cast<UINT>(memory_.size());
    // A size of 0 locks from the offset to the end.
    if (size == 0) size = offset <= length ? length - offset : 0;
    // Subtracting instead of adding keeps a huge size from wrapping round. With length 100 and
    // offset 96 a size of 8 exceeds the 4 bytes left and is refused; the offset test must come
    // first, or length - offset would itself wrap.
    if (offset > length || size > length - offset) return D3DERR_INVALIDCALL;
    if (flags & ~(D3DLOCK_READONLY | D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK |
                  D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE))
        return D3DERR_INVALIDCALL;
    // Read-only and empty locks leave the range alone, which keeps equal ends as the unique sign
    // of "nothing to upload".
    if (!(flags & D3DLOCK_READONLY) && size > 0) {
        if (dirty_end_ == dirty_begin_) {
            dirty_begin_ = offset;
            dirty_end_ = offset + size;
        } else {
            // Overlapping or repeated locks share one covering range: locks of 0 to 16 and 64 to
            // 80 upload 0 to 80. The bytes between are uploaded too, which is harmless since
            // memory_ holds their current values.
            dirty_begin_ = std::min(dirty_begin_, offset);
            dirty_end_ = std::max(dirty_end_, offset + size);
        }
    }
    // Discarding a dynamic buffer lets the driver hand over fresh storage rather than
    // wait for draws that still read the old contents.
    if ((flags & D3DLOCK_DISCARD) && (usage_ & D3DUSAGE_DYNAMIC)) discard_ = true;
    // Locks nest, and each successful one needs its own unlock.
    ++locks_;
    *data = memory_.data() + offset;
    return D3D_OK;
}

HRESULT BufferStorage::unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    // Only the unlock that balances the first lock uploads, so earlier ones do not send a range
    // that is still being written.
    if (--locks_ > 0) return D3D_OK;
    if (dirty_end_ == dirty_begin_ && !discard_) return D3D_OK;
    // The dirty range and the discard mark survive this return, so the next balanced lock and
    // unlock try the upload again.
    if (!device_->make_current()) return D3DERR_DEVICELOST;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer_);
    if (discard_) {
        // Fresh storage has none of the old bytes, so the whole copy is sent and not just the
        // dirty range. Only dynamic buffers get here, and they are never pooled; replacing the
        // storage of a shared buffer would wipe its neighbours.
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(memory_.size()), memory_.data(), GL_DYNAMIC_DRAW);
    } else {
        // Dirty offsets count from this buffer's own start. With gl_offset_ 4096 and a dirty range
        // of 16 to 48, 32 bytes go to 4112.
        glBufferSubData(GL_COPY_WRITE_BUFFER, gl_offset_ + dirty_begin_, dirty_end_ - dirty_begin_,
                        memory_.data() + dirty_begin_);
    }
    discard_ = false;
    dirty_begin_ = dirty_end_ = 0;
    return D3D_OK;
}

// ---- Vertex buffers -----------------------------------------------------------------------

VertexBuffer::VertexBuffer(Device* device) : Resource(device, device) {}

// The storage is given back in the destructor's body, while memory_ still exists to tell the pool
// the length of the range.
VertexBuffer::~VertexBuffer() { destroy(); }

HRESULT VertexBuffer::create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             VertexBuffer** result) {
    HRESULT hr = check_buffer(length, usage, pool);
    if (FAILED(hr)) return hr;
    // A buffer with a vertex format must hold at least one vertex of it.
    if (fvf && length < fvf_vertex_size(fvf)) return D3DERR_INVALIDCALL;
    VertexBuffer* buffer = new VertexBuffer(device);
    buffer->desc_ = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    // Passing true lets a small static vertex buffer live in the pool; dynamic ones are still kept
    // out by build().
    buffer->build(device, length, usage, true);
    *result = buffer;
    return D3D_OK;
}

HRESULT VertexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) {
    journal::Call call("IDirect3DVertexBuffer9::Lock");
    // The class has several bases, so the cast picks the address of the interface the application
    // holds.
    call.obj(static_cast<IDirect3DVertexBuffer9*>(this)).arg(OffsetToLock).arg(SizeToLock).arg(Flags);
    D3D9_INJECT(call, "IDirect3DVertexBuffer9::Lock");
    // The range and flag rules, and the clearing of `ppbData` on failure, are those of
    // BufferStorage::lock.
    return call.ret(lock(OffsetToLock, SizeToLock, ppbData, Flags));
}

HRESULT VertexBuffer::Unlock() {
    journal::Call call("IDirect3DVertexBuffer9::Unlock");
    call.obj(static_cast<IDirect3DVertexBuffer9*>(this));
    D3D9_INJECT(call, "IDirect3DVertexBuffer9::Unlock");
    return call.ret(unlock());
}

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* pDesc) {
    journal::Call call("IDirect3DVertexBuffer9::GetDesc");
    call.obj(static_cast<IDirect3DVertexBuffer9*>(this));
    D3D9_INJECT(call, "IDirect3DVertexBuffer9::GetDesc");
    if (!pDesc) return call.ret(D3DERR_INVALIDCALL);
    *pDesc = desc_;
    return call.ret(D3D_OK);
}

// ---- Index buffers ------------------------------------------------------------------------

IndexBuffer::IndexBuffer(Device* device) : Resource(device, device) {}

IndexBuffer::~IndexBuffer() { destroy(); }

HRESULT IndexBuffer::create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IndexBuffer** result) {
    HRESULT hr = check_buffer(length, usage, pool);
    if (FAILED(hr)) return hr;
    // Just the two index formats pass, which is what lets index_size() treat anything but INDEX32
    // as 2 bytes.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    IndexBuffer* buffer = new IndexBuffer(device);
    buffer->desc_ = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    // The shared argument is left at false, so an index buffer has its own OpenGL buffer and its
    // offset stays 0.
    buffer->build(device, length, usage);
    *result = buffer;
    return D3D_OK;
}

HRESULT IndexBuffer::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) {
    journal::Call call("IDirect3DIndexBuffer9::Lock");
    call.obj(static_cast<IDirect3DIndexBuffer9*>(this)).arg(OffsetToLock).arg(SizeToLock).arg(Flags);
    D3D9_INJECT(call, "IDirect3DIndexBuffer9::Lock");
    return call.ret(lock(OffsetToLock, SizeToLock, ppbData, Flags));
}

HRESULT IndexBuffer::Unlock() {
    journal::Call call("IDirect3DIndexBuffer9::Unlock");
    call.obj(static_cast<IDirect3DIndexBuffer9*>(this));
    D3D9_INJECT(call, "IDirect3DIndexBuffer9::Unlock");
    // A call without a matching Lock is refused by BufferStorage::unlock.
    return call.ret(unlock());
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* pDesc) {
    journal::Call call("IDirect3DIndexBuffer9::GetDesc");
    call.obj(static_cast<IDirect3DIndexBuffer9*>(this));
    // The pointer is tested before the copy; the description itself is fixed at creation, so no
    // lock state matters here.
    D3D9_INJECT(call, "IDirect3DIndexBuffer9::GetDesc");
    if (!pDesc) return call.ret(D3DERR_INVALIDCALL);
    *pDesc = desc_;
    return call.ret(D3D_OK);
}

}  // namespace d3d9
