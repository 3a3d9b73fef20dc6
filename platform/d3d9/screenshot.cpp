// PNG writing for ORV_SCREENSHOT, over stb_image_write.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>

namespace d3d9 {

void write_png(const char* path, int width, int height, const void* rgba) {
    if (!stbi_write_png(path, width, height, 4, rgba, width * 4))
        std::fprintf(stderr, "d3d9: could not write the screenshot %s\n", path);
}

}  // namespace d3d9
