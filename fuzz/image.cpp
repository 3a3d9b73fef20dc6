// The image decoders behind the texture loaders over arbitrary bytes: bitmaps of every header,
// depth and compression, and the formats read through stb_image. A picture that decodes has
// the size its header gave, within the loaders' caps, and resamples to any level below it.
#include "fuzz.h"
#include "image.h"

ORV_FUZZ_TARGET {
    fuzz::Bytes in(data, size);
    d3dx9::Image header;
    d3dx9::DecodeError header_error = d3dx9::decode_image(in.get(), in.size, &header, true);
    d3dx9::Image image;
    d3dx9::DecodeError error = d3dx9::decode_image(in.get(), in.size, &image);
    if (error != d3dx9::DecodeError::none) return 0;
    fuzz::check(header_error == d3dx9::DecodeError::none && header.width == image.width &&
                    header.height == image.height,
                "the header alone reads otherwise than the whole file");
    fuzz::check(image.width >= 1 && image.height >= 1 && image.width <= d3dx9::kMaxImageSide &&
                    image.height <= d3dx9::kMaxImageSide &&
                    uint64_t(image.width) * image.height <= d3dx9::kMaxImagePixels,
                "the picture's size is outside the caps");
    fuzz::check(image.pixels.size() == size_t(image.width) * image.height, "the pixels do not fill the picture");
    // One level down with each filter: what the mip chain of a texture from the file does.
    if (size_t(image.width) * image.height <= 1 << 16) {
        const uint32_t w = d3dx9::mip_size(image.width, 1), h = d3dx9::mip_size(image.height, 1);
        for (uint32_t f = uint32_t(d3dx9::Filter::none); f <= uint32_t(d3dx9::Filter::box); f++) {
            std::vector<uint32_t> level =
                d3dx9::resample(image.pixels.data(), image.width, image.height, w, h, d3dx9::Filter(f));
            fuzz::check(level.size() == size_t(w) * h, "a resampled level has the wrong size");
        }
    }
    return 0;
}
