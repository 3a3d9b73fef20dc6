// Direct3D 9 enumerations in OpenGL's terms. Out-of-range values map to the Direct3D
// default, so a bad state never reaches OpenGL as an error.
#include "gl_enums.h"

namespace d3d9 {

// Translates Direct3D 9 render-state, sampler-state and vertex-declaration values into the
// constants OpenGL takes for the same settings. The functions are plain switches that share no
// state, so they can be called in any order. Where one Direct3D value has one counterpart the
// GLenum is returned directly; the minifying filter instead folds two Direct3D states into one.
// Vertex element types need several values at once, so attribute_format fills a struct and tells
// through its result whether the type is known.
GLenum gl_compare(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The two blend-factor cases read the constant set with glBlendColor, so that colour has to follow
// D3DRS_BLENDFACTOR for them to give the right result.
GLenum gl_blend(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// SUBTRACT is source minus destination in both APIs and REVSUBTRACT the opposite: with a source of
// 0.75 and a destination of 0.25 they give 0.5 and -0.5.
GLenum gl_blend_op(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The plain names do not pair up: Direct3D's INCR wraps, while GL_INCR saturates. In an 8-bit
// stencil buffer, 255 stays 255 under INCRSAT and becomes 0 under INCR.
GLenum gl_stencil_op(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum gl_address(DWORD address) {
    switch (address) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum gl_fill(DWORD fill) {
    switch (fill) {
    case D3DFILL_POINT: return GL_POINT;
    case D3DFILL_WIREFRAME: return GL_LINE;
    default: return GL_FILL;
    }
}

// A mip filter of D3DTEXF_NONE falls to the default and yields a filter without mipmaps, so the
// base level alone is sampled. Linear minification with a point mip filter gives
// GL_LINEAR_MIPMAP_NEAREST. Anisotropic counts as linear here, as GL sets the degree of anisotropy
// through a separate parameter.
GLenum gl_min_filter(DWORD min_filter, DWORD mip_filter) {
    const bool linear = min_filter == D3DTEXF_LINEAR || min_filter == D3DTEXF_ANISOTROPIC;
    switch (mip_filter) {
    case D3DTEXF_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default: return linear ? GL_LINEAR : GL_NEAREST;
    }
}

// Magnification reads no mip levels, so GL accepts just these two values and the mip filter plays
// no part.
GLenum gl_mag_filter(DWORD mag_filter) {
    return mag_filter == D3DTEXF_LINEAR || mag_filter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST;
}

// On false, *f is left as it was, so the caller must not read it then.
bool attribute_format(BYTE decl_type, AttributeFormat* f) {
    switch (decl_type) {
    case D3DDECLTYPE_FLOAT1: *f = {1, GL_FLOAT, GL_FALSE, 4, false}; return true;
    case D3DDECLTYPE_FLOAT2: *f = {2, GL_FLOAT, GL_FALSE, 8, false}; return true;
    case D3DDECLTYPE_FLOAT3: *f = {3, GL_FLOAT, GL_FALSE, 12, false}; return true;
    case D3DDECLTYPE_FLOAT4: *f = {4, GL_FLOAT, GL_FALSE, 16, false}; return true;
    // The bytes of a D3DCOLOR are b, g, r, a; GL_BGRA hands them to the shader as r, g, b, a.
    case D3DDECLTYPE_D3DCOLOR: *f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4, false}; return true;
    // Not normalized: a byte of 255 reaches the shader as 255.0, which suits indices, while
    // UBYTE4N below turns it into 1.0.
    case D3DDECLTYPE_UBYTE4: *f = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4, false}; return true;
    case D3DDECLTYPE_SHORT2: *f = {2, GL_SHORT, GL_FALSE, 4, false}; return true;
    case D3DDECLTYPE_SHORT4: *f = {4, GL_SHORT, GL_FALSE, 8, false}; return true;
    case D3DDECLTYPE_UBYTE4N: *f = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4, false}; return true;
    case D3DDECLTYPE_SHORT2N: *f = {2, GL_SHORT, GL_TRUE, 4, false}; return true;
    case D3DDECLTYPE_SHORT4N: *f = {4, GL_SHORT, GL_TRUE, 8, false}; return true;
    case D3DDECLTYPE_USHORT2N: *f = {2, GL_UNSIGNED_SHORT, GL_TRUE, 4, false}; return true;
    case D3DDECLTYPE_USHORT4N: *f = {4, GL_UNSIGNED_SHORT, GL_TRUE, 8, false}; return true;
    // GL takes packed 2_10_10_10 data as four components, though the Direct3D type has three; the
    // last field tells the caller that w must be replaced by 1.
    case D3DDECLTYPE_UDEC3: *f = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 4, true}; return true;
    case D3DDECLTYPE_DEC3N: *f = {4, GL_INT_2_10_10_10_REV, GL_TRUE, 4, true}; return true;
    case D3DDECLTYPE_FLOAT16_2: *f = {2, GL_HALF_FLOAT, GL_FALSE, 4, false}; return true;
    case D3DDECLTYPE_FLOAT16_4: *f = {4, GL_HALF_FLOAT, GL_FALSE, 8, false}; return true;
    default: return false;
    }
}

}  // namespace d3d9
