// First fit over the free ranges of each shared buffer, by offset, merging a freed range
// with its neighbours. Ranges are kept 4-byte aligned, as vertex attributes must be; a
// buffer made right after another therefore starts where its vertices would continue, which
// lets two buffers of one stride share attribute pointers.
#include "buffer_pool.h"

#include <iterator>

namespace d3d9 {

namespace {

constexpr GLsizeiptr kSlabSize = 1 << 20;
constexpr GLsizeiptr kLargest = kSlabSize / 4;

GLsizeiptr aligned(GLsizeiptr size) { return (size + 3) & ~GLsizeiptr{3}; }

}  // namespace

bool BufferPool::allocate(GLsizeiptr size, GLuint* buffer, GLintptr* offset) {
    if (size <= 0 || size > kLargest) return false;
    size = aligned(size);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (Slab& slab : slabs_) {
            for (auto it = slab.free.begin(); it != slab.free.end(); ++it) {
                if (it->size < size) continue;
                *buffer = slab.buffer;
                *offset = it->offset;
                it->offset += size;
                it->size -= size;
                if (it->size == 0) slab.free.erase(it);
                return true;
            }
        }
        Slab slab;
        glGenBuffers(1, &slab.buffer);
        glBindBuffer(GL_COPY_WRITE_BUFFER, slab.buffer);
        glBufferData(GL_COPY_WRITE_BUFFER, kSlabSize, nullptr, GL_STATIC_DRAW);
        slab.free.push_back({0, kSlabSize});
        slabs_.push_back(std::move(slab));
    }
    return false;
}

void BufferPool::free(GLuint buffer, GLintptr offset, GLsizeiptr size) {
    size = aligned(size);
    for (Slab& slab : slabs_) {
        if (slab.buffer != buffer) continue;
        auto next = slab.free.begin();
        while (next != slab.free.end() && next->offset < offset) ++next;
        if (next != slab.free.begin() && std::prev(next)->offset + std::prev(next)->size == offset) {
            auto before = std::prev(next);
            before->size += size;
            if (next != slab.free.end() && before->offset + before->size == next->offset) {
                before->size += next->size;
                slab.free.erase(next);
            }
        } else if (next != slab.free.end() && offset + size == next->offset) {
            next->offset = offset;
            next->size += size;
        } else {
            slab.free.insert(next, {offset, size});
        }
        return;
    }
}

void BufferPool::release(bool delete_buffers) {
    if (delete_buffers)
        for (Slab& slab : slabs_) glDeleteBuffers(1, &slab.buffer);
    slabs_.clear();
}

}  // namespace d3d9
