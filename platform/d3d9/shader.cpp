// Shaders: the checks of CreateVertexShader and CreatePixelShader, the translation and
// compilation done once per shader, and GetFunction.
#include "shader.h"

#include "device.h"
#include "fixed_function.h"

#include <sm2_program.h>

#include <cstring>

namespace d3d9 {

namespace {

// The longest token stream accepted: far beyond the slot limits of vs_2_0 and ps_2_0
// with every comment they may carry.
constexpr size_t kMaxShaderBytes = 1 << 20;

// Serials only grow and are never handed out twice, whereas the GL may reuse the name of a deleted
// shader. The device is told by serial which programs to forget.
uint64_t g_next_serial = 1;

}  // namespace

// Returns 0 when the source does not compile, after reporting the log, cut to 2047 characters, and
// deleting the failed object. A GL context must be current.
GLuint compile_glsl(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        report("the GLSL translation does not compile: %s", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Checks run from cheap to costly: the stream must have a length within the limit, validate, be of
// the wanted stage and translate before the GL is touched. A failure can leave the object half
// built; create() then drops it, and destroy() cleans up what was compiled.
HRESULT ShaderCode::build(Device* device, const DWORD* function, bool vertex) {
    device_ = device;
    vertex_ = vertex;
    const size_t bytes = sm2::stream_size(function, kMaxShaderBytes);
    if (bytes == 0) return D3DERR_INVALIDCALL;
    sm2::Program program;
    std::string reason;
    if (sm2::validate(function, bytes, &reason, &program) != S_OK) return D3DERR_INVALIDCALL;
    if (program.version.is_vertex() != vertex) return D3DERR_INVALIDCALL;
    // The program may free its stream after creation, so a copy is kept for get_function(): 64
    // bytes become 16 tokens.
    tokens_.assign(function, function + bytes / sizeof(DWORD));
    if (!translate(program, &translation_, &reason)) {
        report("%s", reason.c_str());
        return D3DERR_INVALIDCALL;
    }
    device->make_current();
    shader_ = compile_glsl(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, translation_.source);
    if (!shader_) return D3DERR_DRIVERINTERNALERROR;
    // Pixel shaders get their alpha test variant at once, so a failure there fails the creation;
    // the other variants wait until a gl_*_shader() call asks for them.
    if (!vertex) {
        alpha_test_shader_ = compile_glsl(GL_FRAGMENT_SHADER, with_alpha_test(translation_.source));
        if (!alpha_test_shader_) return D3DERR_DRIVERINTERNALERROR;
    }
    serial_ = g_next_serial++;
    return D3D_OK;
}

// Does nothing when the main shader never compiled, as after a refused token stream. Variants
// exist only beside a main shader, so that one check covers them too.
void ShaderCode::destroy() {
    if (!shader_ || !device_->make_current()) return;
    device_->forget_programs(serial_);
    // glDeleteShader ignores 0, so variants that were never built need no test.
    glDeleteShader(shader_);
    glDeleteShader(alpha_test_shader_);
    glDeleteShader(flat_shaders_[0]);
    glDeleteShader(flat_shaders_[1]);
    glDeleteShader(clip_shaders_[0]);
    glDeleteShader(clip_shaders_[1]);
    glDeleteShader(sprite_shaders_[0]);
    glDeleteShader(sprite_shaders_[1]);
    for (GLuint shader : fog_shaders_) glDeleteShader(shader);
}

// Compiles a variant on first use and keeps it in its slot. The low four bits of `variant` pick
// one of 16 slots, and the kFog flags add their rewrites on top of the fog one. A failed compile
// leaves 0 in the slot, so the next call tries again. The caller must have the GL current, as this
// does not see to it.
GLuint ShaderCode::gl_fog_shader(unsigned variant) {
    GLuint& shader = fog_shaders_[variant & 15];
    if (!shader) {
        std::string source = with_fog(translation_.source, vertex_);
        if (variant & kFogClip) source = with_clip_planes(source);
        if (variant & kFogSprites) source = with_point_sprites(source);
        if (variant & kFogAlphaTest) source = with_alpha_test(source);
        if (variant & kFogFlat) source = with_flat_colors(source);
        shader = compile_glsl(vertex_ ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source);
    }
    return shader;
}

// For pixel shaders only: the stage is fixed to fragment. Slot 1 holds the version with the alpha
// test, slot 0 the one without, each cached as in gl_fog_shader().
GLuint ShaderCode::gl_sprite_shader(bool alpha_test) {
    GLuint& shader = sprite_shaders_[alpha_test ? 1 : 0];
    if (!shader) {
        const std::string sprites = with_point_sprites(translation_.source);
        shader = compile_glsl(GL_FRAGMENT_SHADER, alpha_test ? with_alpha_test(sprites) : sprites);
    }
    return shader;
}

// For vertex shaders only, where the clip distances are written; `flat` adds the flat color
// rewrite on top and selects slot 1.
GLuint ShaderCode::gl_clip_shader(bool flat) {
    GLuint& shader = clip_shaders_[flat ? 1 : 0];
    if (!shader) {
        const std::string clip = with_clip_planes(translation_.source);
        shader = compile_glsl(GL_VERTEX_SHADER, flat ? with_flat_colors(clip) : clip);
    }
    return shader;
}

// Serves both stages, since a flat varying has to be declared so on each side. The alpha test
// belongs to the fragment stage, so `alpha_test` is meant for pixel shaders.
GLuint ShaderCode::gl_flat_shader(bool alpha_test) {
    GLuint& shader = flat_shaders_[alpha_test ? 1 : 0];
    if (!shader) {
        const std::string flat = with_flat_colors(translation_.source);
        shader = compile_glsl(vertex_ ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                              alpha_test ? with_alpha_test(flat) : flat);
    }
    return shader;
}

// For 16 tokens the size is 64: a null `data` just reports 64, a *size of 60 is refused and left
// as it was, and a *size of 100 comes back as 64.
HRESULT ShaderCode::get_function(void* data, UINT* size) const {
    if (!size) return D3DERR_INVALIDCALL;
    const UINT bytes = static_cast<UINT>(tokens_.size() * sizeof(DWORD));
    if (!data) {
        *size = bytes;
        return D3D_OK;
    }
    if (*size < bytes) return D3DERR_INVALIDCALL;
    std::memcpy(data, tokens_.data(), bytes);
    *size = bytes;
    return D3D_OK;
}

// ---- Vertex shaders -----------------------------------------------------------------------

VertexShader::VertexShader(Device* device) : DeviceChild(device, device) {}

// Runs for a shader whose build failed as well, since create() drops it.
VertexShader::~VertexShader() { destroy(); }

// On success the caller owns the one reference the object is born with. On failure *result is not
// written, so the caller must not read it.
HRESULT VertexShader::create(Device* device, const DWORD* function, VertexShader** result) {
    if (!function) return D3DERR_INVALIDCALL;
    VertexShader* shader = new VertexShader(device);
    HRESULT hr = shader->build(device, function, true);
    if (FAILED(hr)) {
        // The object is counted, so its first reference is dropped rather than the object deleted
        // directly.
        shader->drop();
        return hr;
    }
    *result = shader;
    return D3D_OK;
}

// An injected failure returns before get_function(), leaving the program's buffer and size
// untouched.
HRESULT VertexShader::GetFunction(void* pData, UINT* pSizeOfData) {
    journal::Call call("IDirect3DVertexShader9::GetFunction");
    call.obj(static_cast<IDirect3DVertexShader9*>(this));
    D3D9_INJECT(call, "IDirect3DVertexShader9::GetFunction");
    return call.ret(get_function(pData, pSizeOfData));
}

// ---- Pixel shaders ------------------------------------------------------------------------

PixelShader::PixelShader(Device* device) : DeviceChild(device, device) {}

PixelShader::~PixelShader() { destroy(); }

// Works as VertexShader::create() does, but `false` makes build() refuse a vertex stream and
// compile the alpha test variant too.
HRESULT PixelShader::create(Device* device, const DWORD* function, PixelShader** result) {
    if (!function) return D3DERR_INVALIDCALL;
    PixelShader* shader = new PixelShader(device);
    HRESULT hr = shader->build(device, function, false);
    if (FAILED(hr)) {
        shader->drop();
        return hr;
    }
    *result = shader;
    return D3D_OK;
}

HRESULT PixelShader::GetFunction(void* pData, UINT* pSizeOfData) {
    journal::Call call("IDirect3DPixelShader9::GetFunction");
    call.obj(static_cast<IDirect3DPixelShader9*>(this));
    D3D9_INJECT(call, "IDirect3DPixelShader9::GetFunction");
    return call.ret(get_function(pData, pSizeOfData));
}

}  // namespace d3d9
