// IDirect3DVertexBuffer9 and IDirect3DIndexBuffer9.
//
// A buffer keeps its bytes in system memory as well as in an OpenGL buffer: a lock hands
// out the system copy, and the unlock uploads the range that was locked. A lock never
// waits for the GPU. A static vertex buffer's OpenGL storage is a range of a buffer it
// shares with others (buffer_pool.h).
#pragma once

#include "resource.h"

#include <epoxy/gl.h>

#include <vector>

namespace d3d9 {

class Device;

// The storage and locking that both kinds of buffer share.
class BufferStorage {
public:
    HRESULT lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlock();
    GLuint gl_buffer() const { return buffer_; }
    // Where the buffer's bytes start in gl_buffer().
    GLintptr gl_offset() const { return gl_offset_; }
    UINT size() const { return static_cast<UINT>(memory_.size()); }
    uint64_t memory_bytes() const { return memory_.size(); }
    // The bytes a draw reads, for drawing from memory (index ranges of DrawIndexedPrimitiveUP).
    const BYTE* bytes() const { return memory_.data(); }

protected:
    // `shared`: the storage may be a range of a pooled buffer.
    void build(Device* device, UINT length, DWORD usage, bool shared = false);
    void destroy();

    Device* device_ = nullptr;
    DWORD usage_ = 0;
    std::vector<BYTE> memory_;
    GLuint buffer_ = 0;
    GLintptr gl_offset_ = 0;
    bool pooled_ = false;
    unsigned locks_ = 0;
    UINT dirty_begin_ = 0;
    UINT dirty_end_ = 0;
    bool discard_ = false;
};

class VertexBuffer final : public Resource<VertexBuffer, IDirect3DVertexBuffer9>, public BufferStorage {
public:
    static HRESULT create(Device* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer);

    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) override;

    D3DPOOL pool() const { return desc_.Pool; }

private:
    explicit VertexBuffer(Device* device);
    ~VertexBuffer() override;
    D3DVERTEXBUFFER_DESC desc_ = {};
};

class IndexBuffer final : public Resource<IndexBuffer, IDirect3DIndexBuffer9>, public BufferStorage {
public:
    static HRESULT create(Device* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IndexBuffer** buffer);

    HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) override;

    D3DPOOL pool() const { return desc_.Pool; }

    UINT index_size() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }

private:
    explicit IndexBuffer(Device* device);
    ~IndexBuffer() override;
    D3DINDEXBUFFER_DESC desc_ = {};
};

// The size in bytes of one vertex of a flexible vertex format; 0 for none.
UINT fvf_vertex_size(DWORD fvf);

}  // namespace d3d9
