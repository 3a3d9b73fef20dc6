// D3DXSaveSurfaceToFile and D3DXSaveTextureToFile, and their …InMemory forms: a surface's texels (through a
// system-memory copy when it is a render target that cannot be locked) written as a BMP,
// DIB, DDS, PNG, JPEG or TGA file. BMP and DIB hold 24 bits a pixel, without alpha, since a
// 32-bit bitmap's fourth byte is read as unused; DDS files keep A8R8G8B8 or X8R8G8B8 texels
// (a texture or cube of DXT blocks or of wide channels, its own texels as they are stored)
// and, for a texture, all its levels (for a cube, every face's, for a volume every slice;
// other formats take a cube's +x face and a volume's front slice);
// the other formats are written by stb_image_write, whose definitions the device's screenshot
// writer compiles.
#include <d3dx9.h>
#include <journal.h>
#include <stb_image_write.h>
#include <wide_text.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image.h"
#include "pixel_format.h"
#include "surface_io.h"

namespace {

struct Picture {
    uint32_t width = 0, height = 0;
    bool alpha = false;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
};

bool format_has_alpha(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A8B8G8R8 || format == D3DFMT_A1R5G5B5 ||
           format == D3DFMT_A4R4G4B4 || format == D3DFMT_A8L8 || format == D3DFMT_A8;
}

// The texels of a surface within rect (all of it for NULL).
HRESULT read_surface(IDirect3DSurface9* surface, const RECT* rect, Picture* out) {
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    RECT area = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (area.left < 0 || area.top < 0 || area.right <= area.left || area.bottom <= area.top ||
        area.right > static_cast<LONG>(desc.Width) || area.bottom > static_cast<LONG>(desc.Height))
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* source = surface;
    IDirect3DSurface9* copy = nullptr;
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, &area, D3DLOCK_READONLY))) {
        // A render target: read it back into system memory first.
        IDirect3DDevice9* device = nullptr;
        if (!(desc.Usage & D3DUSAGE_RENDERTARGET) || FAILED(surface->GetDevice(&device))) return D3DERR_INVALIDCALL;
        hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                 nullptr);
        if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(surface, copy);
        device->Release();
        if (SUCCEEDED(hr)) hr = copy->LockRect(&locked, &area, D3DLOCK_READONLY);
        if (FAILED(hr)) {
            if (copy) copy->Release();
            return D3DERR_INVALIDCALL;
        }
        source = copy;
    }
    if (d3dx9::block_bytes(desc.Format)) {
        // Blocks are decoded whole and the rectangle cut from them; every DXT format has alpha.
        source->UnlockRect();
        if (copy) copy->Release();
        out->alpha = true;
        return d3dx9::read_surface(surface, &area, &out->pixels, &out->width, &out->height);
    }
    out->width = static_cast<uint32_t>(area.right - area.left);
    out->height = static_cast<uint32_t>(area.bottom - area.top);
    out->alpha = format_has_alpha(desc.Format);
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    bool ok = true;
    for (uint32_t y = 0; y < out->height && ok; ++y) {
        ok = d3dx9::read_texels(static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                                out->width, desc.Format, out->pixels.data() + static_cast<size_t>(y) * out->width);
    }
    source->UnlockRect();
    if (copy) copy->Release();
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

void put16(std::string* out, uint32_t v) {
    *out += static_cast<char>(v & 0xff);
    *out += static_cast<char>(v >> 8 & 0xff);
}
void put32(std::string* out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A BITMAPINFOHEADER and the rows bottom-up, with BITMAPFILEHEADER in front for a BMP file.
std::string bitmap(const Picture& p, bool file_header) {
    const uint32_t bytes = 3;
    const uint32_t row = (p.width * bytes + 3) & ~3u;
    std::string out;
    if (file_header) {
        out += "BM";
        put32(&out, 14 + 40 + row * p.height);
        put32(&out, 0);
        put32(&out, 14 + 40);
    }
    put32(&out, 40);
    put32(&out, p.width);
    put32(&out, p.height);
    put16(&out, 1);
    put16(&out, static_cast<uint32_t>(bytes * 8));
    put32(&out, 0);  // BI_RGB
    put32(&out, row * p.height);
    put32(&out, 2835);  // 72 dpi
    put32(&out, 2835);
    put32(&out, 0);
    put32(&out, 0);
    for (uint32_t y = p.height; y-- > 0;) {
        const uint32_t* src = p.pixels.data() + static_cast<size_t>(y) * p.width;
        for (uint32_t x = 0; x < p.width; ++x)
            for (uint32_t i = 0; i < bytes; ++i) out += static_cast<char>(src[x] >> (8 * i) & 0xff);
        out.append(row - p.width * bytes, '\0');
    }
    return out;
}

// The header of a DDS file of 32-bit texels: `levels` levels (0: just the one), `depth`
// slices (0: not a volume), and the second caps word (cube faces or volume).
std::string dds_header(uint32_t width, uint32_t height, uint32_t depth, size_t levels, bool alpha, uint32_t caps2) {
    std::string out = "DDS ";
    put32(&out, 124);
    put32(&out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000 | (levels > 1 ? 0x20000 : 0) | (depth ? 0x800000 : 0));
    put32(&out, height);
    put32(&out, width);
    put32(&out, width * 4);
    put32(&out, depth);
    put32(&out, static_cast<uint32_t>(levels > 1 ? levels : 0));
    for (int i = 0; i < 11; ++i) put32(&out, 0);
    put32(&out, 32);
    put32(&out, alpha ? 0x41 : 0x40);  // RGB, with alpha pixels when it has them
    put32(&out, 0);
    put32(&out, 32);
    for (uint32_t mask : {0x00ff0000u, 0x0000ff00u, 0x000000ffu, alpha ? 0xff000000u : 0u}) put32(&out, mask);
    // A texture, complex with mip levels, faces or slices.
    put32(&out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (caps2 ? 0x8 : 0));
    put32(&out, caps2);
    for (int i = 0; i < 3; ++i) put32(&out, 0);
    return out;
}

void put_texels(std::string* out, const std::vector<Picture>& pictures, bool alpha) {
    for (const Picture& picture : pictures)
        for (uint32_t p : picture.pixels) put32(out, alpha ? p : (p | 0xff000000u));
}

// A DDS file of the pictures: `faces` runs (1, or the six of a cube) of pictures, every one
// the next mip level of the one before it in its run.
std::string dds(const std::vector<Picture>& pictures, size_t faces = 1) {
    const Picture& top = pictures[0];
    std::string out = dds_header(top.width, top.height, 0, pictures.size() / faces, top.alpha, faces == 6 ? 0xfe00 : 0);
    put_texels(&out, pictures, top.alpha);
    return out;
}

void write_bytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// The file's bytes for one picture (or a chain of levels for DDS); false for a format that
// is not written.
bool encode(D3DXIMAGE_FILEFORMAT format, const std::vector<Picture>& levels, std::string* out, size_t faces = 1) {
    const Picture& p = levels[0];
    if (format == D3DXIFF_BMP || format == D3DXIFF_DIB) {
        *out = bitmap(p, format == D3DXIFF_BMP);
        return true;
    }
    if (format == D3DXIFF_DDS) {
        *out = dds(levels, faces);
        return true;
    }
    // stb_image_write takes R, G, B, A bytes.
    std::vector<uint8_t> rgba(p.pixels.size() * 4);
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        rgba[4 * i] = static_cast<uint8_t>(p.pixels[i] >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(p.pixels[i] >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(p.pixels[i]);
        rgba[4 * i + 3] = p.alpha ? static_cast<uint8_t>(p.pixels[i] >> 24) : 0xff;
    }
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height), comp = p.alpha ? 4 : 3;
    if (comp == 3)
        for (size_t i = 0; i < p.pixels.size(); ++i)
            for (int c = 0; c < 3; ++c) rgba[3 * i + c] = rgba[4 * i + c];
    switch (format) {
    case D3DXIFF_PNG: return stbi_write_png_to_func(write_bytes, out, w, h, comp, rgba.data(), w * comp) != 0;
    case D3DXIFF_TGA: return stbi_write_tga_to_func(write_bytes, out, w, h, comp, rgba.data()) != 0;
    case D3DXIFF_JPG: return stbi_write_jpg_to_func(write_bytes, out, w, h, comp, rgba.data(), 90) != 0;
    default: return false;
    }
}

HRESULT write_file(const char* path, const std::string& bytes) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return D3DERR_INVALIDCALL;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT surface_bytes(D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const RECT* rect, std::string* bytes) {
    if (!surface) return D3DERR_INVALIDCALL;
    std::vector<Picture> levels(1);
    HRESULT hr = read_surface(surface, rect, &levels[0]);
    if (FAILED(hr)) return hr;
    return encode(format, levels, bytes) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT save_surface(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const RECT* rect) {
    if (!path) return D3DERR_INVALIDCALL;
    std::string bytes;
    HRESULT hr = surface_bytes(format, surface, rect, &bytes);
    return SUCCEEDED(hr) ? write_file(path, bytes) : hr;
}

// Whether a DDS file keeps a format's own texels rather than 32-bit ones: blocks, and the
// floating-point, 16-bit and signed formats, which 8 bits a channel would narrow.
bool keeps_own_format(D3DFORMAT format) { return d3dx9::block_bytes(format) || d3dx9::is_wide(format); }

// The header of a DDS file of `levels` levels in `format`, named by its code (a DXT code is
// its D3DFORMAT value too), and the second caps word (cube faces).
std::string own_format_header(uint32_t width, uint32_t height, size_t levels, D3DFORMAT format, uint32_t caps2) {
    const unsigned block = d3dx9::block_bytes(format);
    const uint32_t pitch = block ? ((width + 3) / 4) * ((height + 3) / 4) * block : width * d3dx9::texel_bytes(format);
    std::string out = "DDS ";
    put32(&out, 124);
    put32(&out, 0x1 | 0x2 | 0x4 | 0x1000 | (levels > 1 ? 0x20000 : 0) | (block ? 0x80000 : 0x8));
    put32(&out, height);
    put32(&out, width);
    put32(&out, pitch);  // of a row, or the top level's size for blocks
    put32(&out, 0);
    put32(&out, static_cast<uint32_t>(levels > 1 ? levels : 0));
    for (int i = 0; i < 11; ++i) put32(&out, 0);
    put32(&out, 32);
    put32(&out, 0x4);
    put32(&out, static_cast<uint32_t>(format));
    for (int i = 0; i < 5; ++i) put32(&out, 0);
    put32(&out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (caps2 ? 0x8 : 0));
    put32(&out, caps2);
    for (int i = 0; i < 3; ++i) put32(&out, 0);
    return out;
}

// A level's stored bytes, row by row (rows of blocks for DXT), appended to `out`.
HRESULT append_level(IDirect3DSurface9* surface, std::string* out) {
    D3DSURFACE_DESC desc;
    D3DLOCKED_RECT locked;
    if (FAILED(surface->GetDesc(&desc)) || FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    const unsigned block = d3dx9::block_bytes(desc.Format);
    const uint32_t rows = block ? (desc.Height + 3) / 4 : desc.Height;
    const size_t row_bytes = block ? size_t((desc.Width + 3) / 4) * block : size_t(desc.Width) * d3dx9::texel_bytes(desc.Format);
    for (uint32_t y = 0; y < rows; ++y)
        out->append(static_cast<const char*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, row_bytes);
    surface->UnlockRect();
    return D3D_OK;
}

// A DDS file of a texture's or cube's own texels: `surface(face, level)` gives each level.
template <typename Surface>
HRESULT own_format_dds(D3DFORMAT format, uint32_t width, uint32_t height, DWORD levels, DWORD faces, Surface surface,
                       std::string* bytes) {
    *bytes = own_format_header(width, height, levels, format, faces == 6 ? 0xfe00 : 0);
    for (DWORD face = 0; face < faces; ++face) {
        for (DWORD level = 0; level < levels; ++level) {
            IDirect3DSurface9* s = surface(face, level);
            if (!s) return D3DERR_INVALIDCALL;
            const HRESULT hr = append_level(s, bytes);
            s->Release();
            if (FAILED(hr)) return hr;
        }
    }
    return D3D_OK;
}

// A cube: every face with its levels in a DDS file (+x, -x, +y, -y, +z, -z), else the top
// level of its +x face.
HRESULT cube_bytes(D3DXIMAGE_FILEFORMAT format, IDirect3DCubeTexture9* cube, std::string* bytes) {
    const bool dds_file = format == D3DXIFF_DDS;
    D3DSURFACE_DESC top;
    if (FAILED(cube->GetLevelDesc(0, &top))) return D3DERR_INVALIDCALL;
    if (dds_file && keeps_own_format(top.Format)) {
        return own_format_dds(top.Format, top.Width, top.Height, cube->GetLevelCount(), 6,
                              [&](DWORD face, DWORD level) {
                                  IDirect3DSurface9* s = nullptr;
                                  return SUCCEEDED(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level,
                                                                           &s))
                                             ? s
                                             : nullptr;
                              },
                              bytes);
    }
    const DWORD count = dds_file ? cube->GetLevelCount() : 1;
    const DWORD faces = dds_file ? 6 : 1;
    std::vector<Picture> pictures(size_t(faces) * count);
    for (DWORD face = 0; face < faces; ++face) {
        for (DWORD level = 0; level < count; ++level) {
            IDirect3DSurface9* surface = nullptr;
            if (FAILED(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &surface)))
                return D3DERR_INVALIDCALL;
            HRESULT hr = read_surface(surface, nullptr, &pictures[size_t(face) * count + level]);
            surface->Release();
            if (FAILED(hr)) return hr;
        }
    }
    return encode(format, pictures, bytes, faces) ? D3D_OK : D3DERR_INVALIDCALL;
}

// A volume: every level's slices in a DDS file, else the front slice of its top level.
HRESULT volume_bytes(D3DXIMAGE_FILEFORMAT format, IDirect3DVolumeTexture9* volume, std::string* bytes) {
    const bool dds_file = format == D3DXIFF_DDS;
    const DWORD count = dds_file ? volume->GetLevelCount() : 1;
    std::vector<Picture> slices;
    D3DVOLUME_DESC top = {};
    for (DWORD level = 0; level < count; ++level) {
        D3DVOLUME_DESC desc;
        D3DLOCKED_BOX locked;
        if (FAILED(volume->GetLevelDesc(level, &desc)) ||
            FAILED(volume->LockBox(level, &locked, nullptr, D3DLOCK_READONLY)))
            return D3DERR_INVALIDCALL;
        if (level == 0) top = desc;
        for (uint32_t z = 0; z < (dds_file ? desc.Depth : 1); ++z) {
            Picture slice;
            slice.width = desc.Width;
            slice.height = desc.Height;
            slice.alpha = format_has_alpha(desc.Format);
            slice.pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
            for (uint32_t y = 0; y < desc.Height; ++y) {
                const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) +
                                     static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                                     static_cast<ptrdiff_t>(y) * locked.RowPitch;
                if (!d3dx9::read_texels(row, desc.Width, desc.Format,
                                        slice.pixels.data() + static_cast<size_t>(y) * desc.Width)) {
                    volume->UnlockBox(level);
                    return D3DERR_INVALIDCALL;
                }
            }
            slices.push_back(std::move(slice));
        }
        volume->UnlockBox(level);
    }
    if (!dds_file) return encode(format, slices, bytes) ? D3D_OK : D3DERR_INVALIDCALL;
    *bytes = dds_header(top.Width, top.Height, top.Depth, count, slices[0].alpha, 0x200000);
    put_texels(bytes, slices, slices[0].alpha);
    return D3D_OK;
}

HRESULT texture_bytes(D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* base, std::string* bytes) {
    if (base && base->GetType() == D3DRTYPE_VOLUMETEXTURE)
        return volume_bytes(format, static_cast<IDirect3DVolumeTexture9*>(base), bytes);
    if (base && base->GetType() == D3DRTYPE_CUBETEXTURE)
        return cube_bytes(format, static_cast<IDirect3DCubeTexture9*>(base), bytes);
    if (!base || base->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
    auto* texture = static_cast<IDirect3DTexture9*>(base);
    D3DSURFACE_DESC top;
    if (FAILED(texture->GetLevelDesc(0, &top))) return D3DERR_INVALIDCALL;
    if (format == D3DXIFF_DDS && keeps_own_format(top.Format)) {
        return own_format_dds(top.Format, top.Width, top.Height, texture->GetLevelCount(), 1,
                              [&](DWORD, DWORD level) {
                                  IDirect3DSurface9* s = nullptr;
                                  return SUCCEEDED(texture->GetSurfaceLevel(level, &s)) ? s : nullptr;
                              },
                              bytes);
    }
    // A DDS file keeps every level; the other formats hold the top one.
    const DWORD count = format == D3DXIFF_DDS ? texture->GetLevelCount() : 1;
    std::vector<Picture> levels(count);
    for (DWORD level = 0; level < count; ++level) {
        IDirect3DSurface9* surface = nullptr;
        HRESULT hr = texture->GetSurfaceLevel(level, &surface);
        if (FAILED(hr)) return D3DERR_INVALIDCALL;
        hr = read_surface(surface, nullptr, &levels[level]);
        surface->Release();
        if (FAILED(hr)) return hr;
    }
    return encode(format, levels, bytes) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT save_texture(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* base) {
    if (!path) return D3DERR_INVALIDCALL;
    std::string bytes;
    HRESULT hr = texture_bytes(format, base, &bytes);
    return SUCCEEDED(hr) ? write_file(path, bytes) : hr;
}

// The file's bytes in a buffer of the kit's.
HRESULT to_buffer(const std::string& bytes, LPD3DXBUFFER* out) {
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(bytes.size()), out);
    if (FAILED(hr)) return hr;
    if (!bytes.empty()) std::memcpy((*out)->GetBufferPointer(), bytes.data(), bytes.size());
    return D3D_OK;
}

}  // namespace

extern "C" {

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                                      CONST PALETTEENTRY* pSrcPalette, CONST RECT* pSrcRect) {
    journal::Call call("D3DXSaveSurfaceToFileA");
    call.str(pDestFile).arg(static_cast<unsigned>(DestFormat)).obj(pSrcSurface);
    call.raw(pSrcPalette ? "palette" : "NULL").raw(pSrcRect ? "rect" : "NULL");
    HRESULT hr;
    if (journal::inject("D3DXSaveSurfaceToFileA", &hr)) return call.ret(hr);
    journal::Quiet quiet;
    hr = save_surface(pDestFile, DestFormat, pSrcSurface, pSrcRect);
    return call.ret(hr);
}

HRESULT WINAPI D3DXSaveTextureToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DBASETEXTURE9 pSrcTexture, CONST PALETTEENTRY* pSrcPalette) {
    journal::Call call("D3DXSaveTextureToFileA");
    call.str(pDestFile).arg(static_cast<unsigned>(DestFormat)).obj(pSrcTexture);
    call.raw(pSrcPalette ? "palette" : "NULL");
    HRESULT hr;
    if (journal::inject("D3DXSaveTextureToFileA", &hr)) return call.ret(hr);
    journal::Quiet quiet;
    hr = save_texture(pDestFile, DestFormat, pSrcTexture);
    return call.ret(hr);
}

HRESULT WINAPI D3DXSaveSurfaceToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY* pSrcPalette,
                                             CONST RECT* pSrcRect) {
    journal::Call call("D3DXSaveSurfaceToFileInMemory");
    call.arg(static_cast<unsigned>(DestFormat)).obj(pSrcSurface);
    call.raw(pSrcPalette ? "palette" : "NULL").raw(pSrcRect ? "rect" : "NULL");
    if (ppDestBuf) *ppDestBuf = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXSaveSurfaceToFileInMemory", &hr)) return call.ret(hr);
    if (!ppDestBuf) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    std::string bytes;
    hr = surface_bytes(DestFormat, pSrcSurface, pSrcRect, &bytes);
    if (SUCCEEDED(hr)) hr = to_buffer(bytes, ppDestBuf);
    return call.ret(hr);
}

HRESULT WINAPI D3DXSaveTextureToFileInMemory(LPD3DXBUFFER* ppDestBuf, D3DXIMAGE_FILEFORMAT DestFormat,
                                             LPDIRECT3DBASETEXTURE9 pSrcTexture, CONST PALETTEENTRY* pSrcPalette) {
    journal::Call call("D3DXSaveTextureToFileInMemory");
    call.arg(static_cast<unsigned>(DestFormat)).obj(pSrcTexture);
    call.raw(pSrcPalette ? "palette" : "NULL");
    if (ppDestBuf) *ppDestBuf = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXSaveTextureToFileInMemory", &hr)) return call.ret(hr);
    if (!ppDestBuf) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    std::string bytes;
    hr = texture_bytes(DestFormat, pSrcTexture, &bytes);
    if (SUCCEEDED(hr)) hr = to_buffer(bytes, ppDestBuf);
    return call.ret(hr);
}

HRESULT WINAPI D3DXSaveSurfaceToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DSURFACE9 pSrcSurface, CONST PALETTEENTRY* pSrcPalette,
                                      CONST RECT* pSrcRect) {
    const std::string path = pDestFile ? win32::utf8_from_wide(pDestFile) : std::string();
    return D3DXSaveSurfaceToFileA(pDestFile ? path.c_str() : nullptr, DestFormat, pSrcSurface, pSrcPalette, pSrcRect);
}

HRESULT WINAPI D3DXSaveTextureToFileW(LPCWSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat,
                                      LPDIRECT3DBASETEXTURE9 pSrcTexture, CONST PALETTEENTRY* pSrcPalette) {
    const std::string path = pDestFile ? win32::utf8_from_wide(pDestFile) : std::string();
    return D3DXSaveTextureToFileA(pDestFile ? path.c_str() : nullptr, DestFormat, pSrcTexture, pSrcPalette);
}

}  // extern "C"
