// The device's shader path over arbitrary words: what sm2::validate accepts must be taken by
// CreateVertexShader / CreatePixelShader (its GLSL translation compiles on the driver) and
// draw with a fixed partner shader (the pair links). What it refuses must be refused.
#include "device.h"
#include "sm2.h"

#include <vector>

namespace {

std::vector<uint32_t> assembled(const char* text) {
    sm2::AsmResult r = sm2::assemble(text, "partner.asm");
    fuzz::check(r.ok(), "a partner shader does not assemble: " + r.messages);
    return r.tokens;
}

struct Partners {
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

// A vertex shader that writes every output a pixel shader may read, and a pixel shader that
// reads none.
const Partners& partners() {
    static Partners p = [] {
        Partners made;
        IDirect3DDevice9* device = fuzz::device();
        std::vector<uint32_t> vs = assembled(
            "vs_2_0\n dcl_position v0\n mov oPos, v0\n mov oD0, v0\n mov oD1, v0\n"
            " mov oT0, v0\n mov oT1, v0\n mov oT2, v0\n mov oT3, v0\n"
            " mov oT4, v0\n mov oT5, v0\n mov oT6, v0\n mov oT7, v0\n mov oFog, v0.x\n mov oPts, v0.x\n");
        std::vector<uint32_t> ps = assembled("ps_2_0\n def c0, 1, 0, 1, 1\n mov oC0, c0\n");
        fuzz::check(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.data()), &made.vs) == D3D_OK,
                    "the partner vertex shader is refused");
        fuzz::check(device->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.data()), &made.ps) == D3D_OK,
                    "the partner pixel shader is refused");
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            D3DDECL_END(),
        };
        fuzz::check(device->CreateVertexDeclaration(elements, &made.declaration) == D3D_OK,
                    "the declaration is refused");
        return made;
    }();
    return p;
}

}  // namespace

ORV_FUZZ_TARGET {
    // The runtime reads up to the end token without a size: hand it only streams that have
    // one within the input, as a caller's buffer would.
    fuzz::Words in(data, size);
    const size_t bytes = sm2::stream_size(in.get(), in.bytes);
    if (bytes == 0) return 0;
    std::string why;
    sm2::Program program;
    const bool valid = sm2::validate(in.get(), bytes, &why, &program) == S_OK;

    IDirect3DDevice9* device = fuzz::device();
    const Partners& other = partners();
    const DWORD* function = reinterpret_cast<const DWORD*>(in.get());
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    HRESULT vs_hr = device->CreateVertexShader(function, &vs);
    HRESULT ps_hr = device->CreatePixelShader(function, &ps);
    if (!valid) {
        fuzz::check(vs_hr == D3DERR_INVALIDCALL && ps_hr == D3DERR_INVALIDCALL && !vs && !ps,
                    "a stream the validator refuses was taken: " + why);
        return 0;
    }
    const bool vertex = program.version.is_vertex();
    fuzz::check(vertex ? vs_hr == D3D_OK && ps_hr == D3DERR_INVALIDCALL : ps_hr == D3D_OK && vs_hr == D3DERR_INVALIDCALL,
                "a valid stream was refused (its GLSL does not compile?):\n" + sm2::disassemble(program));

    const float triangle[3][4] = {{-1, -1, 0.5f, 1}, {0, 1, 0.5f, 1}, {1, -1, 0.5f, 1}};
    fuzz::check(device->BeginScene() == D3D_OK, "BeginScene failed");
    device->SetVertexDeclaration(other.declaration);
    device->SetVertexShader(vertex ? vs : other.vs);
    device->SetPixelShader(vertex ? other.ps : ps);
    HRESULT draw = device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof triangle[0]);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->EndScene();
    fuzz::check(draw == D3D_OK, "a valid shader does not draw (the pair does not link?):\n" + sm2::disassemble(program));
    if (vs) vs->Release();
    if (ps) ps->Release();
    return 0;
}
