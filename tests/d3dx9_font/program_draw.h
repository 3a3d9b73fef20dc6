// A program's own draw, for the tests that check that text leaves the next draw alone: a
// quad over the whole target whose picture depends on the shaders, declaration,
// constants, texture, sampler and render states the program set up.
#pragma once

#include <d3d9.h>
#include <sm2_asm.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

// What a program can read back of the state a font's draw touches: the objects bound,
// stream 0, every render state, sampler 0's states and the first constant registers.
inline std::vector<int64_t> observable_state(IDirect3DDevice9* device) {
    // Two snapshots are compared with ==, so the entries go in by a fixed order and number, and a
    // failed read still adds its zero.
    std::vector<int64_t> state;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DBaseTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* stream = nullptr;
    UINT offset = 0, stride = 0;
    device->GetVertexShader(&vs);
    device->GetPixelShader(&ps);
    device->GetVertexDeclaration(&decl);
    device->GetTexture(0, &texture);
    device->GetStreamSource(0, &stream, &offset, &stride);
    for (IUnknown* object : std::initializer_list<IUnknown*>{vs, ps, decl, texture, stream}) {
        // The address stands for the object's identity. It is a fair comparison as long as the
        // object stays bound, since a freed address could be used again.
        state.push_back(int64_t(reinterpret_cast<uintptr_t>(object)));
        // The Get calls added a reference; without this each snapshot would leak one per bound
        // object.
        if (object) object->Release();
    }
    state.push_back(offset);
    state.push_back(stride);
    for (DWORD rs = 0; rs < 256; ++rs) {
        DWORD value = 0;
        device->GetRenderState(D3DRENDERSTATETYPE(rs), &value);
        state.push_back(value);
    }
    // Sampler state types are numbered from 1 to 13.
    for (DWORD ss = 1; ss < 14; ++ss) {
        DWORD value = 0;
        device->GetSamplerState(0, D3DSAMPLERSTATETYPE(ss), &value);
        state.push_back(value);
    }
    float constants[8 * 4];
    device->GetVertexShaderConstantF(0, constants, 8);
    // Scaled by 1000 and cut to an integer, so 0.5 becomes 500 and differences below a thousandth
    // can go unseen.
    for (float f : constants) state.push_back(int64_t(f * 1000));
    device->GetPixelShaderConstantF(0, constants, 8);
    for (float f : constants) state.push_back(int64_t(f * 1000));
    return state;
}

// The constructor creates the objects, set_state() binds them and draw() submits the quad, so the
// three steps can be separated by other drawing. The destructor gives up its own references; the
// device keeps those it took when the objects were bound.
struct ProgramDraw {
    explicit ProgramDraw(IDirect3DDevice9* device) : device(device) {
        // The position goes through the matrix in c0 to c3 and the texture coordinate passes
        // unchanged.
        auto vs = sm2::assemble("vs_2_0\ndcl_position v0\ndcl_texcoord v1\n"
                                "m4x4 oPos, v0, c0\nmov oT0.xy, v1\n", "vs");
        // The texel is multiplied by the tint in c0, which makes the picture depend on a pixel
        // shader constant as well.
        auto ps = sm2::assemble("ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\n"
                                "mul r0, r0, c0\nmov oC0, r0\n", "ps");
        EXPECT_TRUE(vs.ok()) << vs.messages;
        EXPECT_TRUE(ps.ok()) << ps.messages;
        device->CreateVertexShader(reinterpret_cast<const DWORD*>(vs.tokens.data()), &vertex_shader);
        device->CreatePixelShader(reinterpret_cast<const DWORD*>(ps.tokens.data()), &pixel_shader);
        // The position's three floats take 12 bytes, so the texture coordinate starts at offset 12
        // and a vertex is 20 bytes.
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END(),
        };
        device->CreateVertexDeclaration(elements, &declaration);
        // A 2 × 2 checker of red and blue, repeated by the wrap address mode.
        device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        D3DLOCKED_RECT locked;
        if (texture && SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
            auto* rows = static_cast<uint8_t*>(locked.pBits);
            reinterpret_cast<uint32_t*>(rows)[0] = 0xffff0000;
            reinterpret_cast<uint32_t*>(rows)[1] = 0xff0000ff;
            // The second row is reached through Pitch, which counts bytes, hence the byte pointer;
            // its colours are swapped to make the checker.
            reinterpret_cast<uint32_t*>(rows + locked.Pitch)[0] = 0xff0000ff;
            reinterpret_cast<uint32_t*>(rows + locked.Pitch)[1] = 0xffff0000;
            texture->UnlockRect(0);
        }
    }
    ~ProgramDraw() {
        for (IUnknown* object : std::initializer_list<IUnknown*>{vertex_shader, pixel_shader, declaration, texture})
            if (object) object->Release();
    }

    // Everything the picture depends on, set once.
    void set_state() {
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(pixel_shader);
        device->SetVertexDeclaration(declaration);
        device->SetTexture(0, texture);
        // Halves x and y, bringing the quad's corners from 2 to 1, the edge of clip space. Foreign
        // values left in c0 to c3 would move or resize the picture.
        const float matrix[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetVertexShaderConstantF(0, matrix, 4);
        // Halves blue and alpha: a blue texel 0xff0000ff ends up as 0x80000080, a red one as
        // 0x80ff0000.
        const float tint[4] = {1, 1, 0.5f, 0.5f};
        device->SetPixelShaderConstantF(0, tint, 1);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        // With blending off the quad replaces what lies under it; a blend state left on by the
        // text would mix the two.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
    }

    // The quad, columns of the checker in texture space 0..8 across the target.
    void draw() {
        // With two texels per unit, u from 0 to 8 gives 16 columns and v from 0 to 4 gives 8 rows,
        // so on a 96 by 48 target the squares are 6 pixels wide and high.
        struct Vertex {
            float x, y, z, u, v;
        } quad[6] = {
            {-2, 2, 0, 0, 0}, {2, 2, 0, 8, 0}, {-2, -2, 0, 0, 4},
            {-2, -2, 0, 0, 4}, {2, 2, 0, 8, 0}, {2, -2, 0, 8, 4},
        };
        // The count is in triangles, not vertices. The call needs an open scene, and it leaves
        // stream 0 unset.
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex));
    }

    // Borrowed without a reference, so the device has to outlive this object.
    IDirect3DDevice9* device;
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    IDirect3DTexture9* texture = nullptr;
};

