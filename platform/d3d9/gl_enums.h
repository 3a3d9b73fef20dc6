// Direct3D 9 enumerations in OpenGL's terms, as flat switches.
#pragma once

#include <d3d9.h>
#include <epoxy/gl.h>

namespace d3d9 {

GLenum gl_compare(DWORD func);
GLenum gl_blend(DWORD blend);
GLenum gl_blend_op(DWORD op);
GLenum gl_stencil_op(DWORD op);
GLenum gl_address(DWORD address);
GLenum gl_fill(DWORD fill);
// Inline, as every draw asks for it.
inline GLenum gl_primitive(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}
// The filter of the most detailed level and the one between levels, as one GL min filter.
GLenum gl_min_filter(DWORD min_filter, DWORD mip_filter);
GLenum gl_mag_filter(DWORD mag_filter);
// The number of vertices a draw of `count` primitives reads; 0 for an unknown type.
inline UINT vertex_count(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
    case D3DPT_POINTLIST: return count;
    case D3DPT_LINELIST: return count * 2;
    case D3DPT_LINESTRIP: return count + 1;
    case D3DPT_TRIANGLELIST: return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return count + 2;
    default: return 0;
    }
}

// How a vertex element of a D3DDECLTYPE reaches OpenGL.
struct AttributeFormat {
    GLint size;  // 1–4, or GL_BGRA for D3DCOLOR
    GLenum type;
    GLboolean normalized;
    UINT bytes;
    bool w_is_one;  // packed 10-bit types: Direct3D gives w = 1, whatever the top bits say
};
// False for D3DDECLTYPE_UNUSED and values outside the enumeration.
bool attribute_format(BYTE decl_type, AttributeFormat* format);

}  // namespace d3d9
