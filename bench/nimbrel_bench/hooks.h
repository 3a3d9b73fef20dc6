// What the bench learns from inside the demo without touching its code: the linker hands
// chosen calls (the GL context, the Direct3D object, each shader compilation, each texture
// file, the frame timer and the font) to wrappers that time them, and every heap
// allocation made by our own code to a counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Seconds = double;

// Seconds on a steady clock, from an arbitrary origin.
Seconds now();

struct Event {
    std::string name;  // the call, with its file for compilations and textures
    Seconds begin;
    Seconds end;
};

// Start-up events are kept only while recording is on.
void record_events(bool on);
const std::vector<Event>& events();
void clear_events();

// Heap allocations: malloc, calloc and realloc from our statically linked code, and
// operator new from anywhere in the process.
struct Allocations {
    uint64_t malloc_calls;
    uint64_t new_calls;
};
Allocations allocations();

}  // namespace bench
