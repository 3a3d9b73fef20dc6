// The counting wrappers behind gl_counts.h. An epoxy pointer starts at a resolver that, on
// its first call, overwrites the pointer with the driver's function: a wrapper therefore
// puts itself back after every call that finds its pointer changed.
#include "bench/nimbrel_bench/gl_counts.h"

#include <epoxy/gl.h>

#include <type_traits>

namespace bench {
namespace {

// Counts GL calls by swapping chosen epoxy function pointers for wrappers that raise a counter and
// pass the call on. count_gl_calls installs one Hook per function, and they all add to this one
// set of totals. The totals are not reset, so a caller takes a snapshot before and after a stretch
// of work and subtracts. The counters are plain integers, which means that the GL calls and the
// snapshots belong on one thread.
GlCounts g_counts;

// The primary template only works out the function type behind the pointer in Slot. The
// specialisation below splits it into result and arguments, so that the wrapper has exactly the
// signature the pointer needs.
template <auto* Slot, uint64_t GlCounts::*Counter, class F = std::remove_pointer_t<std::remove_reference_t<decltype(*Slot)>>>
struct Hook;

template <auto* Slot, uint64_t GlCounts::*Counter, class R, class... Args>
struct Hook<Slot, Counter, R(Args...)> {
    // Each Slot and Counter pair is a class of its own, so each wrapped function has its own real
    // pointer.
    static inline R (*real)(Args...) = nullptr;

    // The check sits in a destructor so that it runs after the real call, and so that one form of
    // call serves functions with and without a result.
    struct Reinstall {
        ~Reinstall() {
            // The slot differs from the wrapper when the resolver has just written the driver's
            // function into it. That function becomes real, and later calls reach it directly.
            if (*Slot != &call) {
                real = *Slot;
                *Slot = &call;
            }
        }
    };

    static R call(Args... args) {
        ++(g_counts.*Counter);
        Reinstall reinstall;
        return real(args...);
    }

    static void install() {
        // Installing twice would store the wrapper as its own real function, and the next call
        // would recurse without end.
        if (*Slot == &call) return;
        real = *Slot;
        *Slot = &call;
    }
};

#define BENCH_COUNT(name, counter) Hook<&epoxy_##name, &GlCounts::counter>::install()

}  // namespace

// The left side must be the later snapshot, because the fields are unsigned and would wrap round.
// Totals of 1500 and 1200 draws give 300.
GlCounts GlCounts::operator-(const GlCounts& o) const {
    GlCounts r;
    r.buffer_uploads = buffer_uploads - o.buffer_uploads;
    r.uniforms = uniforms - o.uniforms;
    r.buffer_binds = buffer_binds - o.buffer_binds;
    r.texture_binds = texture_binds - o.texture_binds;
    r.sampler_binds = sampler_binds - o.sampler_binds;
    r.program_binds = program_binds - o.program_binds;
    r.state = state - o.state;
    r.draws = draws - o.draws;
    r.copies = copies - o.copies;
    return r;
}

GlCounts& GlCounts::operator+=(const GlCounts& o) {
    buffer_uploads += o.buffer_uploads;
    uniforms += o.uniforms;
    buffer_binds += o.buffer_binds;
    texture_binds += o.texture_binds;
    sampler_binds += o.sampler_binds;
    program_binds += o.program_binds;
    state += o.state;
    draws += o.draws;
    copies += o.copies;
    return *this;
}

// Functions not listed here go uncounted. Each call adds one whatever its size, so a large buffer
// upload weighs the same as a single uniform.
void count_gl_calls() {
    BENCH_COUNT(glBufferData, buffer_uploads);
    BENCH_COUNT(glBufferSubData, buffer_uploads);
    BENCH_COUNT(glMapBuffer, buffer_uploads);
    BENCH_COUNT(glMapBufferRange, buffer_uploads);
    BENCH_COUNT(glUniform1f, uniforms);
    BENCH_COUNT(glUniform4f, uniforms);
    BENCH_COUNT(glUniform1i, uniforms);
    BENCH_COUNT(glUniform1fv, uniforms);
    BENCH_COUNT(glUniform4fv, uniforms);
    BENCH_COUNT(glUniform4iv, uniforms);
    BENCH_COUNT(glUniformMatrix4fv, uniforms);
    BENCH_COUNT(glBindBuffer, buffer_binds);
    BENCH_COUNT(glBindBufferBase, buffer_binds);
    BENCH_COUNT(glBindBufferRange, buffer_binds);
    BENCH_COUNT(glBindTexture, texture_binds);
    BENCH_COUNT(glBindSampler, sampler_binds);
    BENCH_COUNT(glUseProgram, program_binds);
    BENCH_COUNT(glEnable, state);
    BENCH_COUNT(glDisable, state);
    BENCH_COUNT(glActiveTexture, state);
    BENCH_COUNT(glVertexAttribPointer, state);
    BENCH_COUNT(glEnableVertexAttribArray, state);
    BENCH_COUNT(glDisableVertexAttribArray, state);
    BENCH_COUNT(glDrawArrays, draws);
    BENCH_COUNT(glDrawElements, draws);
    BENCH_COUNT(glDrawElementsBaseVertex, draws);
    BENCH_COUNT(glBlitFramebuffer, copies);
}

// The result is a copy, so a snapshot stays as it was while counting goes on.
GlCounts gl_counts() { return g_counts; }

}  // namespace bench
