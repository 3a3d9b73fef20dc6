// D3DXCreateTextureFromFileA and ...ExA, D3DXGetImageInfoFromFileA, the empty textures of
// D3DXCreateTexture, D3DXCreateCubeTexture and D3DXCreateVolumeTexture with the argument
// corrections they share, the fills and filters of an existing texture's levels (D3DXFillTexture,
// D3DXFillCubeTexture, D3DXFillVolumeTexture, D3DXFilterTexture) and normal maps made from
// height maps (D3DXComputeNormalMap).
//
// A file is read whole, decoded into 32-bit pixels (image.h), resized to the texture's size
// with the image filter, and each further mip level is made from the one above it with the
// mip filter; a texture of wide channels, or one filtered in linear light, takes the same
// steps in floating-point pixels. The texture is made and filled only through the public
// device API: CreateTexture, then LockRect and UnlockRect on every level; a texture in
// D3DPOOL_DEFAULT, which cannot be locked, is filled through a system-memory copy and
// UpdateTexture.
#include <d3dx9.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "image.h"
#include "pixel_format.h"
#include "journal.h"

namespace {

using d3dx9::DecodeError;
using d3dx9::Image;
using d3dx9::SourceLayout;

// Journals only whether a block of memory was given, not its address, and adds nothing while the
// journal is not recording.
void journal_memory(journal::Call& call, const void* data) {
    if (journal::recording()) call.raw(data ? "&" : "NULL");
}

// Larger files are refused unread: no image within the decoders' caps needs more.
constexpr long kMaxFileBytes = 1L << 30;

// Finds the length by seeking to the end, and takes each further step only while `ok` holds, so
// the single fclose serves success and failure alike. An empty file reads successfully as no bytes
// and is refused later by decode. After a short read `out` has already been resized, so its
// contents count only when true is returned.
bool read_file(const char* path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // A failed ftell gives -1, which `size >= 0` stops before the value is cast to size_t and used
    // for an allocation.
    ok = ok && size >= 0 && size <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

// Decodes a file's bytes; every way of failing is D3DXERR_INVALIDDATA.
HRESULT decode(const void* data, size_t size, Image* image, bool header_only) {
    if (!data || size == 0) return D3DXERR_INVALIDDATA;
    if (d3dx9::decode_image(static_cast<const uint8_t*>(data), size, image, header_only) != DecodeError::none) {
        return D3DXERR_INVALIDDATA;
    }
    return D3D_OK;
}

// A file that cannot be opened gives the same D3DXERR_INVALIDDATA as one that cannot be decoded,
// so a caller cannot tell a missing file from a damaged one.
HRESULT load(const char* path, Image* image, bool header_only) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, &bytes)) return D3DXERR_INVALIDDATA;
    return decode(bytes.data(), bytes.size(), image, header_only);
}

// The switch has no default, which lets a compiler warn when a layout is added without a format; a
// value outside the list ends as D3DFMT_UNKNOWN.
D3DFORMAT format_of(SourceLayout layout) {
    switch (layout) {
        case SourceLayout::palette: return D3DFMT_P8;
        case SourceLayout::x1r5g5b5: return D3DFMT_X1R5G5B5;
        case SourceLayout::r5g6b5: return D3DFMT_R5G6B5;
        case SourceLayout::a1r5g5b5: return D3DFMT_A1R5G5B5;
        case SourceLayout::a4r4g4b4: return D3DFMT_A4R4G4B4;
        case SourceLayout::r8g8b8: return D3DFMT_R8G8B8;
        case SourceLayout::x8r8g8b8: return D3DFMT_X8R8G8B8;
        case SourceLayout::a8r8g8b8: return D3DFMT_A8R8G8B8;
        case SourceLayout::l8: return D3DFMT_L8;
        case SourceLayout::a8l8: return D3DFMT_A8L8;
    }
    return D3DFMT_UNKNOWN;
}

// Describes the file, not the texture made from it. A Direct3D format the decoder recorded wins
// over the one derived from the pixel layout, and `volume` is tested before the number of faces.
void describe(const Image& image, D3DXIMAGE_INFO* info) {
    info->Width = image.width;
    info->Height = image.height;
    info->Depth = image.depth;
    info->MipLevels = image.mip_levels;
    info->Format = image.d3d_format ? static_cast<D3DFORMAT>(image.d3d_format) : format_of(image.layout);
    info->ResourceType = image.volume       ? D3DRTYPE_VOLUMETEXTURE
                         : image.faces == 6 ? D3DRTYPE_CUBETEXTURE
                                            : D3DRTYPE_TEXTURE;
    info->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(image.file_format);
}

// ---- Texture formats -------------------------------------------------------------------

using d3dx9::texel_bytes;
using d3dx9::write_row;

using d3dx9::read_row;

// ---- Arguments -------------------------------------------------------------------------

using d3dx9::filter_of;

// Doubles from 1 until v is reached: 300 gives 512, 256 stays 256, and 0 gives 1.
uint32_t power_of_two_at_least(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// Turns one side requested by the caller into a size. 0 and D3DX_DEFAULT round the file's side up
// to a power of two, the two "as in the file" values keep it exactly, and anything else is taken
// literally. For a file 300 wide these give 512, 300 and the number asked for.
uint32_t size_from(UINT requested, uint32_t from_file) {
    if (requested == 0 || requested == D3DX_DEFAULT) return power_of_two_at_least(from_file);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return from_file;
    return requested;
}

// ---- Filling ---------------------------------------------------------------------------

HRESULT fill_level(IDirect3DTexture9* texture, UINT level, const std::vector<uint32_t>& pixels, uint32_t width,
                   uint32_t height, D3DFORMAT format, bool dither = false) {
    D3DLOCKED_RECT locked;
    // The whole level is locked with no flags. A texture that cannot be locked ends here with the
    // device's own error, which is why the loaders bring default-pool textures here through a
    // system-memory copy.
    HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return hr;
    d3dx9::write_level(pixels.data(), width, height, format, static_cast<uint8_t*>(locked.pBits), locked.Pitch, dither);
    return texture->UnlockRect(level);
}

// The pictures a texture's levels are made from: the file's levels of one face from
// `first` on (a file with no levels of its own has one).
struct Source {
    // A reference, not a copy: the Image must outlive the Source, as it does in the loaders, where
    // both are locals of one function.
    const Image& image;
    uint32_t face;
    uint32_t first;
    // Sizes are those of the first level kept. A file 256 wide with `first` at 2 counts as 64
    // wide.
    uint32_t width() const { return d3dx9::mip_size(image.width, first); }
    uint32_t height() const { return d3dx9::mip_size(image.height, first); }
    // Needs `first` below the file's level count, or the unsigned subtraction wraps. The loaders
    // clamp it to mip_levels - 1.
    uint32_t levels() const { return image.mip_levels - first; }
    const std::vector<uint32_t>& picture(uint32_t level) const { return image.picture(face, first + level); }
    // The picture in floating-point pixels: the file's own where it has them.
    std::vector<float> wide_picture(uint32_t level) const {
        // Pictures lie face after face with mip_levels entries each: in a file of 4 levels, face 2
        // with `first` 1 and level 0 is index 9.
        const size_t index = static_cast<size_t>(face) * image.mip_levels + first + level;
        if (index < image.wide.size()) return image.wide[index];
        const std::vector<uint32_t>& p = picture(level);
        std::vector<float> out(p.size() * 4);
        for (size_t i = 0; i < p.size(); ++i) {
            // The packed pixel holds alpha in the top byte, then red, green and blue, while the
            // floats run R, G, B, A. 0xFF804000 becomes about 0.502, 0.251, 0 and 1.
            out[4 * i] = (p[i] >> 16 & 0xff) / 255.0f;
            out[4 * i + 1] = (p[i] >> 8 & 0xff) / 255.0f;
            out[4 * i + 2] = (p[i] & 0xff) / 255.0f;
            out[4 * i + 3] = (p[i] >> 24) / 255.0f;
        }
        return out;
    }
};

// The pixels of each level of a width x height texture: level 0 from the source with
// `filter`; each level after from the file's own when the file has it at that size, else
// from the level before with `mip_filter`.
std::vector<std::vector<uint32_t>> make_levels(const Source& source, uint32_t width, uint32_t height, DWORD levels,
                                               d3dx9::Filter filter, d3dx9::Filter mip_filter) {
    // `levels` must be at least 1, since the top level is written without a check.
    std::vector<std::vector<uint32_t>> out(levels);
    // The file's smaller levels match the texture's only when the top level was not resized;
    // otherwise the whole chain is derived from the resized top.
    const bool same_size = width == source.width() && height == source.height();
    out[0] = d3dx9::resample(source.picture(0).data(), source.width(), source.height(), width, height, filter);
    for (DWORD level = 1; level < levels; ++level) {
        const uint32_t w = d3dx9::mip_size(width, level), h = d3dx9::mip_size(height, level);
        // With a file of 3 levels and a texture of 9 at the same size, levels 1 and 2 are copied
        // from the file, and 3 to 8 are filtered, each from the one before it.
        if (same_size && level < source.levels()) {
            out[level] = source.picture(level);
        } else {
            out[level] = d3dx9::resample(out[level - 1].data(), d3dx9::mip_size(width, level - 1),
                                         d3dx9::mip_size(height, level - 1), w, h, mip_filter);
        }
    }
    return out;
}

// Resamples floating-point pixels, through linear light as the sRGB flags of `srgb` ask.
std::vector<float> resample_srgb(std::vector<float> pixels, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
                                 d3dx9::Filter filter, DWORD srgb) {
    // The filter must run between the two conversions, as averaging is meant to happen on linear
    // values. `pixels` is taken by value because this conversion works in place.
    if (srgb & D3DX_FILTER_SRGB_IN) d3dx9::srgb_to_linear(pixels.data(), pixels.size() / 4);
    std::vector<float> out = d3dx9::resample_wide(pixels.data(), sw, sh, dw, dh, filter);
    if (srgb & D3DX_FILTER_SRGB_OUT) d3dx9::linear_to_srgb(out.data(), out.size() / 4);
    return out;
}

// make_levels in floating-point pixels, for a texture of a wide format, so that neither the
// file's values nor the filtered levels are narrowed to 8 bits a channel, and for sRGB
// filtering: the image filter's flags for the top level, the mip filter's for each level
// made from the one above it.
std::vector<std::vector<float>> make_wide_levels(const Source& source, uint32_t width, uint32_t height, DWORD levels,
                                                 d3dx9::Filter filter, d3dx9::Filter mip_filter, DWORD srgb,
                                                 DWORD mip_srgb) {
    std::vector<std::vector<float>> out(levels);
    const bool same_size = width == source.width() && height == source.height();
    out[0] = resample_srgb(source.wide_picture(0), source.width(), source.height(), width, height, filter, srgb);
    for (DWORD level = 1; level < levels; ++level) {
        const uint32_t w = d3dx9::mip_size(width, level), h = d3dx9::mip_size(height, level);
        // The same choice as in make_levels; the two functions must agree on it, or a texture's
        // format would decide whether the file's own levels are used.
        if (same_size && level < source.levels()) {
            out[level] = source.wide_picture(level);
        } else {
            // The level above was already put back into sRGB if its flags asked for that, so each
            // step converts in and out again with the mip filter's flags. filter_face works
            // differently and keeps a linear copy between levels.
            out[level] = resample_srgb(out[level - 1], d3dx9::mip_size(width, level - 1),
                                       d3dx9::mip_size(height, level - 1), w, h, mip_filter, mip_srgb);
        }
    }
    return out;
}

// Writes level pictures into locked rows, through `lock(level, &locked)` and `unlock(level)`.
template <typename Lock, typename Unlock>
HRESULT write_wide_levels(const std::vector<std::vector<float>>& pixels, uint32_t width, uint32_t height,
                          D3DFORMAT format, Lock lock, Unlock unlock) {
    // The number of pictures sets the number of levels written. Sizes are worked out again with
    // mip_size from the top level, so each picture must hold exactly w * h * 4 floats for its
    // level.
    for (DWORD level = 0; level < pixels.size(); ++level) {
        D3DLOCKED_RECT locked;
        HRESULT hr = lock(level, &locked);
        if (FAILED(hr)) return hr;
        const uint32_t w = d3dx9::mip_size(width, level), h = d3dx9::mip_size(height, level);
        // Rows are tightly packed in the picture but lie locked.Pitch bytes apart in the texture,
        // so they are written one at a time. The casts widen before multiplying, so large levels
        // do not overflow 32 bits.
        for (uint32_t y = 0; y < h; ++y)
            d3dx9::write_row_wide(pixels[level].data() + static_cast<size_t>(y) * w * 4, w, format,
                                  static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
        hr = unlock(level);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// What the image filter asks of the top level and the mip filter of the levels below it:
// dithering (D3DX_DEFAULT dithers the image and not the box-filtered levels) and the sRGB
// flags.
struct LevelFlags {
    bool dither_top, dither_mips;
    DWORD srgb, mip_srgb;
};

// D3DX_DEFAULT has every bit set, so it must be tested apart before any flag is masked out;
// otherwise the default filter would seem to ask for dithering and for both sRGB conversions.
LevelFlags level_flags(DWORD filter, DWORD mip_filter) {
    return {filter == D3DX_DEFAULT || (filter & D3DX_FILTER_DITHER) != 0,
            mip_filter != D3DX_DEFAULT && (mip_filter & D3DX_FILTER_DITHER) != 0,
            filter == D3DX_DEFAULT ? 0 : filter & D3DX_FILTER_SRGB,
            mip_filter == D3DX_DEFAULT ? 0 : mip_filter & D3DX_FILTER_SRGB};
}

// Makes every level's pixels first and then writes them, through floats or through 8-bit pixels
// depending on the format and flags. The texture must be lockable, so create_texture passes its
// system-memory copy when the real texture is not.
HRESULT fill_levels(IDirect3DTexture9* texture, const Source& source, D3DFORMAT format, d3dx9::Filter filter,
                    d3dx9::Filter mip_filter, LevelFlags flags) {
    D3DSURFACE_DESC desc;
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    // Counted on the texture itself, because create_texture may have asked for 0 levels and left
    // the number to the device.
    const DWORD levels = texture->GetLevelCount();
    // sRGB filtering needs the floating-point path even for 8-bit formats. Block-compressed
    // formats stay on the 8-bit path, where the sRGB flags have no effect.
    if (d3dx9::is_wide(format) || ((flags.srgb || flags.mip_srgb) && !d3dx9::block_bytes(format))) {
        return write_wide_levels(
            make_wide_levels(source, desc.Width, desc.Height, levels, filter, mip_filter, flags.srgb,
                             flags.mip_srgb),
            desc.Width, desc.Height,
            format, [&](DWORD level, D3DLOCKED_RECT* locked) { return texture->LockRect(level, locked, nullptr, 0); },
            [&](DWORD level) { return texture->UnlockRect(level); });
    }
    std::vector<std::vector<uint32_t>> pixels = make_levels(source, desc.Width, desc.Height, levels, filter, mip_filter);
    for (DWORD level = 0; level < levels; ++level) {
        hr = fill_level(texture, level, pixels[level], d3dx9::mip_size(desc.Width, level),
                        d3dx9::mip_size(desc.Height, level), format, level == 0 ? flags.dither_top : flags.dither_mips);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// The texture format for an image when the program leaves it to the file: the file's own
// where a texture can have it, else 32 bits with alpha where the picture has any.
D3DFORMAT format_for(const Image& image, D3DCOLOR color_key) {
    const D3DFORMAT own = image.d3d_format ? static_cast<D3DFORMAT>(image.d3d_format) : format_of(image.layout);
    // Matters only when there is a colour key: the key writes alpha 0, which a format without
    // alpha would lose, so such a file gets a 32-bit format with alpha instead.
    const bool own_has_alpha = own == D3DFMT_A8R8G8B8 || own == D3DFMT_A1R5G5B5 || own == D3DFMT_A4R4G4B4 ||
                               own == D3DFMT_A8L8 || own == D3DFMT_A8 || own == D3DFMT_A8B8G8R8;
    // A 16-bit PNG keeps taking 32 bits: only DDS and Radiance files, whose values 8 bits
    // cannot hold, make textures of their wide formats.
    const bool narrowed = d3dx9::is_wide(own) && image.file_format == d3dx9::FileFormat::png;
    // A colour key needs somewhere to put its transparency.
    if (texel_bytes(own) != 0 && !narrowed && (color_key == 0 || own_has_alpha)) return own;
    return image.has_alpha || color_key != 0 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// The key's texels become transparent black, in every picture of the file.
void apply_color_key(Image* image, D3DCOLOR color_key) {
    // 0 stands for "no key". The comparison takes all 32 bits, alpha included: 0xFFFF00FF matches
    // opaque magenta and leaves a half-transparent magenta alone.
    if (color_key == 0) return;
    auto key = [color_key](std::vector<uint32_t>& pixels) {
        for (uint32_t& p : pixels)
            if (p == color_key) p = 0;
    };
    // The floating-point pictures lose the same texels.
    for (size_t index = 0; index < image->wide.size(); ++index) {
        // wide[0] goes with `pixels` and wide[n] with more[n - 1]. This loop has to run before the
        // calls to key() below, which overwrite the very values it compares with.
        const std::vector<uint32_t>& p = index == 0 ? image->pixels : image->more[index - 1];
        for (size_t i = 0; i < p.size() && 4 * i + 3 < image->wide[index].size(); ++i)
            if (p[i] == color_key) std::fill(&image->wide[index][4 * i], &image->wide[index][4 * i] + 4, 0.0f);
    }
    key(image->pixels);
    for (std::vector<uint32_t>& picture : image->more) key(picture);
}

// The file to read: a path, or bytes in memory.
struct FileBytes {
    // When not null, the path is used and the memory fields are ignored. The struct only borrows
    // what it points to.
    const char* path;
    const void* data;
    size_t size;
};

// Checks the arguments, decodes the file, settles format, size and level count, creates the
// texture and fills it, directly or through a copy. `out` is assigned last, so a failure on the
// way leaves it as the caller set it and releases whatever was created.
HRESULT create_texture(IDirect3DDevice9* device, const FileBytes& file, UINT width, UINT height, UINT mip_levels,
                       DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter,
                       D3DCOLOR color_key, D3DXIMAGE_INFO* info, IDirect3DTexture9** out) {
    d3dx9::Filter image_filter, level_filter;
    if (!device || !(file.path || (file.data && file.size)) || !out) return D3DERR_INVALIDCALL;
    // Both filters are checked before the file is opened, so a bad one costs no reading and leaves
    // `info` unwritten.
    if (!filter_of(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &image_filter, false) ||
        !filter_of(mip_filter, D3DX_FILTER_BOX, &level_filter, true)) {
        return D3DERR_INVALIDCALL;
    }
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) {
        return D3DERR_INVALIDCALL;
    }

    Image image;
    HRESULT hr = file.path ? load(file.path, &image, false) : decode(file.data, file.size, &image, false);
    if (FAILED(hr)) return hr;
    if (image.volume) return D3DXERR_INVALIDDATA;  // a volume's slices make no one picture
    // Written as soon as the file is decoded, so the caller has the description even when a later
    // step, such as creating the texture, fails.
    if (info) describe(image, info);
    // The key must meet the file's exact colours. After resampling, texels at the edges would be
    // blends with their neighbours and no longer match it.
    apply_color_key(&image, color_key);
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = format_for(image, color_key);
    // Refuses a format that the pixels cannot be converted to before anything is created on the
    // device.
    if (!d3dx9::converts(format)) return D3DERR_NOTAVAILABLE;

    // The mip filter's top bits skip the file's first levels.
    const Source source = {image, 0, std::min<uint32_t>(mip_filter == D3DX_DEFAULT ? 0 : mip_filter >> 26,
                                                        image.mip_levels - 1)};
    // Defaults follow the first level kept, not the file's top level: a 256-wide file with two
    // levels skipped gives a 64-wide texture.
    const uint32_t w = size_from(width, source.width()), h = size_from(height, source.height());
    // The product is taken in 64 bits, so two large sides cannot wrap round and slip under the
    // pixel limit.
    if (w > d3dx9::kMaxImageSide || h > d3dx9::kMaxImageSide ||
        static_cast<uint64_t>(w) * h > d3dx9::kMaxImagePixels) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t full = d3dx9::full_mip_count(w, h);
    // 0 or D3DX_DEFAULT asks for the full chain, D3DX_FROM_FILE for as many levels as the file has
    // left after skipping, and a number for itself. The last two are capped at the full chain: 10
    // levels for a 64 x 16 texture become 7.
    uint32_t levels = mip_levels == 0 || mip_levels == D3DX_DEFAULT ? full
                      : mip_levels == D3DX_FROM_FILE              ? std::min(source.levels(), full)
                                                                  : std::min<uint32_t>(mip_levels, full);
    // The device makes an automatic chain itself; only the top level is given.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = mip_levels == 0 || mip_levels == D3DX_DEFAULT ? 0 : 1;

    IDirect3DTexture9* texture = nullptr;
    hr = device->CreateTexture(w, h, levels, usage, format, pool, &texture, nullptr);
    if (FAILED(hr)) return hr;

    // A default-pool texture cannot be locked unless dynamic: fill a copy in system memory.
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    IDirect3DTexture9* target = texture;
    if (staged) {
        // The copy takes its level count from the real texture, since `levels` may be 0 here, and
        // drops the usage flags, which belong to the default-pool texture.
        hr = device->CreateTexture(w, h, texture->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM, &target, nullptr);
        if (FAILED(hr)) {
            texture->Release();
            return hr;
        }
    }
    hr = fill_levels(target, source, format, image_filter, level_filter, level_flags(filter, mip_filter));
    if (staged) {
        // The upload happens only once every level of the copy is written. The copy is released in
        // either case, as the caller receives only `texture`.
        if (SUCCEEDED(hr)) hr = device->UpdateTexture(target, texture);
        target->Release();
    }
    // Reached with a created but incomplete texture, which is released here because nobody else
    // holds it.
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return D3D_OK;
}

// The format to use in place of one the device cannot make for `usage`: the first of a
// list of formats with at least the same channels that it can.
D3DFORMAT supported_format(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage) {
    IDirect3D9* d3d = nullptr;
    // Without the IDirect3D9 object nothing can be checked, so the format goes back unchanged and
    // creating the texture is left to accept or refuse it.
    if (FAILED(device->GetDirect3D(&d3d))) return format;
    D3DDISPLAYMODE mode = {};
    device->GetDisplayMode(0, &mode);
    // Only these usage bits are put to the device; the others are masked out of the question.
    const DWORD check_usage = usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP);
    auto ok = [&](D3DFORMAT f) {
        return SUCCEEDED(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, check_usage,
                                                D3DRTYPE_TEXTURE, f));
    };
    D3DFORMAT chosen = format;
    // D3DFMT_UNKNOWN names nothing to check and goes straight to the replacement list.
    if (format == D3DFMT_UNKNOWN || !ok(format)) {
        static const D3DFORMAT kFloat[] = {D3DFMT_A16B16G16R16F, D3DFMT_A32B32G32R32F};
        static const D3DFORMAT kColor[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
        const bool is_float = format == D3DFMT_R16F || format == D3DFMT_G16R16F || format == D3DFMT_R32F ||
                              format == D3DFMT_G32R32F;
        // The answer when no listed format passes either, so the caller receives a concrete format
        // even then.
        chosen = D3DFMT_A8R8G8B8;
        // One- and two-channel float formats fall back to four-channel floats, the 16-bit one
        // first; other formats fall back to 32-bit colour. An R16F the device lacks becomes
        // A16B16G16R16F if that one is supported.
        if (is_float) {
            for (D3DFORMAT f : kFloat)
                if (ok(f)) { chosen = f; break; }
        } else {
            for (D3DFORMAT f : kColor)
                if (ok(f)) { chosen = f; break; }
        }
    }
    d3d->Release();
    return chosen;
}

// Corrects the values in place. A null pointer counts as D3DX_DEFAULT on the way in and is skipped
// on the way out, and the outputs are written only after the checks have passed, so a refused call
// changes nothing.
HRESULT check_requirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD usage,
                           D3DFORMAT* format, D3DPOOL pool) {
    if (!device) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    UINT w = width ? *width : D3DX_DEFAULT, h = height ? *height : D3DX_DEFAULT;
    // A missing side copies the other, so 64 with a default height is 64 x 64, and two missing
    // sides are 256 x 256. This comes before the correction of 0 to 1, so a default beside a 0
    // ends as 1 too.
    if (w == D3DX_DEFAULT && h == D3DX_DEFAULT) w = h = 256;
    else if (w == D3DX_DEFAULT) w = h;
    else if (h == D3DX_DEFAULT) h = w;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    // Each side is cut to its own device limit. Sizes that are not powers of two pass through
    // unchanged.
    w = std::min<UINT>(w, caps.MaxTextureWidth);
    h = std::min<UINT>(h, caps.MaxTextureHeight);
    // Counted after the sides are corrected, so that a level count asked for a larger size is cut
    // to what the final size can have.
    const UINT full = d3dx9::full_mip_count(w, h);
    UINT l = levels ? *levels : D3DX_DEFAULT;
    l = l == 0 || l == D3DX_DEFAULT ? full : std::min(l, full);
    // An automatic chain is reported as full whatever was asked. D3DXCreateTexture and
    // D3DXCreateCubeTexture still pass 0 to the device in that case.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) l = full;
    if (width) *width = w;
    if (height) *height = h;
    if (levels) *levels = l;
    if (format) *format = supported_format(device, *format, usage);
    return D3D_OK;
}

// The counterpart of fill_levels for one face of a cube, with the same choice between float and
// 8-bit paths. A change to one usually belongs in the other, or faces and plain textures will be
// filled differently.
HRESULT fill_face(IDirect3DCubeTexture9* cube, D3DCUBEMAP_FACES face, const Source& source, D3DFORMAT format,
                  d3dx9::Filter filter, d3dx9::Filter mip_filter, LevelFlags flags) {
    D3DSURFACE_DESC desc;
    HRESULT hr = cube->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    const DWORD levels = cube->GetLevelCount();
    if (d3dx9::is_wide(format) || ((flags.srgb || flags.mip_srgb) && !d3dx9::block_bytes(format))) {
        return write_wide_levels(
            make_wide_levels(source, desc.Width, desc.Height, levels, filter, mip_filter, flags.srgb,
                             flags.mip_srgb),
            desc.Width, desc.Height,
            format,
            [&](DWORD level, D3DLOCKED_RECT* locked) { return cube->LockRect(face, level, locked, nullptr, 0); },
            [&](DWORD level) { return cube->UnlockRect(face, level); });
    }
    std::vector<std::vector<uint32_t>> pixels = make_levels(source, desc.Width, desc.Height, levels, filter, mip_filter);
    for (DWORD level = 0; level < levels; ++level) {
        // Locks go face by face and level by level, and each is released before the next is taken.
        D3DLOCKED_RECT locked;
        hr = cube->LockRect(face, level, &locked, nullptr, 0);
        if (FAILED(hr)) return hr;
        const uint32_t w = d3dx9::mip_size(desc.Width, level), h = d3dx9::mip_size(desc.Height, level);
        d3dx9::write_level(pixels[level].data(), w, h, format, static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                           level == 0 ? flags.dither_top : flags.dither_mips);
        hr = cube->UnlockRect(face, level);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

// A cube texture from a file of six faces (a cube DDS), each face's levels as a 2D
// texture's are made.
HRESULT create_cube_texture(IDirect3DDevice9* device, const FileBytes& file, UINT size, UINT mip_levels, DWORD usage,
                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mip_filter, D3DCOLOR color_key,
                            D3DXIMAGE_INFO* info, IDirect3DCubeTexture9** out) {
    d3dx9::Filter image_filter, level_filter;
    if (!device || !(file.path || (file.data && file.size)) || !out) return D3DERR_INVALIDCALL;
    if (!filter_of(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &image_filter, false) ||
        !filter_of(mip_filter, D3DX_FILTER_BOX, &level_filter, true)) {
        return D3DERR_INVALIDCALL;
    }
    Image image;
    HRESULT hr = file.path ? load(file.path, &image, false) : decode(file.data, file.size, &image, false);
    if (FAILED(hr)) return hr;
    // Six faces are required: a plain picture is not spread over a cube, and a volume is refused.
    if (image.faces != 6 || image.volume) return D3DXERR_INVALIDDATA;
    if (info) describe(image, info);
    apply_color_key(&image, color_key);
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = format_for(image, color_key);
    if (!d3dx9::converts(format)) return D3DERR_NOTAVAILABLE;
    // Clamped so that at least the file's last level remains; `skip` is then used for all six
    // faces.
    const uint32_t skip = std::min<uint32_t>(mip_filter == D3DX_DEFAULT ? 0 : mip_filter >> 26, image.mip_levels - 1);
    // Face 0 stands for the whole cube when the edge and the level count are chosen. The faces
    // themselves are read through their own Source in the loop below.
    const Source first = {image, 0, skip};
    const uint32_t edge = size_from(size, first.width());
    if (edge > d3dx9::kMaxImageSide) return D3DERR_INVALIDCALL;
    const uint32_t full = d3dx9::full_mip_count(edge, edge);
    uint32_t levels = mip_levels == 0 || mip_levels == D3DX_DEFAULT ? full
                      : mip_levels == D3DX_FROM_FILE              ? std::min(first.levels(), full)
                                                                  : std::min<uint32_t>(mip_levels, full);
    // With an automatic chain, 0 lets the device have its full set of levels, and any explicit
    // count becomes the single level that is filled here.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) levels = mip_levels == 0 || mip_levels == D3DX_DEFAULT ? 0 : 1;
    IDirect3DCubeTexture9* cube = nullptr;
    hr = device->CreateCubeTexture(edge, levels, usage, format, pool, &cube, nullptr);
    if (FAILED(hr)) return hr;
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    IDirect3DCubeTexture9* target = cube;
    if (staged) {
        // As for plain textures, a cube that cannot be locked is filled through a system-memory
        // twin with the same number of levels.
        hr = device->CreateCubeTexture(edge, cube->GetLevelCount(), 0, format, D3DPOOL_SYSTEMMEM, &target, nullptr);
        if (FAILED(hr)) {
            cube->Release();
            return hr;
        }
    }
    // Stops at the first face that fails. `hr` then skips the upload below and leads to the
    // release of the cube.
    for (UINT face = 0; face < 6 && SUCCEEDED(hr); ++face)
        hr = fill_face(target, static_cast<D3DCUBEMAP_FACES>(face), {image, face, skip}, format, image_filter,
                       level_filter, level_flags(filter, mip_filter));
    if (staged) {
        if (SUCCEEDED(hr)) hr = device->UpdateTexture(target, cube);
        target->Release();
    }
    if (FAILED(hr)) {
        cube->Release();
        return hr;
    }
    *out = cube;
    return D3D_OK;
}

}  // namespace

// The output is cleared before anything can fail, the injected result included, so a caller never
// sees a stale pointer after an error. The palette only appears in the journal; the rest goes to
// create_cube_texture.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Size,
                                                           UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                           DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
                                                           D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                           LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    journal::Call call("D3DXCreateCubeTextureFromFileExA");
    call.obj(pDevice).str(pSrcFile).arg(Size).arg(MipLevels).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool)).arg(Filter).arg(MipFilter).arg(ColorKey);
    call.raw(pSrcInfo ? "info" : "NULL").raw(pPalette ? "palette" : "NULL");
    if (ppCubeTexture) *ppCubeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateCubeTextureFromFileExA", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_cube_texture(pDevice, {pSrcFile, nullptr, 0}, Size, MipLevels, Usage, Format, Pool, Filter, MipFilter,
                             ColorKey, pSrcInfo, ppCubeTexture);
    return call.obj(ppCubeTexture ? *ppCubeTexture : nullptr).ret(hr);
}

// The short form: size, levels, format and filters are left to the defaults and the cube goes into
// the managed pool. The edge is therefore the file's, rounded up to a power of two, with a full
// mip chain.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                         LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    journal::Call call("D3DXCreateCubeTextureFromFileA");
    call.obj(pDevice).str(pSrcFile);
    if (ppCubeTexture) *ppCubeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateCubeTextureFromFileA", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_cube_texture(pDevice, {pSrcFile, nullptr, 0}, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                             D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, ppCubeTexture);
    return call.obj(ppCubeTexture ? *ppCubeTexture : nullptr).ret(hr);
}

// As the short file form, from bytes in memory. A null pointer or a size of 0 is refused by
// create_cube_texture as D3DERR_INVALIDCALL, while bytes that do not decode give
// D3DXERR_INVALIDDATA.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                                UINT SrcDataSize,
                                                                LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    journal::Call call("D3DXCreateCubeTextureFromFileInMemory");
    call.obj(pDevice);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize);
    if (ppCubeTexture) *ppCubeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateCubeTextureFromFileInMemory", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_cube_texture(pDevice, {nullptr, pSrcData, SrcDataSize}, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                             D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, ppCubeTexture);
    return call.obj(ppCubeTexture ? *ppCubeTexture : nullptr).ret(hr);
}

// Passes the memory block with a null path, which is how create_cube_texture knows to decode the
// bytes and not to open a file.
extern "C" HRESULT WINAPI D3DXCreateCubeTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Size, UINT MipLevels, DWORD Usage,
    D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
    PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    journal::Call call("D3DXCreateCubeTextureFromFileInMemoryEx");
    call.obj(pDevice);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize).arg(Size).arg(MipLevels).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool)).arg(Filter).arg(MipFilter).arg(ColorKey);
    call.raw(pSrcInfo ? "info" : "NULL").raw(pPalette ? "palette" : "NULL");
    if (ppCubeTexture) *ppCubeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateCubeTextureFromFileInMemoryEx", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_cube_texture(pDevice, {nullptr, pSrcData, SrcDataSize}, Size, MipLevels, Usage, Format, Pool, Filter,
                             MipFilter, ColorKey, pSrcInfo, ppCubeTexture);
    return call.obj(ppCubeTexture ? *ppCubeTexture : nullptr).ret(hr);
}

// Corrects the caller's own variables through the pointers and creates nothing. D3DXCreateTexture
// applies the same corrections to its copies of the arguments.
extern "C" HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight,
                                                       UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat,
                                                       D3DPOOL Pool) {
    journal::Call call("D3DXCheckTextureRequirements");
    call.obj(pDevice).arg(Usage).arg(static_cast<unsigned>(Pool));
    if (HRESULT fault; journal::inject("D3DXCheckTextureRequirements", &fault)) return call.ret(fault);
    return call.ret(check_requirements(pDevice, pWidth, pHeight, pNumMipLevels, Usage, pFormat, Pool));
}

// Corrects its by-value arguments with check_requirements and creates the texture from the result.
// The caller is not told of the changes and has to ask the texture for its real size and format.
extern "C" HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels,
                                            DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            LPDIRECT3DTEXTURE9* ppTexture) {
    journal::Call call("D3DXCreateTexture");
    call.obj(pDevice).arg(Width).arg(Height).arg(MipLevels).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool));
    if (ppTexture) *ppTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateTexture", &hr)) return call.obj(nullptr).ret(hr);
    // Has to come before the last line, which reads *ppTexture for the journal.
    if (!ppTexture) return call.ret(D3DERR_INVALIDCALL);
    hr = check_requirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
    // A texture that makes its own levels is given none to make.
    if (SUCCEEDED(hr))
        hr = pDevice->CreateTexture(Width, Height, (Usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : MipLevels, Usage, Format,
                                    Pool, ppTexture, nullptr);
    return call.obj(*ppTexture).ret(hr);
}

// Asks the decoder for the header only and describes what it finds. pSrcInfo is written only on
// success, so after a failure it still holds what the caller put there.
extern "C" HRESULT WINAPI D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    journal::Call call("D3DXGetImageInfoFromFileA");
    call.str(pSrcFile);
    HRESULT hr;
    if (journal::inject("D3DXGetImageInfoFromFileA", &hr)) return call.ret(hr);
    if (!pSrcFile || !pSrcInfo) return call.ret(D3DERR_INVALIDCALL);
    Image image;
    hr = load(pSrcFile, &image, true);
    if (SUCCEEDED(hr)) describe(image, pSrcInfo);
    return call.ret(hr);
}

// The full form for files. It journals its arguments, clears the output, and leaves validation to
// create_texture, which also handles a null device, path or output pointer; hence the null test on
// the way out.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width,
                                                       UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                                       D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                       D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                       PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    journal::Call call("D3DXCreateTextureFromFileExA");
    call.obj(pDevice).str(pSrcFile).arg(Width).arg(Height).arg(MipLevels).arg(Usage)
        .arg(static_cast<unsigned>(Format)).arg(static_cast<unsigned>(Pool)).arg(Filter).arg(MipFilter)
        .arg(ColorKey).raw(pSrcInfo ? "info" : "NULL").raw(pPalette ? "palette" : "NULL");
    // No texture made here is palettised, so `pPalette` is never written.
    if (ppTexture) *ppTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateTextureFromFileExA", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_texture(pDevice, {pSrcFile, nullptr, 0}, Width, Height, MipLevels, Usage, Format, Pool, Filter,
                        MipFilter, ColorKey, pSrcInfo, ppTexture);
    return call.obj(ppTexture ? *ppTexture : nullptr).ret(hr);
}

// Everything is left to the defaults: managed pool, format taken from the file, sides rounded up
// to powers of two, a full mip chain and no colour key.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                     LPDIRECT3DTEXTURE9* ppTexture) {
    journal::Call call("D3DXCreateTextureFromFileA");
    call.obj(pDevice).str(pSrcFile);
    if (ppTexture) *ppTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateTextureFromFileA", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_texture(pDevice, {pSrcFile, nullptr, 0}, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, ppTexture);
    return call.obj(ppTexture ? *ppTexture : nullptr).ret(hr);
}

extern "C" HRESULT WINAPI D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize,
                                                           D3DXIMAGE_INFO* pSrcInfo) {
    journal::Call call("D3DXGetImageInfoFromFileInMemory");
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize);
    HRESULT hr;
    if (journal::inject("D3DXGetImageInfoFromFileInMemory", &hr)) return call.ret(hr);
    // Missing or empty input is refused here as D3DERR_INVALIDCALL. Without this test decode would
    // report it as D3DXERR_INVALIDDATA, as if the caller had passed a damaged file.
    if (!pSrcData || !pSrcInfo || SrcDataSize == 0) return call.ret(D3DERR_INVALIDCALL);
    Image image;
    hr = decode(pSrcData, SrcDataSize, &image, true);
    if (SUCCEEDED(hr)) describe(image, pSrcInfo);
    return call.ret(hr);
}

// The full form for bytes in memory. It differs from the file form only in the FileBytes it builds
// and in journalling the block's presence and size in place of a path.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width, UINT Height, UINT MipLevels,
    DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
    D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    journal::Call call("D3DXCreateTextureFromFileInMemoryEx");
    call.obj(pDevice);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize).arg(Width).arg(Height).arg(MipLevels).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool)).arg(Filter).arg(MipFilter).arg(ColorKey);
    call.raw(pSrcInfo ? "info" : "NULL").raw(pPalette ? "palette" : "NULL");
    if (ppTexture) *ppTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateTextureFromFileInMemoryEx", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_texture(pDevice, {nullptr, pSrcData, SrcDataSize}, Width, Height, MipLevels, Usage, Format, Pool,
                        Filter, MipFilter, ColorKey, pSrcInfo, ppTexture);
    return call.obj(ppTexture ? *ppTexture : nullptr).ret(hr);
}

// The short form for memory, with the same defaults as D3DXCreateTextureFromFileA, so one file
// gives the same texture by either route.
extern "C" HRESULT WINAPI D3DXCreateTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                            UINT SrcDataSize, LPDIRECT3DTEXTURE9* ppTexture) {
    journal::Call call("D3DXCreateTextureFromFileInMemory");
    call.obj(pDevice);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize);
    if (ppTexture) *ppTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateTextureFromFileInMemory", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_texture(pDevice, {nullptr, pSrcData, SrcDataSize}, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, ppTexture);
    return call.obj(ppTexture ? *ppTexture : nullptr).ret(hr);
}

// ---- Filling and filtering an existing texture -------------------------------------------

bool d3dx9::read_texels(const void* row, uint32_t width, uint32_t d3d_format, uint32_t* out) {
    const auto format = static_cast<D3DFORMAT>(d3d_format);
    // A format without a size per texel cannot be read row by row; `out` is then left as it was.
    if (texel_bytes(format) == 0) return false;
    read_row(static_cast<const uint8_t*>(row), width, format, out);
    return true;
}

namespace {

// Turns a float channel into 8 bits, clamped to [0, 1] and rounded to nearest: 0.5 becomes 127.5 +
// 0.5 = 128. The first test is written as a negation so that NaN, for which every comparison is
// false, ends as 0 and not in an undefined cast.
uint32_t channel(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

// The levels of one face of a texture, locked through `lock(level, rect, flags)` and
// `unlock(level)`, made again below `source` from it.
template <typename Lock, typename Unlock>
HRESULT filter_face(const std::vector<D3DSURFACE_DESC>& levels, UINT source, d3dx9::Filter filter, DWORD srgb,
                    bool dither, Lock lock, Unlock unlock) {
    // A copy, as it moves down the chain with the pixels: at the top of each step it describes the
    // level those pixels belong to.
    D3DSURFACE_DESC desc = levels[source];
    if (!d3dx9::converts(desc.Format)) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked;
    if (FAILED(lock(source, &locked, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    if (d3dx9::is_wide(desc.Format) || (srgb && !d3dx9::block_bytes(desc.Format))) {
        // Floating-point levels keep their range: filtered as floats, never through 8 bits.
        // sRGB levels are filtered in linear light, each written back in sRGB where asked.
        std::vector<float> wide(static_cast<size_t>(desc.Width) * desc.Height * 4);
        for (uint32_t y = 0; y < desc.Height; ++y)
            d3dx9::read_row_wide(static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                                 desc.Width, desc.Format, wide.data() + static_cast<size_t>(y) * desc.Width * 4);
        // The source is unlocked before any lower level is locked, so the function holds one lock
        // at a time.
        unlock(source);
        // Done once, on the source only. From here on `wide` stays linear when SRGB_IN was given,
        // whatever is written to the texture.
        if (srgb & D3DX_FILTER_SRGB_IN) d3dx9::srgb_to_linear(wide.data(), wide.size() / 4);
        for (UINT level = source + 1; level < levels.size(); ++level) {
            const D3DSURFACE_DESC& next = levels[level];
            wide = d3dx9::resample_wide(wide.data(), desc.Width, desc.Height, next.Width, next.Height, filter);
            // The conversion to sRGB works on a copy. If `wide` itself were converted, the next
            // level would be filtered from encoded values.
            std::vector<float> out = wide;
            if (srgb & D3DX_FILTER_SRGB_OUT) d3dx9::linear_to_srgb(out.data(), out.size() / 4);
            // The device's error is replaced by D3DERR_INVALIDCALL. Levels already written keep
            // their new contents, so a failure here leaves a chain that is only partly remade.
            if (FAILED(lock(level, &locked, 0))) return D3DERR_INVALIDCALL;
            for (uint32_t y = 0; y < next.Height; ++y)
                d3dx9::write_row_wide(out.data() + static_cast<size_t>(y) * next.Width * 4, next.Width, next.Format,
                                      static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
            unlock(level);
            desc = next;
        }
        return D3D_OK;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(desc.Width) * desc.Height);
    d3dx9::read_level(static_cast<const uint8_t*>(locked.pBits), locked.Pitch, desc.Width, desc.Height, desc.Format,
                      pixels.data());
    unlock(source);
    for (UINT level = source + 1; level < levels.size(); ++level) {
        const D3DSURFACE_DESC& next = levels[level];
        // Each level is made from the one just computed, not read back from the texture, so
        // neither dithering nor the loss to a narrow format builds up down the chain.
        pixels = d3dx9::resample(pixels.data(), desc.Width, desc.Height, next.Width, next.Height, filter);
        if (FAILED(lock(level, &locked, 0))) return D3DERR_INVALIDCALL;
        d3dx9::write_level(pixels.data(), next.Width, next.Height, next.Format, static_cast<uint8_t*>(locked.pBits),
                           locked.Pitch, dither);
        unlock(level);
        // `desc` and `pixels` must move on together, or the next resample would read the buffer
        // with the wrong width and height.
        desc = next;
    }
    return D3D_OK;
}

// The slices of one level of a volume, front first, as 32-bit pixels.
HRESULT read_volume_level(IDirect3DVolumeTexture9* volume, UINT level, const D3DVOLUME_DESC& desc,
                          std::vector<uint32_t>* out) {
    D3DLOCKED_BOX locked;
    if (FAILED(volume->LockBox(level, &locked, nullptr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
    // The output is packed without gaps, slice after slice, whatever the pitches of the locked box
    // are.
    out->resize(static_cast<size_t>(desc.Width) * desc.Height * desc.Depth);
    for (uint32_t z = 0; z < desc.Depth; ++z)
        for (uint32_t y = 0; y < desc.Height; ++y)
            read_row(static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                         static_cast<ptrdiff_t>(y) * locked.RowPitch,
                     desc.Width, desc.Format, out->data() + (static_cast<size_t>(z) * desc.Height + y) * desc.Width);
    volume->UnlockBox(level);
    return D3D_OK;
}

// The levels of a volume below `source` made again from it: each slice of a level resampled
// in x and y from the slices of the level above, then the slices that fall in it averaged by
// how much of it each covers (the 2 x 2 x 2 mean when every side halves).
HRESULT filter_volume(IDirect3DVolumeTexture9* volume, UINT source, d3dx9::Filter filter) {
    D3DVOLUME_DESC desc;
    if (FAILED(volume->GetLevelDesc(source, &desc)) || texel_bytes(desc.Format) == 0) return D3DERR_INVALIDCALL;
    std::vector<uint32_t> above;
    HRESULT hr = read_volume_level(volume, source, desc, &above);
    if (FAILED(hr)) return hr;
    // When `source` is the last level the loop does not run, and the call succeeds with nothing
    // changed.
    for (UINT level = source + 1; level < volume->GetLevelCount(); ++level) {
        D3DVOLUME_DESC next;
        if (FAILED(volume->GetLevelDesc(level, &next)) || texel_bytes(next.Format) == 0) return D3DERR_INVALIDCALL;
        const size_t plane = static_cast<size_t>(next.Width) * next.Height;
        std::vector<std::vector<uint32_t>> slices(desc.Depth);
        // First step: each slice above is resized in x and y to the new level's size. The depth is
        // still the old one and is reduced in the loop that follows.
        for (uint32_t z = 0; z < desc.Depth; ++z)
            slices[z] = d3dx9::resample(above.data() + static_cast<size_t>(z) * desc.Width * desc.Height, desc.Width,
                                        desc.Height, next.Width, next.Height, filter);
        std::vector<uint32_t> below(plane * next.Depth);
        for (uint32_t z = 0; z < next.Depth; ++z) {
            // Source slice i spans [i * nd, (i + 1) * nd) and this one [z * sd, (z + 1) * sd).
            const uint64_t sd = desc.Depth, nd = next.Depth;
            for (size_t i = 0; i < plane; ++i) {
                double sum[4] = {0, 0, 0, 0}, total = 0;
                for (uint32_t k = 0; k < desc.Depth; ++k) {
                    // Scaling by the other level's depth keeps the spans in whole numbers. From 5
                    // slices to 2, source slice 2 spans [4, 6), and the new slices span [0, 5) and
                    // [5, 10), so it counts 1 in each, while slices 0 and 1 count 2 each in the
                    // first.
                    const uint64_t lo = std::max<uint64_t>(k * nd, z * sd), hi = std::min<uint64_t>((k + 1) * nd, (z + 1) * sd);
                    if (hi <= lo) continue;
                    const double w = static_cast<double>(hi - lo);
                    for (int c = 0; c < 4; ++c) sum[c] += w * ((slices[k][i] >> (8 * c)) & 0xff);
                    total += w;
                }
                uint32_t pixel = 0;
                // `total` cannot be 0, because the source spans together cover every new slice.
                // Adding 0.5 before the cast rounds to nearest, channel by channel.
                for (int c = 0; c < 4; ++c) pixel |= static_cast<uint32_t>(sum[c] / total + 0.5) << (8 * c);
                below[static_cast<size_t>(z) * plane + i] = pixel;
            }
        }
        D3DLOCKED_BOX locked;
        if (FAILED(volume->LockBox(level, &locked, nullptr, 0))) return D3DERR_INVALIDCALL;
        for (uint32_t z = 0; z < next.Depth; ++z)
            for (uint32_t y = 0; y < next.Height; ++y)
                write_row(below.data() + static_cast<size_t>(z) * plane + static_cast<size_t>(y) * next.Width, next.Width,
                          next.Format,
                          static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                              static_cast<ptrdiff_t>(y) * locked.RowPitch);
        volume->UnlockBox(level);
        // What was just written becomes the source of the next level, kept in 32-bit pixels and
        // not read back; `desc` moves on with it.
        above = std::move(below);
        desc = next;
    }
    return D3D_OK;
}

}  // namespace

// Calls the function once for each texel of each level, so smaller levels are computed afresh and
// not filtered from the top one. A failure at a later level leaves the earlier ones already
// filled.
extern "C" HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData) {
    journal::Call call("D3DXFillTexture");
    call.obj(pTexture).raw(pFunction ? "function" : "NULL");
    HRESULT hr;
    if (journal::inject("D3DXFillTexture", &hr)) return call.ret(hr);
    if (!pTexture || !pFunction) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    const DWORD levels = pTexture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc;
        // Formats without a size per texel are refused, as are levels that cannot be described.
        if (FAILED(pTexture->GetLevelDesc(level, &desc)) || texel_bytes(desc.Format) == 0)
            return call.ret(D3DERR_INVALIDCALL);
        const D3DXVECTOR2 size(1.0f / static_cast<float>(desc.Width), 1.0f / static_cast<float>(desc.Height));
        const bool wide = d3dx9::is_wide(desc.Format);
        std::vector<uint32_t> pixels(static_cast<size_t>(desc.Width) * desc.Height);
        // A wide format takes the function's values as they are, beyond [0, 1] too.
        std::vector<float> floats(wide ? pixels.size() * 4 : 0);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            for (uint32_t x = 0; x < desc.Width; ++x) {
                // Coordinates are those of the texel's centre, in [0, 1]: in a level 4 wide, x = 0
                // gives 0.125 and x = 3 gives 0.875, with a texel size of 0.25.
                const D3DXVECTOR2 centre((static_cast<float>(x) + 0.5f) * size.x, (static_cast<float>(y) + 0.5f) * size.y);
                // Reset for each texel, so a channel the function leaves unset is 0 and does not
                // carry over from its neighbour.
                D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, 0.0f);
                pFunction(&colour, &centre, &size, pData);
                const size_t i = static_cast<size_t>(y) * desc.Width + x;
                if (wide) {
                    floats[4 * i] = colour.x, floats[4 * i + 1] = colour.y;
                    floats[4 * i + 2] = colour.z, floats[4 * i + 3] = colour.w;
                }
                // The function's x, y, z and w are red, green, blue and alpha; the packed pixel
                // wants alpha on top.
                pixels[i] = channel(colour.w) << 24 | channel(colour.x) << 16 | channel(colour.y) << 8 | channel(colour.z);
            }
        }
        if (wide) {
            D3DLOCKED_RECT locked;
            // The level is locked only after the function has run for every texel, so no lock is
            // held during the caller's code.
            if (FAILED(pTexture->LockRect(level, &locked, nullptr, 0))) return call.ret(D3DERR_INVALIDCALL);
            for (uint32_t y = 0; y < desc.Height; ++y)
                d3dx9::write_row_wide(floats.data() + static_cast<size_t>(y) * desc.Width * 4, desc.Width, desc.Format,
                                      static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
            pTexture->UnlockRect(level);
            continue;
        }
        if (FAILED(fill_level(pTexture, level, pixels, desc.Width, desc.Height, desc.Format)))
            return call.ret(D3DERR_INVALIDCALL);
    }
    return call.ret(D3D_OK);
}

// Remakes the levels below SrcLevel from it, with the interface chosen by the resource type. Plain
// textures and cubes share filter_face through a pair of lock and unlock lambdas, and volumes go
// to filter_volume.
extern "C" HRESULT WINAPI D3DXFilterTexture(LPDIRECT3DBASETEXTURE9 pBaseTexture, CONST PALETTEENTRY* pPalette,
                                            UINT SrcLevel, DWORD Filter) {
    journal::Call call("D3DXFilterTexture");
    call.obj(pBaseTexture).raw(pPalette ? "palette" : "NULL").arg(SrcLevel).arg(Filter);
    HRESULT hr;
    if (journal::inject("D3DXFilterTexture", &hr)) return call.ret(hr);
    d3dx9::Filter filter;
    if (!pBaseTexture || !filter_of(Filter, D3DX_FILTER_BOX, &filter, false)) return call.ret(D3DERR_INVALIDCALL);
    // D3DX_DEFAULT has all bits set and so is tested first here and on the next line; the default
    // filter neither dithers nor converts.
    const DWORD srgb = Filter == D3DX_DEFAULT ? 0 : Filter & D3DX_FILTER_SRGB;
    const bool dither = Filter != D3DX_DEFAULT && (Filter & D3DX_FILTER_DITHER) != 0;
    // The static_casts below rest on this answer, so any other resource type has to be turned away
    // first.
    const D3DRESOURCETYPE type = pBaseTexture->GetType();
    if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_CUBETEXTURE && type != D3DRTYPE_VOLUMETEXTURE)
        return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    const UINT source = SrcLevel == D3DX_DEFAULT ? 0 : SrcLevel;
    if (type == D3DRTYPE_VOLUMETEXTURE) {
        auto* volume = static_cast<IDirect3DVolumeTexture9*>(pBaseTexture);
        if (source >= volume->GetLevelCount()) return call.ret(D3DERR_INVALIDCALL);
        // Volumes are filtered in 8-bit pixels; the sRGB and dither flags are not passed on to
        // them.
        return call.ret(filter_volume(volume, source, filter));
    }
    std::vector<D3DSURFACE_DESC> levels(pBaseTexture->GetLevelCount());
    // The last level is a valid source: nothing lies below it, and the call succeeds without
    // writing.
    if (source >= levels.size()) return call.ret(D3DERR_INVALIDCALL);
    if (type == D3DRTYPE_TEXTURE) {
        auto* texture = static_cast<IDirect3DTexture9*>(pBaseTexture);
        for (UINT level = 0; level < levels.size(); ++level) texture->GetLevelDesc(level, &levels[level]);
        hr = filter_face(
            levels, source, filter, srgb, dither,
            [&](UINT level, D3DLOCKED_RECT* rect, DWORD flags) { return texture->LockRect(level, rect, nullptr, flags); },
            [&](UINT level) { texture->UnlockRect(level); });
        return call.ret(hr);
    }
    auto* cube = static_cast<IDirect3DCubeTexture9*>(pBaseTexture);
    for (UINT level = 0; level < levels.size(); ++level) cube->GetLevelDesc(level, &levels[level]);
    // Each face is filtered by itself, with no blending across the cube's edges. A face that fails
    // ends the call, and the faces before it keep their new levels.
    for (int f = D3DCUBEMAP_FACE_POSITIVE_X; f <= D3DCUBEMAP_FACE_NEGATIVE_Z; ++f) {
        const auto face = static_cast<D3DCUBEMAP_FACES>(f);
        hr = filter_face(
            levels, source, filter, srgb, dither,
            [&](UINT level, D3DLOCKED_RECT* rect, DWORD flags) { return cube->LockRect(face, level, rect, nullptr, flags); },
            [&](UINT level) { cube->UnlockRect(face, level); });
        if (FAILED(hr)) return call.ret(hr);
    }
    return call.ret(D3D_OK);
}

// Corrects the edge with the rules for a square texture. The same size goes in as width and
// height, and the smaller result is used, in case the device's two limits differ.
extern "C" HRESULT WINAPI D3DXCreateCubeTexture(LPDIRECT3DDEVICE9 pDevice, UINT Size, UINT MipLevels, DWORD Usage,
                                                D3DFORMAT Format, D3DPOOL Pool,
                                                LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    journal::Call call("D3DXCreateCubeTexture");
    call.obj(pDevice).arg(Size).arg(MipLevels).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool));
    if (ppCubeTexture) *ppCubeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateCubeTexture", &hr)) return call.obj(nullptr).ret(hr);
    if (!ppCubeTexture) return call.ret(D3DERR_INVALIDCALL);
    UINT height = Size;
    hr = check_requirements(pDevice, &Size, &height, &MipLevels, Usage, &Format, Pool);
    if (SUCCEEDED(hr))
        hr = pDevice->CreateCubeTexture(std::min(Size, height), (Usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : MipLevels, Usage,
                                        Format, Pool, ppCubeTexture, nullptr);
    return call.obj(*ppCubeTexture).ret(hr);
}


// ---- Cube and volume requirements, cube and volume fills, normal maps ------------------

namespace {

// A cube's size is corrected as a square texture's side is; the device must have cubes.
HRESULT check_cube_requirements(IDirect3DDevice9* device, UINT* size, UINT* levels, DWORD usage, D3DFORMAT* format,
                                D3DPOOL pool) {
    if (!device) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP)) return D3DERR_NOTAVAILABLE;
    // Width and height start equal, so a default size gives 256 and 0 gives 1. A null `size` still
    // lets the levels and the format be corrected.
    UINT width = size ? *size : D3DX_DEFAULT, height = width;
    HRESULT hr = check_requirements(device, &width, &height, levels, usage, format, pool);
    if (SUCCEEDED(hr) && size) *size = std::min(width, height);
    return hr;
}

// The depth is corrected as a side is (0 is 1; D3DX_DEFAULT, which names no size to follow,
// is 1) and kept within the device's volume extent; the full chain halves the largest side.
// Volume textures cannot be render targets or depth buffers.
HRESULT check_volume_requirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* depth, UINT* levels,
                                  DWORD usage, D3DFORMAT* format, D3DPOOL pool) {
    if (!device) return D3DERR_INVALIDCALL;
    // Refused before the device is asked anything, and before any output is written.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    D3DCAPS9 caps;
    device->GetDeviceCaps(&caps);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP)) return D3DERR_NOTAVAILABLE;
    UINT w = width ? *width : D3DX_DEFAULT, h = height ? *height : D3DX_DEFAULT;
    UINT d = depth ? *depth : D3DX_DEFAULT;
    // check_requirements would cap the level count by width and height alone, so it receives a
    // dummy. The real count is settled below, once the depth is known.
    UINT unused = D3DX_DEFAULT;
    HRESULT hr = check_requirements(device, &w, &h, &unused, usage, format, pool);
    if (FAILED(hr)) return hr;
    if (d == 0 || d == D3DX_DEFAULT) d = 1;
    // The volume limit comes on top of the texture limits that check_requirements has already
    // applied to width and height.
    w = std::min<UINT>(w, caps.MaxVolumeExtent);
    h = std::min<UINT>(h, caps.MaxVolumeExtent);
    d = std::min<UINT>(d, caps.MaxVolumeExtent);
    // full_mip_count takes two sides, so the depth is folded into both. A 64 x 32 x 128 volume is
    // counted as 128 x 128 and gets 8 levels, where width and height alone would give 7.
    const UINT full = d3dx9::full_mip_count(std::max(w, d), std::max(h, d));
    UINT l = levels ? *levels : D3DX_DEFAULT;
    l = l == 0 || l == D3DX_DEFAULT ? full : std::min(l, full);
    if (width) *width = w;
    if (height) *height = h;
    if (depth) *depth = d;
    if (levels) *levels = l;
    return D3D_OK;
}

// x, y, z and w are red, green, blue and alpha, each clamped to 8 bits by channel(). The cube and
// volume fills and the normal map all pass through here.
uint32_t pack(const D3DXVECTOR4& colour) {
    return channel(colour.w) << 24 | channel(colour.x) << 16 | channel(colour.y) << 8 | channel(colour.z);
}

// The direction through the centre of texel (x, y) of a cube face of `size` texels, on the
// face's plane at distance 1 (not normalised), and the span of a texel along the face.
void cube_texel(D3DCUBEMAP_FACES face, uint32_t x, uint32_t y, uint32_t size, D3DXVECTOR3* direction,
                D3DXVECTOR3* span) {
    const float step = 2.0f / static_cast<float>(size);
    // s and t run from -1 to 1 across the face, taken at texel centres: on a face of 2 texels the
    // step is 1 and the centres are -0.5 and 0.5.
    const float s = (static_cast<float>(x) + 0.5f) * step - 1.0f, t = (static_cast<float>(y) + 0.5f) * step - 1.0f;
    switch (face) {
    // t grows down the picture while the cube's y axis points up, hence -t in y on the side faces.
    // The span is 0 along the axis the face looks down, since that coordinate does not change
    // within the face.
    case D3DCUBEMAP_FACE_POSITIVE_X: *direction = D3DXVECTOR3(1.0f, -t, -s); *span = D3DXVECTOR3(0, step, step); break;
    case D3DCUBEMAP_FACE_NEGATIVE_X: *direction = D3DXVECTOR3(-1.0f, -t, s); *span = D3DXVECTOR3(0, step, step); break;
    case D3DCUBEMAP_FACE_POSITIVE_Y: *direction = D3DXVECTOR3(s, 1.0f, t); *span = D3DXVECTOR3(step, 0, step); break;
    case D3DCUBEMAP_FACE_NEGATIVE_Y: *direction = D3DXVECTOR3(s, -1.0f, -t); *span = D3DXVECTOR3(step, 0, step); break;
    case D3DCUBEMAP_FACE_POSITIVE_Z: *direction = D3DXVECTOR3(s, -t, 1.0f); *span = D3DXVECTOR3(step, step, 0); break;
    default: *direction = D3DXVECTOR3(-s, -t, -1.0f); *span = D3DXVECTOR3(step, step, 0); break;
    }
}

// The height a normal map is made from: one channel of the texel, or its luminance.
float height_of(uint32_t texel, DWORD channel_flags) {
    const float r = static_cast<float>((texel >> 16) & 0xff) / 255.0f, g = static_cast<float>((texel >> 8) & 0xff) / 255.0f,
                b = static_cast<float>(texel & 0xff) / 255.0f, a = static_cast<float>(texel >> 24) / 255.0f;
    switch (channel_flags) {
    case D3DX_CHANNEL_RED: return r;
    case D3DX_CHANNEL_GREEN: return g;
    case D3DX_CHANNEL_BLUE: return b;
    case D3DX_CHANNEL_ALPHA: return a;
    // Also the answer for D3DX_CHANNEL_LUMINANCE. The weights add up to 1, so white has height 1
    // and the range matches that of the single channels.
    default: return r * 0.2125f + g * 0.7154f + b * 0.0721f;
    }
}

// The neighbour of i in a row of n, off the edge wrapped or mirrored.
uint32_t neighbour(int64_t i, uint32_t n, bool mirror) {
    // `i` is signed and 64 bits wide so that the caller can pass x - 1 at x = 0 and get -1, not a
    // huge unsigned number.
    if (i >= 0 && i < n) return static_cast<uint32_t>(i);
    // Wrapping joins the two ends: in a row of 8, -1 becomes 7 and 8 becomes 0. Adding n first
    // keeps the remainder from being negative for the single step the normal map takes.
    if (!mirror) return static_cast<uint32_t>((i + n) % n);
    // Mirroring repeats the edge texel itself: in a row of 8, -1 becomes 0 and 8 becomes 7. The
    // min and max keep the result inside very short rows.
    return i < 0 ? static_cast<uint32_t>(std::min<int64_t>(-i - 1, n - 1))
                 : static_cast<uint32_t>(std::max<int64_t>(2 * int64_t(n) - i - 1, 0));
}

}  // namespace

// The counterpart of D3DXCheckTextureRequirements for cubes, with one size in place of two. It
// fails with D3DERR_NOTAVAILABLE on a device without cube maps.
extern "C" HRESULT WINAPI D3DXCheckCubeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pSize,
                                                           UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat,
                                                           D3DPOOL Pool) {
    journal::Call call("D3DXCheckCubeTextureRequirements");
    call.obj(pDevice).arg(Usage).arg(static_cast<unsigned>(Pool));
    if (HRESULT fault; journal::inject("D3DXCheckCubeTextureRequirements", &fault)) return call.ret(fault);
    return call.ret(check_cube_requirements(pDevice, pSize, pNumMipLevels, Usage, pFormat, Pool));
}

// Adjusts the caller's sizes, level count and format in place. Null pointers are allowed and count
// as D3DX_DEFAULT.
extern "C" HRESULT WINAPI D3DXCheckVolumeTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight,
                                                             UINT* pDepth, UINT* pNumMipLevels, DWORD Usage,
                                                             D3DFORMAT* pFormat, D3DPOOL Pool) {
    journal::Call call("D3DXCheckVolumeTextureRequirements");
    call.obj(pDevice).arg(Usage).arg(static_cast<unsigned>(Pool));
    if (HRESULT fault; journal::inject("D3DXCheckVolumeTextureRequirements", &fault)) return call.ret(fault);
    return call.ret(check_volume_requirements(pDevice, pWidth, pHeight, pDepth, pNumMipLevels, Usage, pFormat, Pool));
}

// Calls the function with the direction through each texel's centre, for all faces of a level
// before the next level. The direction is not of unit length, so a function that needs that must
// normalise it.
extern "C" HRESULT WINAPI D3DXFillCubeTexture(LPDIRECT3DCUBETEXTURE9 pCubeTexture, LPD3DXFILL3D pFunction,
                                              LPVOID pData) {
    journal::Call call("D3DXFillCubeTexture");
    call.obj(pCubeTexture).raw(pFunction ? "function" : "NULL");
    HRESULT hr;
    if (journal::inject("D3DXFillCubeTexture", &hr)) return call.ret(hr);
    if (!pCubeTexture || !pFunction) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    const DWORD levels = pCubeTexture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc;
        if (FAILED(pCubeTexture->GetLevelDesc(level, &desc)) || texel_bytes(desc.Format) == 0)
            return call.ret(D3DERR_INVALIDCALL);
        // One buffer serves all six faces: they have the same size at a given level, and every
        // texel is overwritten for each face.
        std::vector<uint32_t> pixels(static_cast<size_t>(desc.Width) * desc.Height);
        for (int f = D3DCUBEMAP_FACE_POSITIVE_X; f <= D3DCUBEMAP_FACE_NEGATIVE_Z; ++f) {
            const auto face = static_cast<D3DCUBEMAP_FACES>(f);
            for (uint32_t y = 0; y < desc.Height; ++y) {
                for (uint32_t x = 0; x < desc.Width; ++x) {
                    D3DXVECTOR3 direction, span;
                    cube_texel(face, x, y, desc.Width, &direction, &span);
                    D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, 0.0f);
                    pFunction(&colour, &direction, &span, pData);
                    // Values are clamped to [0, 1] and narrowed to 8 bits here, whatever the
                    // format of the cube.
                    pixels[static_cast<size_t>(y) * desc.Width + x] = pack(colour);
                }
            }
            D3DLOCKED_RECT locked;
            // Locked only after the whole face has been computed, so the caller's function runs
            // with the cube unlocked.
            if (FAILED(pCubeTexture->LockRect(face, level, &locked, nullptr, 0))) return call.ret(D3DERR_INVALIDCALL);
            for (uint32_t y = 0; y < desc.Height; ++y)
                write_row(pixels.data() + static_cast<size_t>(y) * desc.Width, desc.Width, desc.Format,
                          static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch);
            pCubeTexture->UnlockRect(face, level);
        }
    }
    return call.ret(D3D_OK);
}

// Fills each level by calling the function at every texel's centre, with coordinates in [0, 1]
// along all three axes. Unlike the other two fills, it keeps the level locked while the function
// runs, so that function must not lock the same level itself.
extern "C" HRESULT WINAPI D3DXFillVolumeTexture(LPDIRECT3DVOLUMETEXTURE9 pVolumeTexture, LPD3DXFILL3D pFunction,
                                                LPVOID pData) {
    journal::Call call("D3DXFillVolumeTexture");
    call.obj(pVolumeTexture).raw(pFunction ? "function" : "NULL");
    HRESULT hr;
    if (journal::inject("D3DXFillVolumeTexture", &hr)) return call.ret(hr);
    if (!pVolumeTexture || !pFunction) return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    const DWORD levels = pVolumeTexture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DVOLUME_DESC desc;
        if (FAILED(pVolumeTexture->GetLevelDesc(level, &desc)) || texel_bytes(desc.Format) == 0)
            return call.ret(D3DERR_INVALIDCALL);
        const D3DXVECTOR3 size(1.0f / static_cast<float>(desc.Width), 1.0f / static_cast<float>(desc.Height),
                               1.0f / static_cast<float>(desc.Depth));
        D3DLOCKED_BOX locked;
        if (FAILED(pVolumeTexture->LockBox(level, &locked, nullptr, 0))) return call.ret(D3DERR_INVALIDCALL);
        // Rows are converted one at a time, so only one row of pixels is held in memory and not
        // the whole volume.
        std::vector<uint32_t> row(desc.Width);
        for (uint32_t z = 0; z < desc.Depth; ++z) {
            for (uint32_t y = 0; y < desc.Height; ++y) {
                for (uint32_t x = 0; x < desc.Width; ++x) {
                    const D3DXVECTOR3 centre((static_cast<float>(x) + 0.5f) * size.x,
                                             (static_cast<float>(y) + 0.5f) * size.y,
                                             (static_cast<float>(z) + 0.5f) * size.z);
                    D3DXVECTOR4 colour(0.0f, 0.0f, 0.0f, 0.0f);
                    pFunction(&colour, &centre, &size, pData);
                    row[x] = pack(colour);
                }
                // A row's place is z slice pitches plus y row pitches into the box. Both pitches
                // come from the lock and may exceed the size of the pixels.
                write_row(row.data(), desc.Width, desc.Format,
                          static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                              static_cast<ptrdiff_t>(y) * locked.RowPitch);
            }
        }
        pVolumeTexture->UnlockBox(level);
    }
    return call.ret(D3D_OK);
}

// Each texel's normal is (Amplitude × (h(x - 1) - h(x + 1)), Amplitude × (h(y - 1) - h(y + 1)), 1)
// normalised, of the heights of the source's level 0 at the same place (the source is read
// at the size of the destination's level 0), stored as 0.5 + 0.5 × n in red, green and blue,
// with the alpha the occlusion term (the normal's z) or opaque.
extern "C" HRESULT WINAPI D3DXComputeNormalMap(LPDIRECT3DTEXTURE9 pTexture, LPDIRECT3DTEXTURE9 pSrcTexture,
                                               CONST PALETTEENTRY* pSrcPalette, DWORD Flags, DWORD Channel,
                                               FLOAT Amplitude) {
    journal::Call call("D3DXComputeNormalMap");
    call.obj(pTexture).obj(pSrcTexture).arg(Flags).arg(Channel).arg(Amplitude);
    HRESULT hr;
    if (journal::inject("D3DXComputeNormalMap", &hr)) return call.ret(hr);
    (void)pSrcPalette;
    const DWORD known = D3DX_NORMALMAP_MIRROR | D3DX_NORMALMAP_INVERTSIGN | D3DX_NORMALMAP_COMPUTE_OCCLUSION;
    const DWORD channels = D3DX_CHANNEL_RED | D3DX_CHANNEL_GREEN | D3DX_CHANNEL_BLUE | D3DX_CHANNEL_ALPHA |
                           D3DX_CHANNEL_LUMINANCE;
    // Unknown flags are refused, and Channel must be exactly one known bit: Channel & (Channel -
    // 1) is non-zero as soon as two are set.
    if (!pTexture || !pSrcTexture || (Flags & ~known) || Channel == 0 || (Channel & ~channels) ||
        (Channel & (Channel - 1)))
        return call.ret(D3DERR_INVALIDCALL);
    journal::Quiet quiet;
    D3DSURFACE_DESC src_desc, desc;
    if (FAILED(pSrcTexture->GetLevelDesc(0, &src_desc)) || FAILED(pTexture->GetLevelDesc(0, &desc)) ||
        texel_bytes(src_desc.Format) == 0 || texel_bytes(desc.Format) == 0)
        return call.ret(D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked;
    if (FAILED(pSrcTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return call.ret(D3DERR_INVALIDCALL);
    // The source is copied out and unlocked before the destination is locked for writing, so the
    // two locks never overlap, even when both arguments are the same texture.
    std::vector<uint32_t> source(static_cast<size_t>(src_desc.Width) * src_desc.Height);
    for (uint32_t y = 0; y < src_desc.Height; ++y)
        read_row(static_cast<const uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch, src_desc.Width,
                 src_desc.Format, source.data() + static_cast<size_t>(y) * src_desc.Width);
    pSrcTexture->UnlockRect(0);
    // Brings the heights to the destination's size, so that one pair of coordinates serves both.
    // Point sampling picks existing texels and invents no heights between them.
    source = d3dx9::resample(source.data(), src_desc.Width, src_desc.Height, desc.Width, desc.Height,
                             d3dx9::Filter::point);
    std::vector<float> heights(source.size());
    for (size_t i = 0; i < source.size(); ++i) heights[i] = height_of(source[i], Channel);
    const bool mirror_u = Flags & D3DX_NORMALMAP_MIRROR_U, mirror_v = Flags & D3DX_NORMALMAP_MIRROR_V;
    const float sign = (Flags & D3DX_NORMALMAP_INVERTSIGN) ? -1.0f : 1.0f;
    // Reads a height at coordinates that may lie one step off the map; each axis is wrapped or
    // mirrored by its own flag.
    auto h = [&](int64_t x, int64_t y) {
        return heights[static_cast<size_t>(neighbour(y, desc.Height, mirror_v)) * desc.Width +
                       neighbour(x, desc.Width, mirror_u)];
    };
    std::vector<uint32_t> pixels(source.size());
    for (uint32_t y = 0; y < desc.Height; ++y) {
        for (uint32_t x = 0; x < desc.Width; ++x) {
            // A height falling from 1 to 0 across x with Amplitude 1 gives (1, 0, 1), about
            // (0.707, 0, 0.707) when normalised, and is stored as red 218, green 128 and blue 218.
            D3DXVECTOR3 n(Amplitude * (h(int64_t(x) - 1, y) - h(int64_t(x) + 1, y)),
                          Amplitude * (h(x, int64_t(y) - 1) - h(x, int64_t(y) + 1)), 1.0f);
            // The z of 1 keeps the length at 1 or more, so the division is sound on flat ground
            // too; a flat texel is stored as 128, 128, 255.
            const float length = D3DXVec3Length(&n);
            n /= length;
            // Taken before the sign is applied, so that INVERTSIGN does not turn the occlusion
            // term negative, which would be clamped to 0.
            const float alpha = (Flags & D3DX_NORMALMAP_COMPUTE_OCCLUSION) ? n.z : 1.0f;
            // The inversion negates all three components, z included, so an inverted map has blue
            // below the middle value.
            n *= sign;
            pixels[static_cast<size_t>(y) * desc.Width + x] =
                pack(D3DXVECTOR4(0.5f + 0.5f * n.x, 0.5f + 0.5f * n.y, 0.5f + 0.5f * n.z, alpha));
        }
    }
    // Only level 0 is written. The smaller levels keep what they had, and a caller who wants them
    // to match has to filter the texture afterwards.
    if (FAILED(fill_level(pTexture, 0, pixels, desc.Width, desc.Height, desc.Format)))
        return call.ret(D3DERR_INVALIDCALL);
    return call.ret(D3D_OK);
}

// Corrects its copies of the arguments with check_volume_requirements and creates an empty volume.
// If that refuses them, the output stays null and the device is not asked to create anything.
extern "C" HRESULT WINAPI D3DXCreateVolumeTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT Depth,
                                                  UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                  LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    journal::Call call("D3DXCreateVolumeTexture");
    call.obj(pDevice).arg(Width).arg(Height).arg(Depth).arg(MipLevels).arg(Usage).arg(static_cast<unsigned>(Format));
    call.arg(static_cast<unsigned>(Pool));
    if (ppVolumeTexture) *ppVolumeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateVolumeTexture", &hr)) return call.obj(nullptr).ret(hr);
    if (!ppVolumeTexture) return call.ret(D3DERR_INVALIDCALL);
    hr = check_volume_requirements(pDevice, &Width, &Height, &Depth, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr)) return call.ret(hr);
    hr = pDevice->CreateVolumeTexture(Width, Height, Depth, MipLevels, Usage, Format, Pool, ppVolumeTexture, nullptr);
    return call.obj(*ppVolumeTexture).ret(hr);
}

// ---- Volume textures from files ----------------------------------------------------------

namespace {

// Level `level` of a volume written from `depth` slices of w x h pixels: each of its slices
// from the nearest source slice, resampled in x and y with `filter`.
HRESULT write_volume_level(IDirect3DVolumeTexture9* volume, UINT level, const std::vector<const uint32_t*>& slices,
                           uint32_t w, uint32_t h, d3dx9::Filter filter) {
    D3DVOLUME_DESC desc;
    HRESULT hr = volume->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    D3DLOCKED_BOX locked;
    // Locks the whole level once; nothing in the loop can return early, so the unlock at the end
    // is always reached.
    if (FAILED(hr = volume->LockBox(level, &locked, nullptr, 0))) return hr;
    const uint64_t depth = slices.size();
    for (uint32_t z = 0; z < desc.Depth; ++z) {
        // Picks the source slice under the centre of slice z, in whole numbers. From 4 slices to 2
        // this takes 1 and 3; from 1 slice to any number it takes 0. As 2z + 1 is less than twice
        // the depth, the index stays inside `slices`.
        const uint32_t from = static_cast<uint32_t>((uint64_t(2 * z + 1) * depth) / (2 * uint64_t(desc.Depth)));
        const std::vector<uint32_t> sized = d3dx9::resample(slices[from], w, h, desc.Width, desc.Height, filter);
        for (uint32_t y = 0; y < desc.Height; ++y)
            write_row(sized.data() + static_cast<size_t>(y) * desc.Width, desc.Width, desc.Format,
                      static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(z) * locked.SlicePitch +
                          static_cast<ptrdiff_t>(y) * locked.RowPitch);
    }
    return volume->UnlockBox(level);
}

// A volume texture from a volume DDS file (or any other picture, as a volume of one slice):
// the arguments corrected as D3DXCreateTextureFromFileEx corrects them, depth included; the
// file's own levels where the sizes are the file's, the others made with the mip filter.
HRESULT create_volume_texture(IDirect3DDevice9* device, const FileBytes& file, UINT width, UINT height, UINT depth,
                              UINT mip_levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                              DWORD mip_filter, D3DCOLOR color_key, D3DXIMAGE_INFO* info,
                              IDirect3DVolumeTexture9** out) {
    d3dx9::Filter image_filter, level_filter;
    // As in the other loaders, the arguments are checked before any file is read, and `out` is
    // assigned only at the very end.
    if (!device || !(file.path || (file.data && file.size)) || !out) return D3DERR_INVALIDCALL;
    if (!filter_of(filter, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER, &image_filter, false) ||
        !filter_of(mip_filter, D3DX_FILTER_BOX, &level_filter, true))
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    Image image;
    HRESULT hr = file.path ? load(file.path, &image, false) : decode(file.data, file.size, &image, false);
    if (FAILED(hr)) return hr;
    // A cube file is refused, as its six faces are not slices. A plain picture passes and becomes
    // a volume.
    if (image.faces != 1) return D3DXERR_INVALIDDATA;
    if (info) describe(image, info);
    apply_color_key(&image, color_key);
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = format_for(image, color_key);
    // Stricter than create_texture: the slices are written row by row, so the format must have a
    // size per texel.
    if (texel_bytes(format) == 0) return D3DERR_NOTAVAILABLE;
    const uint32_t w = size_from(width, image.width), h = size_from(height, image.height);
    // The depth follows the same rule as the sides, so by default a file with 5 slices gives a
    // volume of 8.
    const uint32_t d = size_from(depth, image.depth);
    // Each side is checked before the product, which is taken in 64 bits.
    if (w > d3dx9::kMaxImageSide || h > d3dx9::kMaxImageSide || d > d3dx9::kMaxImageSide ||
        static_cast<uint64_t>(w) * h * d > d3dx9::kMaxImagePixels)
        return D3DERR_INVALIDCALL;
    // The chain goes on until the largest of the three sides is 1, so the depth is folded into
    // both arguments, as in check_volume_requirements.
    const uint32_t full = d3dx9::full_mip_count(std::max(w, d), std::max(h, d));
    const uint32_t levels = mip_levels == 0 || mip_levels == D3DX_DEFAULT ? full
                            : mip_levels == D3DX_FROM_FILE              ? std::min(image.mip_levels, full)
                                                                        : std::min<uint32_t>(mip_levels, full);
    IDirect3DVolumeTexture9* texture = nullptr;
    hr = device->CreateVolumeTexture(w, h, d, levels, usage, format, pool, &texture, nullptr);
    if (FAILED(hr)) return hr;
    const bool staged = pool == D3DPOOL_DEFAULT && !(usage & D3DUSAGE_DYNAMIC);
    IDirect3DVolumeTexture9* target = texture;
    // The copy is made with the level count the real volume has. `target` and `texture` are the
    // same object when no copy is needed, which is why `target` is released only if `staged`.
    if (staged && FAILED(hr = device->CreateVolumeTexture(w, h, d, texture->GetLevelCount(), 0, format,
                                                          D3DPOOL_SYSTEMMEM, &target, nullptr))) {
        texture->Release();
        return hr;
    }
    const bool same_size = w == image.width && h == image.height && d == image.depth;
    // The file's smaller levels fit only when no side was changed; otherwise only the top level is
    // taken from the file and the rest is filtered from it.
    const UINT from_file = same_size ? std::min<UINT>(image.mip_levels, target->GetLevelCount()) : 1;
    for (UINT level = 0; level < from_file && SUCCEEDED(hr); ++level) {
        std::vector<const uint32_t*> slices;
        // The number of slices shrinks with the level as the sides do, so a file 8 deep
        // contributes 4 slices at level 1.
        for (uint32_t z = 0; z < d3dx9::mip_size(image.depth, level); ++z) slices.push_back(image.slice(level, z).data());
        hr = write_volume_level(target, level, slices, d3dx9::mip_size(image.width, level),
                                d3dx9::mip_size(image.height, level), image_filter);
    }
    // Continues from the last level the file supplied: with 3 levels from the file, filter_volume
    // starts at index 2 and writes from 3 on. It reads that level back from the volume, so the
    // loop above must have finished.
    if (SUCCEEDED(hr) && from_file < target->GetLevelCount()) hr = filter_volume(target, from_file - 1, level_filter);
    if (staged) {
        // Uploads all levels at once and only after a complete fill. The copy is dropped either
        // way, and a failed upload then releases the volume itself below.
        if (SUCCEEDED(hr)) hr = device->UpdateTexture(target, texture);
        target->Release();
    }
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    *out = texture;
    return D3D_OK;
}

}  // namespace

// The full form for bytes in memory. It clears the output first, and the palette is journalled but
// not written.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemoryEx(
    LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width, UINT Height, UINT Depth,
    UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey,
    D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    journal::Call call("D3DXCreateVolumeTextureFromFileInMemoryEx");
    call.obj(pDevice);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize).arg(Width).arg(Height).arg(Depth).arg(MipLevels).arg(Usage);
    call.arg(static_cast<unsigned>(Format)).arg(static_cast<unsigned>(Pool)).arg(Filter).arg(MipFilter).arg(ColorKey);
    call.raw(pSrcInfo ? "info" : "NULL").raw(pPalette ? "palette" : "NULL");
    if (ppVolumeTexture) *ppVolumeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateVolumeTextureFromFileInMemoryEx", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_volume_texture(pDevice, {nullptr, pSrcData, SrcDataSize}, Width, Height, Depth, MipLevels, Usage,
                               Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, ppVolumeTexture);
    return call.obj(ppVolumeTexture ? *ppVolumeTexture : nullptr).ret(hr);
}

// The short form for memory: sides and depth rounded up to powers of two, a full chain, the file's
// format where possible and the managed pool.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileInMemory(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData,
                                                                  UINT SrcDataSize,
                                                                  LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    journal::Call call("D3DXCreateVolumeTextureFromFileInMemory");
    call.obj(pDevice);
    journal_memory(call, pSrcData);
    call.arg(SrcDataSize);
    if (ppVolumeTexture) *ppVolumeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateVolumeTextureFromFileInMemory", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_volume_texture(pDevice, {nullptr, pSrcData, SrcDataSize}, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                               D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                               nullptr, ppVolumeTexture);
    return call.obj(ppVolumeTexture ? *ppVolumeTexture : nullptr).ret(hr);
}

// The full form for files. A null path leaves FileBytes with neither source, which
// create_volume_texture refuses as D3DERR_INVALIDCALL.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, UINT Width,
                                                             UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                                             D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                             DWORD MipFilter, D3DCOLOR ColorKey,
                                                             D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY* pPalette,
                                                             LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    journal::Call call("D3DXCreateVolumeTextureFromFileExA");
    call.obj(pDevice).str(pSrcFile).arg(Width).arg(Height).arg(Depth).arg(MipLevels).arg(Usage);
    call.arg(static_cast<unsigned>(Format)).arg(static_cast<unsigned>(Pool)).arg(Filter).arg(MipFilter).arg(ColorKey);
    call.raw(pSrcInfo ? "info" : "NULL").raw(pPalette ? "palette" : "NULL");
    if (ppVolumeTexture) *ppVolumeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateVolumeTextureFromFileExA", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_volume_texture(pDevice, {pSrcFile, nullptr, 0}, Width, Height, Depth, MipLevels, Usage, Format, Pool,
                               Filter, MipFilter, ColorKey, pSrcInfo, ppVolumeTexture);
    return call.obj(ppVolumeTexture ? *ppVolumeTexture : nullptr).ret(hr);
}

// The short form for files, with the same defaults as the short memory form, so both routes build
// the same volume from the same bytes.
extern "C" HRESULT WINAPI D3DXCreateVolumeTextureFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile,
                                                           LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    journal::Call call("D3DXCreateVolumeTextureFromFileA");
    call.obj(pDevice).str(pSrcFile);
    if (ppVolumeTexture) *ppVolumeTexture = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXCreateVolumeTextureFromFileA", &hr)) return call.obj(nullptr).ret(hr);
    hr = create_volume_texture(pDevice, {pSrcFile, nullptr, 0}, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                               ppVolumeTexture);
    return call.obj(ppVolumeTexture ? *ppVolumeTexture : nullptr).ret(hr);
}
