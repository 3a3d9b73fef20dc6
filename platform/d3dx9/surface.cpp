// The surface loaders (D3DXLoadSurfaceFrom…) and the surface reading and writing they share
// with the image writers. Every loader turns its source into 32-bit pixels (a file through
// the image decoders, memory through the format table, a surface by reading it), keys, cuts
// and resamples them, then writes them into the destination's rectangle. Where the source or
// the destination has wide channels (floating-point, 16-bit, signed), or the filter asks for
// sRGB conversion, the same steps run on floating-point pixels instead; DXT destinations are
// encoded by the block, a level at a time.
#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "image.h"
#include "journal.h"
#include "pixel_format.h"
#include "surface_io.h"

#include <wide_text.h>

namespace d3dx9 {
namespace {

// Rectangles are half-open: right and bottom lie one past the last texel. An empty or inverted one
// is refused, so callers can subtract the edges without wrapping. {0,0,256,256} fits a 256x256
// level, {4,0,4,8} does not. The sign tests come first because the casts would turn a negative
// edge into a huge number.
bool rect_fits(const RECT& r, uint32_t width, uint32_t height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           static_cast<uint32_t>(r.right) <= width && static_cast<uint32_t>(r.bottom) <= height;
}

// A row of texels as 32-bit pixels or as floating-point ones (four floats a texel).
void read_texel_row(const uint8_t* src, uint32_t width, D3DFORMAT format, uint32_t* dst) {
    read_row(src, width, format, dst);
}
// The pointer type of the pixel buffer picks between the overloads, which lets read_locked and
// write_locked be written once for both kinds of pixel.
void read_texel_row(const uint8_t* src, uint32_t width, D3DFORMAT format, float* dst) {
    read_row_wide(src, width, format, dst);
}
void write_texel_row(const uint32_t* src, uint32_t width, D3DFORMAT format, uint8_t* dst) {
    write_row(src, width, format, dst);
}
void write_texel_row(const float* src, uint32_t width, D3DFORMAT format, uint8_t* dst) {
    write_row_wide(src, width, format, dst);
}
// Vector elements per texel, 4 for float and 1 for uint32_t. Sizes and row offsets in the
// templates below are multiplied by it, since the vectors count elements and not texels.
template <typename T> constexpr size_t kPer = std::is_floating_point<T>::value ? 4 : 1;

// A level of blocks is decoded whole and the rectangle cut from it.
HRESULT read_blocks(IDirect3DSurface9* surface, const RECT& r, D3DFORMAT format, std::vector<uint32_t>* pixels) {
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked;
    // The lock takes the whole surface, not the rectangle, because read_level is given the full
    // width and height and has to start at the first block.
    hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> level(static_cast<size_t>(desc.Width) * desc.Height);
    read_level(static_cast<const uint8_t*>(locked.pBits), locked.Pitch, desc.Width, desc.Height, format, level.data());
    hr = surface->UnlockRect();
    const uint32_t w = r.right - r.left, h = r.bottom - r.top;
    pixels->resize(static_cast<size_t>(w) * h);
    // The decoded level is packed, desc.Width pixels to a row. For a rectangle {2,1,6,3} in a
    // level 8 wide, the first row copied starts at pixel 1*8+2 = 10 and is 4 pixels long.
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(pixels->data() + static_cast<size_t>(y) * w,
                    level.data() + static_cast<size_t>(r.top + y) * desc.Width + r.left, w * sizeof(uint32_t));
    return hr;
}

// A rectangle of a level of blocks: the level is decoded, the rectangle replaced and every
// block encoded again, so that the blocks the rectangle only touches keep their other texels.
HRESULT write_blocks(IDirect3DSurface9* surface, const RECT* r, D3DFORMAT format, const std::vector<uint32_t>& pixels,
                     uint32_t w, uint32_t h) {
    // The rectangle is not checked against the surface here, and w and h have to be its size: the
    // copy below runs straight into the level buffer by them. load_into makes that check before it
    // writes.
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked;
    hr = surface->LockRect(&locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    std::vector<uint32_t> level(static_cast<size_t>(desc.Width) * desc.Height);
    uint8_t* bits = static_cast<uint8_t*>(locked.pBits);
    // When the rectangle covers the level, all the old texels are about to be replaced, so
    // decoding them first is skipped. A null rectangle means the same.
    const bool whole = !r || (r->left == 0 && r->top == 0 && static_cast<UINT>(r->right) == desc.Width &&
                              static_cast<UINT>(r->bottom) == desc.Height);
    if (!whole) read_level(bits, locked.Pitch, desc.Width, desc.Height, format, level.data());
    const LONG left = r ? r->left : 0, top = r ? r->top : 0;
    for (uint32_t y = 0; y < h; ++y)
        std::memcpy(level.data() + static_cast<size_t>(top + y) * desc.Width + left,
                    pixels.data() + static_cast<size_t>(y) * w, w * sizeof(uint32_t));
    // Encoding starts from the complete level, so it has to come after the copy. The blocks
    // outside the rectangle go through a decode and an encode as well.
    write_level(level.data(), desc.Width, desc.Height, format, bits, locked.Pitch);
    return surface->UnlockRect();
}

// Reads a rectangle already known to fit into packed rows. The test for block formats is compiled
// for 32-bit pixels alone, as read_blocks takes no float vector; read_any turns a block format
// away before the float version gets here.
template <typename T>
HRESULT read_locked(IDirect3DSurface9* surface, const RECT& r, D3DFORMAT format, std::vector<T>* pixels) {
    if constexpr (!std::is_floating_point<T>::value) {
        if (block_bytes(format)) return read_blocks(surface, r, format, pixels);
    }
    D3DLOCKED_RECT locked;
    // Locking just the rectangle makes pBits point at its top left texel, so the rows below are
    // counted from 0 and not from r.top.
    HRESULT hr = surface->LockRect(&locked, &r, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    const uint32_t w = r.right - r.left, h = r.bottom - r.top;
    pixels->resize(static_cast<size_t>(w) * h * kPer<T>);
    // Source rows are Pitch bytes apart, which may be more than the texels need, while the rows in
    // the vector follow each other without a gap.
    for (uint32_t y = 0; y < h; ++y)
        read_texel_row(static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, w,
                       format, pixels->data() + static_cast<size_t>(y) * w * kPer<T>);
    return surface->UnlockRect();
}

// Writes packed rows through a lock; a null rectangle locks the whole surface. w and h must match
// what is locked, because the loop trusts them and not the description. Block formats leave by
// write_blocks, where the dither flag has no effect.
template <typename T>
HRESULT write_locked(IDirect3DSurface9* surface, const RECT* r, D3DFORMAT format, const std::vector<T>& pixels,
                     uint32_t w, uint32_t h, bool dither) {
    if constexpr (!std::is_floating_point<T>::value) {
        if (block_bytes(format)) return write_blocks(surface, r, format, pixels, w, h);
    }
    D3DLOCKED_RECT locked;
    HRESULT hr = surface->LockRect(&locked, r, 0);
    if (FAILED(hr)) return hr;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch;
        if constexpr (!std::is_floating_point<T>::value) {
            // Dithering works from 32-bit pixels, so the float version has no such branch. The row
            // number passed along counts from the top of the rectangle, not of the surface.
            if (dither) {
                write_row_dithered(pixels.data() + static_cast<size_t>(y) * w, w, y, format, row);
                continue;
            }
        }
        write_texel_row(pixels.data() + static_cast<size_t>(y) * w * kPer<T>, w, format, row);
    }
    return surface->UnlockRect();
}

// Checks the rectangle and the format, then tries a plain lock, and for a render target falls back
// to a copy. The size is stored before the lock, so on failure width and height may be set
// although the pixels are not usable.
template <typename T>
HRESULT read_any(IDirect3DSurface9* surface, const RECT* rect, std::vector<T>* pixels, uint32_t* width,
                 uint32_t* height) {
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    const RECT r = rect ? *rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (!rect_fits(r, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;
    // A format is readable when it has a texel size, or when it is a block format read as 32-bit
    // pixels. Asking for float pixels from a DXT surface therefore gives E_NOTIMPL.
    if (!texel_bytes(desc.Format) && (std::is_floating_point<T>::value || !block_bytes(desc.Format))) return E_NOTIMPL;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    hr = read_locked(surface, r, desc.Format, pixels);
    // The fallback is for render targets alone; on any other surface the error of the lock goes
    // back to the caller unchanged.
    if (SUCCEEDED(hr) || !(desc.Usage & D3DUSAGE_RENDERTARGET)) return hr;
    // A render target that cannot be locked is copied to system memory first.
    IDirect3DDevice9* device = nullptr;
    hr = surface->GetDevice(&device);
    if (FAILED(hr)) return hr;
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system memory surface of the same size and format. The whole
    // target is copied, which keeps the rectangle valid for the copy without moving it.
    hr = device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    if (SUCCEEDED(hr)) hr = device->GetRenderTargetData(surface, copy);
    if (SUCCEEDED(hr)) hr = read_locked(copy, r, desc.Format, pixels);
    // The copy is still null if its creation failed. GetDevice added a reference, which has to be
    // given back on both outcomes.
    if (copy) copy->Release();
    device->Release();
    return hr;
}

// Picks the way to the surface by its pool and usage: a direct lock where one is possible,
// otherwise a lockable copy that the device transfers. The rectangle is passed on unchecked, and
// width and height must be its size.
template <typename T>
HRESULT write_any(IDirect3DSurface9* surface, const RECT* rect, const std::vector<T>& pixels, uint32_t width,
                  uint32_t height, bool dither) {
    D3DSURFACE_DESC desc;
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    if (!texel_bytes(desc.Format) && (std::is_floating_point<T>::value || !block_bytes(desc.Format))) return E_NOTIMPL;
    // Only a default-pool surface may refuse the lock; the others' failures are real.
    if (desc.Pool != D3DPOOL_DEFAULT) return write_locked(surface, rect, desc.Format, pixels, width, height, dither);
    // A dynamic surface can be locked even in the default pool, so it needs no copy.
    if (desc.Usage & D3DUSAGE_DYNAMIC) return write_locked(surface, rect, desc.Format, pixels, width, height, dither);
    IDirect3DDevice9* device = nullptr;
    hr = surface->GetDevice(&device);
    if (FAILED(hr)) return hr;
    IDirect3DSurface9* copy = nullptr;
    // The copy is as large as the rectangle, not the surface, so it is filled and sent with null
    // rectangles meaning all of it. Source and target sizes being equal, StretchRect moves the
    // pixels without scaling and D3DTEXF_NONE is enough.
    if (desc.Usage & D3DUSAGE_RENDERTARGET) {
        // A render target takes the pixels from a lockable one, by StretchRect.
        hr = device->CreateRenderTarget(width, height, desc.Format, D3DMULTISAMPLE_NONE, 0, TRUE, &copy, nullptr);
        if (SUCCEEDED(hr)) hr = write_locked(copy, nullptr, desc.Format, pixels, width, height, dither);
        if (SUCCEEDED(hr)) hr = device->StretchRect(copy, nullptr, surface, rect, D3DTEXF_NONE);
    } else {
        hr = device->CreateOffscreenPlainSurface(width, height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        if (SUCCEEDED(hr)) hr = write_locked(copy, nullptr, desc.Format, pixels, width, height, dither);
        // UpdateSurface takes a target point instead of a rectangle; the extent comes from the
        // copy, which is already width by height. Without a rectangle the point is the surface's
        // corner.
        const POINT at = {rect ? rect->left : 0, rect ? rect->top : 0};
        if (SUCCEEDED(hr)) hr = device->UpdateSurface(copy, nullptr, surface, &at);
    }
    if (copy) copy->Release();
    device->Release();
    return hr;
}

}  // namespace

// The element type of the vector selects the version of read_any, here 32-bit pixels, for which
// block formats are accepted too.
HRESULT read_surface(IDirect3DSurface9* surface, const RECT* rect, std::vector<uint32_t>* pixels, uint32_t* width,
                     uint32_t* height) {
    return read_any(surface, rect, pixels, width, height);
}

HRESULT read_surface_wide(IDirect3DSurface9* surface, const RECT* rect, std::vector<float>* pixels, uint32_t* width,
                          uint32_t* height) {
    return read_any(surface, rect, pixels, width, height);
}

HRESULT write_surface(IDirect3DSurface9* surface, const RECT* rect, const std::vector<uint32_t>& pixels, uint32_t width,
                      uint32_t height, bool dither) {
    return write_any(surface, rect, pixels, width, height, dither);
}

// No dither flag is offered, since the row writer that dithers takes 32-bit pixels. A block format
// is answered with E_NOTIMPL; load_into keeps block destinations on the 32-bit path.
HRESULT write_surface_wide(IDirect3DSurface9* surface, const RECT* rect, const std::vector<float>& pixels,
                           uint32_t width, uint32_t height) {
    return write_any(surface, rect, pixels, width, height, false);
}

}  // namespace d3dx9

namespace {

using d3dx9::Image;

// Notes whether a pointer was given, without its address.
void journal_memory(journal::Call& call, const void* data) {
    if (journal::recording()) call.raw(data ? "&" : "NULL");
}

// A source picture in 32-bit pixels, or in floating-point ones (four floats a pixel) when
// `wide` is set.
struct Picture {
    // Borrowed from the caller, as is `wide`: the vectors behind them must live until load_into
    // returns. The memory and surface loaders leave this null when they set `wide`, so `wide` has
    // to be tested first. Rows are packed, `width` pixels each.
    const uint32_t* pixels;
    uint32_t width, height;
    const float* wide = nullptr;
};

// The load through floating-point pixels, for a wide source or destination, so that neither
// is narrowed to 8 bits a channel on the way. The colour key matches a texel whose channels
// round to the key's.
HRESULT load_wide(IDirect3DSurface9* dest, const RECT* dest_rect, const RECT& d, const Picture& src, const RECT& s,
                  d3dx9::Filter kind, D3DCOLOR color_key, DWORD srgb) {
    // The caller has checked both rectangles, so these differences are above zero.
    const uint32_t sw = s.right - s.left, sh = s.bottom - s.top;
    std::vector<float> cut(static_cast<size_t>(sw) * sh * 4);
    for (uint32_t y = 0; y < sh; ++y) {
        // The offset counts pixels; the float source multiplies it by 4.
        const size_t from = static_cast<size_t>(s.top + y) * src.width + s.left;
        float* row = cut.data() + static_cast<size_t>(y) * sw * 4;
        if (src.wide) {
            std::memcpy(row, src.wide + from * 4, sizeof(float) * 4 * sw);
            continue;
        }
        for (uint32_t x = 0; x < sw; ++x) {
            // A 32-bit pixel holds alpha in its top byte, then red, green and blue, while the
            // floats run red, green, blue, alpha. 0xFF804000 becomes about 0.502, 0.251, 0, 1.
            const uint32_t p = src.pixels[from + x];
            row[4 * x] = (p >> 16 & 0xff) / 255.0f;
            row[4 * x + 1] = (p >> 8 & 0xff) / 255.0f;
            row[4 * x + 2] = (p & 0xff) / 255.0f;
            row[4 * x + 3] = (p >> 24) / 255.0f;
        }
    }
    // A key of 0 means no keying. The comparison takes in alpha, and values outside 0 to 1 are
    // clamped for it: red 2.5 counts as 255, so (2.5, 0, 1, 1) matches 0xFFFF00FF. It runs before
    // the sRGB conversion and the resampling, both of which would change the values the key is
    // compared with.
    if (color_key != 0) {
        auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255)); };
        for (size_t i = 0; i < cut.size(); i += 4) {
            const uint32_t p = byte(cut[i + 3]) << 24 | byte(cut[i]) << 16 | byte(cut[i + 1]) << 8 | byte(cut[i + 2]);
            if (p == color_key) std::fill(&cut[i], &cut[i] + 4, 0.0f);
        }
    }
    // sRGB source pixels are filtered in linear light; sRGB output is converted back from it.
    if (srgb & D3DX_FILTER_SRGB_IN) d3dx9::srgb_to_linear(cut.data(), cut.size() / 4);
    const uint32_t dw = d.right - d.left, dh = d.bottom - d.top;
    std::vector<float> sized = d3dx9::resample_wide(cut.data(), sw, sh, dw, dh, kind);
    if (srgb & D3DX_FILTER_SRGB_OUT) d3dx9::linear_to_srgb(sized.data(), sized.size() / 4);
    // A null destination rectangle is passed on as null, although d holds the full size by now, so
    // that the write addresses the whole surface.
    return d3dx9::write_surface_wide(dest, dest_rect ? &d : nullptr, sized, dw, dh);
}

// The part of the loaders after the source is read: cut the source rectangle, key it,
// resample it to the destination rectangle and write it.
HRESULT load_into(IDirect3DSurface9* dest, const RECT* dest_rect, const Picture& src, const RECT* src_rect,
                  DWORD filter, D3DCOLOR color_key) {
    d3dx9::Filter kind;
    // The filter is settled before the destination is touched, so an invalid one leaves the
    // surface as it was.
    if (!d3dx9::filter_of(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &kind, false)) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    HRESULT hr = dest->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    const RECT d = dest_rect ? *dest_rect : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    const RECT s = src_rect ? *src_rect : RECT{0, 0, static_cast<LONG>(src.width), static_cast<LONG>(src.height)};
    // Both rectangles are checked here for all the loaders. The copies and subtractions that
    // follow, here and in load_wide, rely on it.
    if (!d3dx9::rect_fits(d, desc.Width, desc.Height) || !d3dx9::rect_fits(s, src.width, src.height))
        return D3DERR_INVALIDCALL;
    if (!d3dx9::converts(desc.Format)) return E_NOTIMPL;
    // D3DX_DEFAULT has all its bits set, so masking it would seem to ask for sRGB conversion. It
    // is singled out here and again for the dither flag.
    const DWORD srgb = filter == D3DX_DEFAULT ? 0 : filter & D3DX_FILTER_SRGB;
    // Float pixels are used for a wide destination, and for a wide source or an sRGB filter as
    // long as the destination is not made of blocks. A floating-point source going to A8R8G8B8
    // takes this way; the same source going to DXT1 is narrowed below.
    if (d3dx9::is_wide(desc.Format) || (src.wide && !d3dx9::block_bytes(desc.Format)) ||
        (srgb && !d3dx9::block_bytes(desc.Format)))
        return load_wide(dest, dest_rect, d, src, s, kind, color_key, srgb);
    std::vector<uint32_t> narrowed;
    if (src.wide) {
        // Blocks hold 8 bits a channel at most: a wide source is narrowed first.
        narrowed.resize(static_cast<size_t>(src.width) * src.height);
        // Four floats in red, green, blue, alpha order are exactly a texel of
        // D3DFMT_A32B32G32R32F, so the ordinary row reader can do the narrowing.
        for (uint32_t y = 0; y < src.height; ++y)
            d3dx9::read_row(reinterpret_cast<const uint8_t*>(src.wide + static_cast<size_t>(y) * src.width * 4),
                            src.width, D3DFMT_A32B32G32R32F, narrowed.data() + static_cast<size_t>(y) * src.width);
        // The second call has no wide pixels and so cannot come back here. The whole picture was
        // narrowed, not just the cut, which keeps src_rect valid as it stands.
        return load_into(dest, dest_rect, {narrowed.data(), src.width, src.height}, src_rect, filter, color_key);
    }
    const uint32_t sw = s.right - s.left, sh = s.bottom - s.top;
    std::vector<uint32_t> cut(static_cast<size_t>(sw) * sh);
    for (uint32_t y = 0; y < sh; ++y)
        std::memcpy(cut.data() + static_cast<size_t>(y) * sw,
                    src.pixels + static_cast<size_t>(s.top + y) * src.width + s.left, sw * sizeof(uint32_t));
    // The match is on all 32 bits, alpha included: key 0xFF00FF00 clears opaque green to
    // transparent black and leaves 0x8000FF00 alone. It precedes the resampling because blended
    // pixels would no longer equal the key.
    if (color_key != 0)
        for (uint32_t& p : cut)
            if (p == color_key) p = 0;
    const uint32_t dw = d.right - d.left, dh = d.bottom - d.top;
    const std::vector<uint32_t> sized = d3dx9::resample(cut.data(), sw, sh, dw, dh, kind);
    // The default filter dithers; any other does so when it carries the flag.
    const bool dither = filter == D3DX_DEFAULT || (filter & D3DX_FILTER_DITHER);
    return d3dx9::write_surface(dest, dest_rect ? &d : nullptr, sized, dw, dh, dither);
}

// The common end of the file loaders: decode the bytes, describe them if asked, then hand the
// picture to load_into.
HRESULT load_file_bytes(IDirect3DSurface9* dest, const RECT* dest_rect, const void* data, size_t size,
                        const RECT* src_rect, DWORD filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info) {
    if (!dest || !data || size == 0) return D3DERR_INVALIDCALL;
    Image image;
    if (d3dx9::decode_image(static_cast<const uint8_t*>(data), size, &image, false) != d3dx9::DecodeError::none)
        return D3DXERR_INVALIDDATA;
    // The description is filled in before the load, so the caller has it even when load_into then
    // fails, for example on a bad rectangle.
    if (info) {
        // The description D3DXGetImageInfoFromFileInMemory gives of the same bytes.
        journal::Quiet quiet;
        HRESULT hr = D3DXGetImageInfoFromFileInMemory(data, static_cast<UINT>(size), info);
        if (FAILED(hr)) return hr;
    }
    // Where the decoder supplied float pixels, the first set goes along with the 32-bit ones and
    // load_into prefers it. The image owns both and outlives the call.
    const float* wide = image.wide.empty() ? nullptr : image.wide[0].data();
    return load_into(dest, dest_rect, {image.pixels.data(), image.width, image.height, wide}, src_rect, filter,
                     color_key);
}

// 1 GiB, 1,073,741,824 bytes, which still fits a long of 32 bits.
constexpr long kMaxFileBytes = 1L << 30;

// Reads a whole file. An empty file, one above the limit and a short read all count as failure,
// and the vector may already be resized by then, so its content matters only on true.
bool read_file(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // The size is tested before the buffer is made: ftell reports failure as -1, which would
    // become an enormous length when cast to size_t. The position has to go back to the start
    // because finding the size left it at the end.
    ok = ok && size > 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXLoadSurfaceFromFileInMemory(LPDIRECT3DSURFACE9 pDestSurface,
                                                          const PALETTEENTRY* pDestPalette, const RECT* pDestRect,
                                                          LPCVOID pSrcData, UINT SrcDataSize, const RECT* pSrcRect,
                                                          DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
    // The call and its arguments go to the journal ahead of the injection and the checks, so the
    // refusals below come after them. The other entry points follow the same order.
    journal::Call call("D3DXLoadSurfaceFromFileInMemory");
    call.obj(pDestSurface);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize).arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    // inject fills in the fault when it returns true; the call then ends with that result before
    // the surface is touched.
    if (HRESULT fault; journal::inject("D3DXLoadSurfaceFromFileInMemory", &fault)) return call.ret(fault);
    return call.ret(
        load_file_bytes(pDestSurface, pDestRect, pSrcData, SrcDataSize, pSrcRect, Filter, ColorKey, pSrcInfo));
}

extern "C" HRESULT WINAPI D3DXLoadSurfaceFromFileA(LPDIRECT3DSURFACE9 pDestSurface, const PALETTEENTRY* pDestPalette,
                                                   const RECT* pDestRect, LPCSTR pSrcFile, const RECT* pSrcRect,
                                                   DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
    journal::Call call("D3DXLoadSurfaceFromFileA");
    call.obj(pDestSurface).str(pSrcFile).arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    if (HRESULT fault; journal::inject("D3DXLoadSurfaceFromFileA", &fault)) return call.ret(fault);
    // A null name is an invalid call, whereas a file that cannot be opened or read gives the same
    // D3DXERR_INVALIDDATA as one that does not decode.
    if (!pDestSurface || !pSrcFile) return call.ret(D3DERR_INVALIDCALL);
    std::vector<uint8_t> bytes;
    if (!read_file(pSrcFile, &bytes)) return call.ret(D3DXERR_INVALIDDATA);
    return call.ret(
        load_file_bytes(pDestSurface, pDestRect, bytes.data(), bytes.size(), pSrcRect, Filter, ColorKey, pSrcInfo));
}

extern "C" HRESULT WINAPI D3DXLoadSurfaceFromMemory(LPDIRECT3DSURFACE9 pDestSurface, const PALETTEENTRY* pDestPalette,
                                                    const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat,
                                                    UINT SrcPitch, const PALETTEENTRY* pSrcPalette,
                                                    const RECT* pSrcRect, DWORD Filter, D3DCOLOR ColorKey) {
    journal::Call call("D3DXLoadSurfaceFromMemory");
    call.obj(pDestSurface);
    journal_memory(call, pSrcMemory);
    call.arg(static_cast<unsigned>(SrcFormat)).arg(SrcPitch).arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    if (HRESULT fault; journal::inject("D3DXLoadSurfaceFromMemory", &fault)) return call.ret(fault);
    // The source rectangle is required here, since bare memory has no size of its own to fall back
    // on. For the same reason its right and bottom edges can be checked against the pitch at most,
    // not against a height.
    if (!pDestSurface || !pSrcMemory || !pSrcRect) return call.ret(D3DERR_INVALIDCALL);
    if (pSrcRect->left < 0 || pSrcRect->top < 0 || pSrcRect->right <= pSrcRect->left ||
        pSrcRect->bottom <= pSrcRect->top)
        return call.ret(D3DERR_INVALIDCALL);
    const bool indexed = SrcFormat == D3DFMT_P8 || SrcFormat == D3DFMT_A8P8;
    if (indexed && !pSrcPalette) return call.ret(D3DERR_INVALIDCALL);
    // Bytes per texel: 1 for P8 and 2 for A8P8, which are expanded through the palette here; other
    // formats are asked of the format table, where 0 means the format cannot be read.
    const unsigned bytes = indexed ? (SrcFormat == D3DFMT_P8 ? 1 : 2) : d3dx9::texel_bytes(SrcFormat);
    if (!bytes) return call.ret(E_NOTIMPL);
    // The rectangle is read where it lies in the memory: rows from its top, texels from its left.
    const uint32_t w = pSrcRect->right - pSrcRect->left, h = pSrcRect->bottom - pSrcRect->top;
    // A row must reach the rectangle's right edge, not just its width: with right at 100 and 4
    // bytes a texel the pitch has to be at least 400. The product is taken in 64 bits so that a
    // large edge cannot wrap and pass.
    if (SrcPitch < static_cast<uint64_t>(pSrcRect->right) * bytes) return call.ret(D3DERR_INVALIDCALL);
    const uint8_t* base = static_cast<const uint8_t*>(pSrcMemory);
    if (!indexed && d3dx9::is_wide(SrcFormat)) {
        std::vector<float> wide(static_cast<size_t>(w) * h * 4);
        for (uint32_t y = 0; y < h; ++y)
            d3dx9::read_row_wide(base + static_cast<size_t>(pSrcRect->top + y) * SrcPitch + pSrcRect->left * bytes, w,
                                 SrcFormat, wide.data() + static_cast<size_t>(y) * w * 4);
        // The rows were already cut to the rectangle, so the picture starts at 0,0 and load_into
        // gets no source rectangle. Passing the original one would cut a second time.
        Picture picture = {nullptr, w, h, wide.data()};
        return call.ret(load_into(pDestSurface, pDestRect, picture, nullptr, Filter, ColorKey));
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        // For a rectangle {8,2,12,4} with a pitch of 64 and 4 bytes a texel, the first row starts
        // at 2*64 + 8*4 = 160 bytes.
        const uint8_t* row = base + static_cast<size_t>(pSrcRect->top + y) * SrcPitch + pSrcRect->left * bytes;
        uint32_t* out = pixels.data() + static_cast<size_t>(y) * w;
        if (indexed) {
            // A palette entry's flags are its alpha; A8P8's own alpha byte replaces it.
            for (uint32_t x = 0; x < w; ++x) {
                // The index is a byte, so the palette must hold an entry for any value the texels
                // use, up to 256 of them. An A8P8 texel of bytes 05 80 takes the colour of entry 5
                // and alpha 0x80.
                const PALETTEENTRY& e = pSrcPalette[row[x * bytes]];
                const uint32_t alpha = bytes == 2 ? row[x * bytes + 1] : e.peFlags;
                out[x] = alpha << 24 | uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
            }
        } else {
            d3dx9::read_row(row, w, SrcFormat, out);
        }
    }
    return call.ret(load_into(pDestSurface, pDestRect, {pixels.data(), w, h}, nullptr, Filter, ColorKey));
}

extern "C" HRESULT WINAPI D3DXLoadSurfaceFromSurface(LPDIRECT3DSURFACE9 pDestSurface, const PALETTEENTRY* pDestPalette,
                                                     const RECT* pDestRect, LPDIRECT3DSURFACE9 pSrcSurface,
                                                     const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect,
                                                     DWORD Filter, D3DCOLOR ColorKey) {
    journal::Call call("D3DXLoadSurfaceFromSurface");
    call.obj(pDestSurface).obj(pSrcSurface).arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    (void)pSrcPalette;
    if (HRESULT fault; journal::inject("D3DXLoadSurfaceFromSurface", &fault)) return call.ret(fault);
    if (!pDestSurface || !pSrcSurface) return call.ret(D3DERR_INVALIDCALL);
    D3DSURFACE_DESC src_desc;
    HRESULT hr = pSrcSurface->GetDesc(&src_desc);
    if (FAILED(hr)) return call.ret(hr);
    // A wide source is read as floats to keep its precision; load_into decides later whether the
    // destination can use it.
    if (d3dx9::is_wide(src_desc.Format)) {
        std::vector<float> wide;
        uint32_t w = 0, h = 0;
        hr = d3dx9::read_surface_wide(pSrcSurface, pSrcRect, &wide, &w, &h);
        if (FAILED(hr)) return call.ret(hr);
        Picture picture = {nullptr, w, h, wide.data()};
        return call.ret(load_into(pDestSurface, pDestRect, picture, nullptr, Filter, ColorKey));
    }
    std::vector<uint32_t> pixels;
    uint32_t w = 0, h = 0;
    // The read cuts the rectangle and releases its lock before the destination is written, so both
    // arguments may name the same surface. The pixels come back already cut, hence the null source
    // rectangle below.
    hr = d3dx9::read_surface(pSrcSurface, pSrcRect, &pixels, &w, &h);
    if (FAILED(hr)) return call.ret(hr);
    return call.ret(load_into(pDestSurface, pDestRect, {pixels.data(), w, h}, nullptr, Filter, ColorKey));
}

extern "C" HRESULT WINAPI D3DXLoadSurfaceFromFileW(LPDIRECT3DSURFACE9 pDestSurface, const PALETTEENTRY* pDestPalette,
                                                   const RECT* pDestRect, LPCWSTR pSrcFile, const RECT* pSrcRect,
                                                   DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
    // The name is turned into UTF-8 and the narrow entry point does the rest, including the
    // journal entry, which carries that function's name. A null name is passed on as null, so that
    // it is refused as an invalid call and not tried as an empty path.
    const std::string path = pSrcFile ? win32::utf8_from_wide(pSrcFile) : std::string();
    return D3DXLoadSurfaceFromFileA(pDestSurface, pDestPalette, pDestRect, pSrcFile ? path.c_str() : nullptr, pSrcRect,
                                    Filter, ColorKey, pSrcInfo);
}
