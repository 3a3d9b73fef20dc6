// D3DXLoadVolumeFromMemory, D3DXLoadVolumeFromVolume and D3DXLoadVolumeFromFileInMemory: a box
// of texels converted and resized into a box of a volume, as the surface loaders do a rectangle.
//
// The box is read into 32-bit pixels (image.h) slice by slice; each destination slice is
// made from the source slice at the same relative depth (the nearest one) resampled in x and
// y with the filter, so that boxes of equal size copy exactly.
#include <d3dx9.h>

#include <cstring>
#include <vector>

#include "image.h"
#include "journal.h"
#include "pixel_format.h"

namespace {

// A box within a volume of w x h x d, not empty.
bool box_fits(const D3DBOX& b, UINT w, UINT h, UINT d) {
    // The strict comparisons turn away empty and inverted boxes. Once this holds, Right - Left,
    // Bottom - Top and Back - Front are at least 1 and cannot wrap, which the unsigned sizes
    // computed by the callers depend on.
    return b.Left < b.Right && b.Top < b.Bottom && b.Front < b.Back && b.Right <= w && b.Bottom <= h && b.Back <= d;
}

// Slices of 32-bit pixels, front first, each width x height, top row first.
struct Block {
    // The pixel at x, y, z is pixels[(z * height + y) * width + x], so pixels must hold width *
    // height * depth entries with no padding between rows or slices.
    uint32_t width = 0, height = 0, depth = 0;
    std::vector<uint32_t> pixels;
};

// The shared last step of the three loaders. Every check comes before LockBox, so a refused
// filter, box or format leaves the destination unlocked and unchanged. The block must not be
// empty.
HRESULT load_block(IDirect3DVolume9* dest, const D3DBOX* dest_box, const Block& src, DWORD filter,
                   D3DCOLOR color_key) {
    d3dx9::Filter kind;
    if (!d3dx9::filter_of(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &kind, false)) return D3DERR_INVALIDCALL;
    D3DVOLUME_DESC desc;
    HRESULT hr = dest->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    // D3DBOX lists Left, Top, Right, Bottom, Front, Back, so the depth pair comes last in this
    // initialiser.
    const D3DBOX box = dest_box ? *dest_box : D3DBOX{0, 0, desc.Width, desc.Height, 0, desc.Depth};
    if (!box_fits(box, desc.Width, desc.Height, desc.Depth)) return D3DERR_INVALIDCALL;
    if (!d3dx9::texel_bytes(desc.Format)) return E_NOTIMPL;
    const uint32_t dw = box.Right - box.Left, dh = box.Bottom - box.Top, dd = box.Back - box.Front;
    D3DLOCKED_BOX locked;
    // After locking a box, pBits points at the box's own first texel, so the writes below count z
    // and y from 0 and do not add Left, Top or Front again.
    if (FAILED(hr = dest->LockBox(&locked, dest_box ? &box : nullptr, 0))) return hr;
    const size_t slice = static_cast<size_t>(src.width) * src.height;
    // A scratch copy of one slice: the colour key is applied here because src is const and one
    // source slice may serve several destination slices.
    std::vector<uint32_t> keyed(slice);
    for (uint32_t z = 0; z < dd; ++z) {
        // The source slice whose centre is nearest this slice's.
        const uint32_t from = static_cast<uint32_t>((uint64_t(2 * z + 1) * src.depth) / (2 * uint64_t(dd)));
        // Shrinking 4 slices to 2 picks slices 1 and 3 (4 / 4 and 12 / 4); stretching 2 to 4 picks
        // 0, 0, 1, 1. With equal depths the index is z itself, and it always stays below
        // src.depth.
        std::memcpy(keyed.data(), src.pixels.data() + from * slice, slice * sizeof(uint32_t));
        // A key of 0 turns keying off. Otherwise all 32 bits must match, alpha included, and the
        // pixel becomes 0. This comes before resampling, since blended pixels would no longer
        // equal the key.
        if (color_key != 0)
            for (uint32_t& p : keyed)
                if (p == color_key) p = 0;
        const std::vector<uint32_t> sized = d3dx9::resample(keyed.data(), src.width, src.height, dw, dh, kind);
        // Rows are placed by the lock's pitches, not by dw, because a locked row or slice may be
        // followed by padding.
        for (uint32_t y = 0; y < dh; ++y)
            d3dx9::write_row(sized.data() + static_cast<size_t>(y) * dw, dw, desc.Format,
                             static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                                 static_cast<ptrdiff_t>(y) * locked.RowPitch);
    }
    // A failed unlock becomes the result of the whole load.
    return dest->UnlockBox();
}

// The box of a volume's texels, read through LockBox.
HRESULT read_volume(IDirect3DVolume9* volume, const D3DBOX* src_box, Block* out) {
    D3DVOLUME_DESC desc;
    HRESULT hr = volume->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    const D3DBOX box = src_box ? *src_box : D3DBOX{0, 0, desc.Width, desc.Height, 0, desc.Depth};
    if (!box_fits(box, desc.Width, desc.Height, desc.Depth)) return D3DERR_INVALIDCALL;
    if (!d3dx9::texel_bytes(desc.Format)) return E_NOTIMPL;
    D3DLOCKED_BOX locked;
    // As in load_block, the locked pointer already starts at the box. Nothing is written to out
    // until the lock has succeeded.
    if (FAILED(hr = volume->LockBox(&locked, src_box ? &box : nullptr, D3DLOCK_READONLY))) return hr;
    out->width = box.Right - box.Left;
    out->height = box.Bottom - box.Top;
    out->depth = box.Back - box.Front;
    // The cast makes the whole product size_t, so it is not computed in 32 bits.
    out->pixels.resize(static_cast<size_t>(out->width) * out->height * out->depth);
    for (uint32_t z = 0; z < out->depth; ++z)
        for (uint32_t y = 0; y < out->height; ++y)
            d3dx9::read_row(static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                                static_cast<ptrdiff_t>(y) * locked.RowPitch,
                            out->width, desc.Format,
                            out->pixels.data() + (static_cast<size_t>(z) * out->height + y) * out->width);
    return volume->UnlockBox();
}

}  // namespace

// Raw memory carries no dimensions, so the source box is required here, while the other two
// loaders take a null one as the whole source.
extern "C" HRESULT WINAPI D3DXLoadVolumeFromMemory(LPDIRECT3DVOLUME9 pDestVolume, CONST PALETTEENTRY* pDestPalette,
                                                   CONST D3DBOX* pDestBox, LPCVOID pSrcMemory, D3DFORMAT SrcFormat,
                                                   UINT SrcRowPitch, UINT SrcSlicePitch,
                                                   CONST PALETTEENTRY* pSrcPalette, CONST D3DBOX* pSrcBox,
                                                   DWORD Filter, D3DCOLOR ColorKey) {
    journal::Call call("D3DXLoadVolumeFromMemory");
    call.obj(pDestVolume).arg(static_cast<unsigned>(SrcFormat)).arg(SrcRowPitch).arg(SrcSlicePitch);
    call.arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    (void)pSrcPalette;
    if (HRESULT fault; journal::inject("D3DXLoadVolumeFromMemory", &fault)) return call.ret(fault);
    if (!pDestVolume || !pSrcMemory || !pSrcBox) return call.ret(D3DERR_INVALIDCALL);
    const D3DBOX& b = *pSrcBox;
    // There is no volume size to pass to box_fits, so only emptiness is tested here; the pitches
    // bound Right and Bottom below.
    if (b.Left >= b.Right || b.Top >= b.Bottom || b.Front >= b.Back) return call.ret(D3DERR_INVALIDCALL);
    // With 4 bytes a texel, a box whose Right is 64 and Bottom is 32 needs a row pitch of at least
    // 256 and, at that pitch, a slice pitch of at least 8192. The products are 64-bit so that
    // large edges cannot wrap past the test.
    const unsigned bytes = d3dx9::texel_bytes(SrcFormat);
    if (!bytes) return call.ret(E_NOTIMPL);
    // The box is read where it lies in the memory, as a surface loader reads its rectangle.
    if (SrcRowPitch < static_cast<uint64_t>(b.Right) * bytes ||
        SrcSlicePitch < static_cast<uint64_t>(b.Bottom) * SrcRowPitch)
        return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    Block block;
    block.width = b.Right - b.Left;
    block.height = b.Bottom - b.Top;
    block.depth = b.Back - b.Front;
    block.pixels.resize(static_cast<size_t>(block.width) * block.height * block.depth);
    // With 4-byte texels, Front 1, Top 1, Left 2, a row pitch of 64 and a slice pitch of 1024, the
    // first row is read from byte 1024 + 64 + 8 = 1096.
    const uint8_t* base = static_cast<const uint8_t*>(pSrcMemory);
    for (uint32_t z = 0; z < block.depth; ++z)
        for (uint32_t y = 0; y < block.height; ++y)
            d3dx9::read_row(base + static_cast<size_t>(b.Front + z) * SrcSlicePitch +
                                static_cast<size_t>(b.Top + y) * SrcRowPitch + static_cast<size_t>(b.Left) * bytes,
                            block.width, SrcFormat,
                            block.pixels.data() + (static_cast<size_t>(z) * block.height + y) * block.width);
    return call.ret(load_block(pDestVolume, pDestBox, block, Filter, ColorKey));
}

extern "C" HRESULT WINAPI D3DXLoadVolumeFromVolume(LPDIRECT3DVOLUME9 pDestVolume, CONST PALETTEENTRY* pDestPalette,
                                                   CONST D3DBOX* pDestBox, LPDIRECT3DVOLUME9 pSrcVolume,
                                                   CONST PALETTEENTRY* pSrcPalette, CONST D3DBOX* pSrcBox,
                                                   DWORD Filter, D3DCOLOR ColorKey) {
    journal::Call call("D3DXLoadVolumeFromVolume");
    call.obj(pDestVolume).obj(pSrcVolume).arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    (void)pSrcPalette;
    if (HRESULT fault; journal::inject("D3DXLoadVolumeFromVolume", &fault)) return call.ret(fault);
    if (!pDestVolume || !pSrcVolume) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    Block block;
    // The source is copied out and unlocked before load_block locks the destination, so the two
    // locks never overlap and both arguments may name the same volume.
    HRESULT hr = read_volume(pSrcVolume, pSrcBox, &block);
    if (FAILED(hr)) return call.ret(hr);
    return call.ret(load_block(pDestVolume, pDestBox, block, Filter, ColorKey));
}

extern "C" HRESULT WINAPI D3DXLoadVolumeFromFileInMemory(LPDIRECT3DVOLUME9 pDestVolume,
                                                         CONST PALETTEENTRY* pDestPalette, CONST D3DBOX* pDestBox,
                                                         LPCVOID pSrcData, UINT SrcDataSize, CONST D3DBOX* pSrcBox,
                                                         DWORD Filter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
    journal::Call call("D3DXLoadVolumeFromFileInMemory");
    call.obj(pDestVolume).arg(SrcDataSize).arg(Filter).arg(ColorKey);
    (void)pDestPalette;
    if (HRESULT fault; journal::inject("D3DXLoadVolumeFromFileInMemory", &fault)) return call.ret(fault);
    if (!pDestVolume || !pSrcData || SrcDataSize == 0) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    d3dx9::Image image;
    if (d3dx9::decode_image(static_cast<const uint8_t*>(pSrcData), SrcDataSize, &image, false) !=
        d3dx9::DecodeError::none)
        return call.ret(D3DXERR_INVALIDDATA);
    // A Block has no place for faces, so an image with several, such as a cube map, is refused as
    // bad data.
    if (image.faces != 1) return call.ret(D3DXERR_INVALIDDATA);
    // Filled before the source box is checked, so a caller whose box is refused still receives the
    // description.
    if (pSrcInfo) {
        // The description D3DXGetImageInfoFromFileInMemory gives of the same bytes.
        HRESULT hr = D3DXGetImageInfoFromFileInMemory(pSrcData, SrcDataSize, pSrcInfo);
        if (FAILED(hr)) return call.ret(hr);
    }
    // The top level's slices (a flat picture is one), cut to the source box.
    const D3DBOX box = pSrcBox ? *pSrcBox : D3DBOX{0, 0, image.width, image.height, 0, image.depth};
    // The copy below indexes the decoded slices directly and relies on this check to stay inside
    // them.
    if (!box_fits(box, image.width, image.height, image.depth)) return call.ret(D3DERR_INVALIDCALL);
    Block block;
    block.width = box.Right - box.Left;
    block.height = box.Bottom - box.Top;
    block.depth = box.Back - box.Front;
    block.pixels.reserve(static_cast<size_t>(block.width) * block.height * block.depth);
    for (uint32_t z = box.Front; z < box.Back; ++z) {
        // Each decoded slice is image.width wide, whatever the box. With width 8, y 2, Left 1 and
        // Right 5, entries 17 to 20 are appended. Going front to back and top to bottom gives the
        // order Block requires.
        const std::vector<uint32_t>& slice = image.slice(0, z);
        for (uint32_t y = box.Top; y < box.Bottom; ++y)
            block.pixels.insert(block.pixels.end(), slice.begin() + static_cast<size_t>(y) * image.width + box.Left,
                                slice.begin() + static_cast<size_t>(y) * image.width + box.Right);
    }
    return call.ret(load_block(pDestVolume, pDestBox, block, Filter, ColorKey));
}
