// The draw path: applying the shadow state to OpenGL at draw time, and the draws.
#include "device.h"

namespace d3d9 {

HRESULT Device::build_draw_path(std::string*) {
    glGenVertexArrays(1, &vertex_array_);
    glBindVertexArray(vertex_array_);
    glDisable(GL_DITHER);
    return D3D_OK;
}

void Device::release_draw_path() { glDeleteVertexArrays(1, &vertex_array_); }

}  // namespace d3d9
