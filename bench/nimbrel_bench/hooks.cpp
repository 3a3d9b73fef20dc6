// The wrappers behind hooks.h. The link passes --wrap=NAME for each call below, so that
// a reference to NAME from our static libraries reaches __wrap_NAME, which calls the real
// one as __real_NAME.
#include "bench/nimbrel_bench/hooks.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

namespace bench {
namespace {

// Times chosen calls and counts heap allocations by standing between the callers and the real
// functions. Each timing wrapper holds a Timed object for the length of the call, and its
// destructor adds an event to a shared list while recording is on. The allocation wrappers and the
// replaced operator new raise two counters and go on to the real allocator. The event list has no
// lock, so timed calls and readers belong on one thread, while the atomic counters can be raised
// from any.
bool g_recording = false;
// The list is made on first use and kept until the process ends. A null pointer needs no
// constructor, so it is valid however early a wrapped call comes.
std::vector<Event>* g_events = nullptr;
// The counters are initialised as constants, because allocations can happen before the
// constructors of static objects have run.
std::atomic<uint64_t> g_malloc_calls{0};
std::atomic<uint64_t> g_new_calls{0};

struct Timed {
    // Members are initialised in the order of their declaration, so the clock is read after the
    // name is in place and the move is not timed.
    explicit Timed(std::string name) : name(std::move(name)), begin(now()) {}
    ~Timed() {
        // Recording is tested when the call ends. A call that began before recording was switched
        // on is kept if it ends while recording is on.
        if (!g_recording) return;
        if (!g_events) g_events = new std::vector<Event>();
        // Events are added as calls return, so a wrapped call made inside another one comes before
        // it in the list.
        g_events->push_back({name, begin, now()});
    }
    std::string name;
    Seconds begin;
};

}  // namespace

Seconds now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void record_events(bool on) { g_recording = on; }

// The reference stays good for the life of the process, but its contents change with each new
// event and with clear_events.
const std::vector<Event>& events() {
    if (!g_events) g_events = new std::vector<Event>();
    return *g_events;
}

void clear_events() {
    if (g_events) g_events->clear();
}

Allocations allocations() { return {g_malloc_calls.load(), g_new_calls.load()}; }

}  // namespace bench

extern "C" {

void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* pointer, size_t size);

// Calls from operator new below go straight to __real_malloc, so they raise the other counter and
// not this one.
void* __wrap_malloc(size_t size) {
    ++bench::g_malloc_calls;
    return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
    ++bench::g_malloc_calls;
    return __real_calloc(count, size);
}
// A realloc counts as one allocation even when the block is resized in place.
void* __wrap_realloc(void* pointer, size_t size) {
    ++bench::g_malloc_calls;
    return __real_realloc(pointer, size);
}

SDL_Window* __real_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags);
SDL_Window* __wrap_SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    // The object needs a name to live until the function returns. A temporary would be destroyed
    // before the real call and would time nothing.
    bench::Timed timed("SDL_CreateWindow");
    return __real_SDL_CreateWindow(title, x, y, w, h, flags);
}

SDL_GLContext __real_SDL_GL_CreateContext(SDL_Window* window);
SDL_GLContext __wrap_SDL_GL_CreateContext(SDL_Window* window) {
    bench::Timed timed("SDL_GL_CreateContext");
    return __real_SDL_GL_CreateContext(window);
}

IDirect3D9* WINAPI __real_Direct3DCreate9(UINT version);
IDirect3D9* WINAPI __wrap_Direct3DCreate9(UINT version) {
    bench::Timed timed("Direct3DCreate9");
    return __real_Direct3DCreate9(version);
}

HRESULT WINAPI __real_D3DXCompileShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                                 LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                                 LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* constants);
HRESULT WINAPI __wrap_D3DXCompileShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                                 LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                                 LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* constants) {
    // DemoRunner::start finds compilations by the prefix "compile " and takes the rest as the file
    // name, so the two must change together. A null file is replaced because appending a null
    // pointer to a string is undefined.
    bench::Timed timed(std::string("compile ") + (file ? file : "?"));
    return __real_D3DXCompileShaderFromFileA(file, defines, include, function, profile, flags, shader, errors,
                                             constants);
}

HRESULT WINAPI __real_D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR file, LPDIRECT3DTEXTURE9* texture);
HRESULT WINAPI __wrap_D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 device, LPCSTR file, LPDIRECT3DTEXTURE9* texture) {
    // The prefix "texture " is also what DemoRunner::start looks for, to find where the texture
    // stage begins and ends.
    bench::Timed timed(std::string("texture ") + (file ? file : "?"));
    return __real_D3DXCreateTextureFromFileA(device, file, texture);
}

BOOL WINAPI __real_QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL WINAPI __wrap_QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    // This event serves as a marker: its beginning opens the timer and font stage, and its own
    // length is not used.
    bench::Timed timed("QueryPerformanceFrequency");
    return __real_QueryPerformanceFrequency(frequency);
}

HRESULT WINAPI __real_D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mip_levels,
                                      BOOL italic, DWORD charset, DWORD precision, DWORD quality,
                                      DWORD pitch_and_family, LPCSTR face, LPD3DXFONT* font);
HRESULT WINAPI __wrap_D3DXCreateFontA(LPDIRECT3DDEVICE9 device, INT height, UINT width, UINT weight, UINT mip_levels,
                                      BOOL italic, DWORD charset, DWORD precision, DWORD quality,
                                      DWORD pitch_and_family, LPCSTR face, LPD3DXFONT* font) {
    bench::Timed timed("D3DXCreateFontA");
    return __real_D3DXCreateFontA(device, height, width, weight, mip_levels, italic, charset, precision, quality,
                                  pitch_and_family, face, font);
}

}  // extern "C"

// Every operator new in the process comes here; the forms not written out call these.
void* operator new(size_t size) {
    ++bench::g_new_calls;
    // A request for 0 bytes is raised to 1, because malloc(0) may return null, which would be
    // taken here for exhausted memory, while operator new must return a valid pointer.
    if (void* p = __real_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The array form goes through the single form, so one new[] is counted once.
void* operator new[](size_t size) { return operator new(size); }
// The memory comes from the real malloc, so free is its proper counterpart. Releases are not
// counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
