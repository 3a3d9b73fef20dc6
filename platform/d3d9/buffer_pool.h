// The OpenGL buffers that static vertex buffers share. Each holds many vertex buffers at
// offsets of their own, so that a draw moving from one of them to the next binds nothing,
// and where their strides agree sets no attribute pointer either (the device shifts the
// draw's first vertex instead). Buffers that are discarded, and large ones, keep a GL
// buffer of their own.
#pragma once

#include <epoxy/gl.h>

#include <vector>

namespace d3d9 {

class BufferPool {
public:
    // Room for `size` bytes in a shared buffer, made when none has room; false for a size
    // the pool does not take.
    bool allocate(GLsizeiptr size, GLuint* buffer, GLintptr* offset);
    void free(GLuint buffer, GLintptr offset, GLsizeiptr size);
    // Deletes the shared buffers (with the GL current) or forgets them (with the GL gone).
    void release(bool delete_buffers);

private:
    struct Range {
        GLintptr offset;
        GLsizeiptr size;
    };
    struct Slab {
        GLuint buffer = 0;
        std::vector<Range> free;  // by offset, never two adjacent
    };
    std::vector<Slab> slabs_;
};

}  // namespace d3d9
