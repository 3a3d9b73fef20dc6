// DrawTextA over arbitrary bytes, read as: two bytes choosing the font and whether the count
// is given or -1 (the string then ends at its NUL), four of format flags, eight of the
// rectangle (four signed 16-bit edges), then the text. Fonts of several sizes, weights and
// qualities are made once; each input draws once into a scene and once with DT_CALCRECT.
#include <d3dx9.h>
#include <sanitizer/lsan_interface.h>

#include <vector>

#include "device.h"

namespace {

ID3DXFont* font(unsigned which) {
    static std::vector<ID3DXFont*> fonts = [] {
        struct Choice {
            INT height;
            UINT weight;
            BOOL italic;
            DWORD quality;
            const char* face;
        };
        const Choice choices[] = {
            {12, FW_NORMAL, FALSE, ANTIALIASED_QUALITY, "Arial"},
            {40, FW_BOLD, TRUE, NONANTIALIASED_QUALITY, "Courier New"},
            {-9, FW_THIN, FALSE, DEFAULT_QUALITY, "No Such Face"},
            {1, FW_HEAVY, FALSE, ANTIALIASED_QUALITY, ""},
        };
        // fontconfig keeps its configuration, loaded by the first font, where LeakSanitizer
        // sees no pointer to it until FcFini at exit: not a leak of any input.
        __lsan::ScopedDisabler fontconfig_loads;
        std::vector<ID3DXFont*> made;
        for (const Choice& s : choices) {
            ID3DXFont* f = nullptr;
            fuzz::check(D3DXCreateFontA(fuzz::device(), s.height, 0, s.weight, 1, s.italic, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, s.quality, DEFAULT_PITCH | FF_DONTCARE, s.face,
                                        &f) == D3D_OK,
                        "D3DXCreateFontA failed");
            made.push_back(f);
        }
        return made;
    }();
    return fonts[which % fonts.size()];
}

int16_t edge(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

}  // namespace

ORV_FUZZ_TARGET {
    if (size < 14) return 0;
    ID3DXFont* f = font(data[0]);
    const bool counted = data[1] & 1;
    DWORD format = DWORD(data[2]) | DWORD(data[3]) << 8 | DWORD(data[4]) << 16 | DWORD(data[5]) << 24;
    RECT rect = {edge(data + 6), edge(data + 8), edge(data + 10), edge(data + 12)};
    // The text in a block of its own size, NUL-terminated only when no count is given.
    std::vector<char> text(data + 14, data + size);
    if (!counted) text.push_back('\0');
    const INT count = counted ? INT(text.size()) : -1;

    IDirect3DDevice9* device = fuzz::device();
    fuzz::check(device->BeginScene() == D3D_OK, "BeginScene failed");
    RECT drawn = rect;
    f->DrawTextA(nullptr, text.data(), count, &drawn, format & ~DWORD(DT_CALCRECT), D3DCOLOR_ARGB(255, 255, 255, 0));
    fuzz::check(device->EndScene() == D3D_OK, "EndScene failed");
    RECT measured = rect;
    f->DrawTextA(nullptr, text.data(), count, &measured, format | DT_CALCRECT, 0xFFFFFFFF);
    return 0;
}
