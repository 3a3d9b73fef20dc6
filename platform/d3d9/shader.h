// IDirect3DVertexShader9 and IDirect3DPixelShader9: a validated token stream, its GLSL
// translation, and the OpenGL shader object compiled from it once, at creation.
#pragma once

#include "glsl.h"
#include "resource.h"

#include <epoxy/gl.h>

#include <vector>

namespace d3d9 {

class Device;

// What both kinds of shader keep.
class ShaderCode {
public:
    const std::vector<DWORD>& tokens() const { return tokens_; }
    const Translation& translation() const { return translation_; }
    GLuint gl_shader() const { return shader_; }
    // Pixel shaders: the same shader with the alpha test in its epilogue.
    GLuint gl_alpha_test_shader() const { return alpha_test_shader_; }
    // The shader with flat colours, for D3DSHADE_FLAT, compiled the first time it draws;
    // 0 when it does not compile.
    GLuint gl_flat_shader(bool alpha_test);
    // Vertex shaders: the shader that writes the user clip distances, for draws with clip
    // planes enabled, compiled the first time it draws; 0 when it does not compile.
    GLuint gl_clip_shader(bool flat);
    // Pixel shaders: the shader for point sprites, compiled the first time it draws.
    GLuint gl_sprite_shader(bool alpha_test);
    // The shader that fogs, for draws with D3DRS_FOGENABLE, in the variant of the kFog* bits,
    // compiled the first time it draws; 0 when it does not compile.
    static constexpr unsigned kFogAlphaTest = 1, kFogFlat = 2, kFogClip = 4, kFogSprites = 8;
    GLuint gl_fog_shader(unsigned variant);
    // A number no other shader of the process has, for the device's program cache.
    uint64_t serial() const { return serial_; }

protected:
    // Validates, translates and compiles; the API's result code on failure.
    HRESULT build(Device* device, const DWORD* function, bool vertex);
    void destroy();
    HRESULT get_function(void* data, UINT* size) const;

    Device* device_ = nullptr;
    std::vector<DWORD> tokens_;
    Translation translation_;
    GLuint shader_ = 0;
    GLuint alpha_test_shader_ = 0;
    GLuint flat_shaders_[2] = {};  // without and with the alpha test
    GLuint clip_shaders_[2] = {};  // smooth and flat colours
    GLuint sprite_shaders_[2] = {};  // without and with the alpha test
    GLuint fog_shaders_[16] = {};    // by the kFog* bits
    uint64_t serial_ = 0;
    bool vertex_ = false;
};

class VertexShader final : public DeviceChild<VertexShader, IDirect3DVertexShader9>, public ShaderCode {
public:
    static HRESULT create(Device* device, const DWORD* function, VertexShader** shader);
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

private:
    explicit VertexShader(Device* device);
    ~VertexShader() override;
};

class PixelShader final : public DeviceChild<PixelShader, IDirect3DPixelShader9>, public ShaderCode {
public:
    static HRESULT create(Device* device, const DWORD* function, PixelShader** shader);
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

private:
    explicit PixelShader(Device* device);
    ~PixelShader() override;
};

// Compiles one GLSL shader; 0 after a message on standard error when it does not compile.
GLuint compile_glsl(GLenum stage, const std::string& source);

}  // namespace d3d9
