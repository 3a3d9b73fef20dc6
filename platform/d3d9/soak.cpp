// The soak run's probes. Each line they write starts with "d3d9: soak:" so that
// scripts/soak.sh can read its figures from standard error.
#include "soak.h"

#include "object.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d3d9 {

namespace {

unsigned g_gl_errors = 0;

bool soak_on() {
    const char* text = std::getenv("ORV_SOAK");
    return text && *text && std::strcmp(text, "0") != 0;
}

unsigned resize_every() {
    const char* text = std::getenv("ORV_RESIZE_EVERY");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 0;
}

// VmRSS of /proc/self/status, in kB; 0 where there is none.
unsigned long resident_kb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    unsigned long kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtoul(line + 6, nullptr, 10);
    }
    std::fclose(f);
    return kb;
}

void GLAPIENTRY on_gl_message(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
    if (type != GL_DEBUG_TYPE_ERROR) return;
    if (++g_gl_errors <= 10) report("soak: GL error: %s", message);
}

}  // namespace

bool soak_debug_context() {
    const char* text = std::getenv("ORV_SOAK");
    return text && std::strcmp(text, "debug") == 0;
}

void soak_watch_gl_errors() {
    if (!soak_debug_context()) return;
    if (!epoxy_has_gl_extension("GL_KHR_debug")) {
        report("soak: the driver has no GL_KHR_debug; GL errors are not counted");
        return;
    }
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(on_gl_message, nullptr);
}

namespace {

// ORV_KEYS=N:VK,…: each key (a virtual-key code, decimal or 0x hex) goes down after the N-th
// present and up after the next, as if typed between frames.
void keys_after_present(unsigned presents) {
    const char* text = std::getenv("ORV_KEYS");
    if (!text) return;
    while (*text) {
        char* end = nullptr;
        const unsigned long at = std::strtoul(text, &end, 10);
        if (*end != ':') return;
        const unsigned long key = std::strtoul(end + 1, &end, 0);
        if (key && key < 256 && (presents == at || presents == at + 1)) {
            QuietJournal quiet;
            keybd_event(static_cast<BYTE>(key), 0, presents == at ? 0 : KEYEVENTF_KEYUP, 0);
        }
        if (*end != ',') return;
        text = end + 1;
    }
}

// ORV_CLICKS=N:X:Y,…: after the N-th present the cursor moves to (X, Y) of the window's
// client area and the left button goes down; it goes up after the next present.
void clicks_after_present(HWND window, unsigned presents) {
    const char* text = std::getenv("ORV_CLICKS");
    if (!text) return;
    while (*text) {
        char* end = nullptr;
        const unsigned long at = std::strtoul(text, &end, 10);
        if (*end != ':') return;
        const long x = std::strtol(end + 1, &end, 10);
        if (*end != ':') return;
        const long y = std::strtol(end + 1, &end, 10);
        if (presents == at || presents == at + 1) {
            QuietJournal quiet;
            POINT p = {static_cast<LONG>(x), static_cast<LONG>(y)};
            ClientToScreen(window, &p);
            const long width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
            if (presents == at && p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) {
                // The smallest normalised coordinates that land on the pixel.
                const DWORD dx = static_cast<DWORD>((p.x * 65536 + width - 1) / width);
                const DWORD dy = static_cast<DWORD>((p.y * 65536 + height - 1) / height);
                mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN, dx, dy, 0, 0);
            } else if (presents == at + 1) {
                mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
            }
        }
        if (*end != ',') return;
        text = end + 1;
    }
}

}  // namespace

void soak_after_present(HWND window, unsigned presents, unsigned last) {
    keys_after_present(presents);
    clicks_after_present(window, presents);
    static const bool on = soak_on();
    static const unsigned every = resize_every();
    if (every && presents % every == 0) {
        // Client sizes that grow, shrink and change shape; the device goes on without a reset.
        static const SIZE sizes[] = {{800, 600}, {640, 360}, {1024, 768}, {333, 777}, {1, 1}, {1280, 200}};
        const SIZE s = sizes[(presents / every) % (sizeof sizes / sizeof sizes[0])];
        QuietJournal quiet;
        SetWindowPos(window, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!on) return;
    if (presents == 1000 || presents == last) {
        report("soak: after %u frames: resident memory %lu kB, %u GL errors", presents, resident_kb(), g_gl_errors);
    }
}

}  // namespace d3d9
