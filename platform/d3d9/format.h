// The format table: every D3DFORMAT the runtime stores, with its size and its OpenGL form.
#pragma once

#include <d3d9.h>
#include <epoxy/gl.h>

namespace d3d9 {

struct FormatInfo {
    D3DFORMAT format;
    unsigned bytes_per_pixel;
    GLenum internal_format;
    GLenum gl_format;
    GLenum gl_type;
    // Where the shader's r, g, b, a come from: GL_RED … GL_ALPHA, GL_ZERO or GL_ONE.
    GLint swizzle[4];
    bool depth;
    bool stencil;
    bool render_target;
};

// The entry of a format, or nullptr when the runtime does not store that format.
const FormatInfo* format_info(D3DFORMAT format);

// The colour formats a texture may have, and the depth formats a depth buffer may have.
bool is_texture_format(D3DFORMAT format);
bool is_depth_format(D3DFORMAT format);
// Whether the GL makes a texture's lower levels from its first (D3DUSAGE_AUTOGENMIPMAP):
// the colour formats it can draw into, which the signed ones are not.
bool generates_levels(const FormatInfo& info);

}  // namespace d3d9
