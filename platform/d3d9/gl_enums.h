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
GLenum gl_primitive(D3DPRIMITIVETYPE type);
// The filter of the most detailed level and the one between levels, as one GL min filter.
GLenum gl_min_filter(DWORD min_filter, DWORD mip_filter);
GLenum gl_mag_filter(DWORD mag_filter);
// The number of vertices a draw of `count` primitives reads; 0 for an unknown type.
UINT vertex_count(D3DPRIMITIVETYPE type, UINT count);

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
