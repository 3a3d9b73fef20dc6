// GL calls counted where they enter the driver. libepoxy calls each GL function through a
// pointer of its own; the bench points the ones below at counting wrappers, so that the
// demo's libraries and the ceiling are counted alike without a change to either.
#pragma once

#include <cstdint>

namespace bench {

struct GlCounts {
    uint64_t buffer_uploads = 0;   // glBufferData, glBufferSubData, glMapBuffer(Range)
    uint64_t uniforms = 0;         // glUniform* and glUniformMatrix*
    uint64_t buffer_binds = 0;     // glBindBuffer, glBindBufferBase, glBindBufferRange
    uint64_t texture_binds = 0;    // glBindTexture
    uint64_t sampler_binds = 0;    // glBindSampler
    uint64_t program_binds = 0;    // glUseProgram
    uint64_t state = 0;            // glEnable, glDisable, glActiveTexture, attribute pointers and arrays
    uint64_t draws = 0;            // glDrawArrays, glDrawElements*
    uint64_t copies = 0;           // glBlitFramebuffer: a present that copies the picture

    GlCounts operator-(const GlCounts& o) const;
    GlCounts& operator+=(const GlCounts& o);
};

// Points epoxy's entry points at the counters; call with a GL context current.
void count_gl_calls();
GlCounts gl_counts();

}  // namespace bench
