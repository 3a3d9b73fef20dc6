// PNG writing for ORV_SCREENSHOT, over stb_image_write.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "object.h"

namespace d3d9 {

void write_png(const char* path, int width, int height, const void* rgba) {
    if (!stbi_write_png(path, width, height, 4, rgba, width * 4))
        report("could not write the screenshot %s", path);
}

}  // namespace d3d9
