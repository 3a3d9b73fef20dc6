/*
 * Checks compiled shader programs on a Direct3D 9 device against the sm2 interpreter, over a grid
 * of kGrid × kGrid pixels. make_run turns a seed into constants and, for sixteen registers, a
 * plane giving each component its value at pixel (x, y). pixel_shader and vertex_shader feed that
 * same Run to the device and the interpreter and return a text of disagreements, empty when the
 * two agree. On the device side both go through begin, bind_textures, set_constants, a draw, read
 * and end. They share the device's state: the targets bound by begin stay in place until end
 * restores the earlier one.
 */
#include "whole_shaders.h"

#include <algorithm>

namespace whole {

namespace {

// Sizes go to sm2 in bytes, hence four per token. The reason is written only when validation
// fails, and the table is then left untouched. A program without a constant table still loads, so
// a true result says nothing about the table having been filled.
bool load(const std::vector<DWORD>& tokens, sm2::Program* program, sm2::ConstantTable* table,
          std::string* reason = nullptr) {
    std::string why;
    if (sm2::validate(tokens.data(), tokens.size() * 4, &why, program) != S_OK) {
        if (reason) *reason = why;
        return false;
    }
    const uint32_t* data = nullptr;
    size_t bytes = 0;
    if (table && sm2::find_constant_table(tokens.data(), tokens.size() * 4, &data, &bytes))
        sm2::read_constant_table(data, bytes, table, &why);
    return true;
}

// Component k of register r at screen position (x, y). The device's vertices and the interpreter's
// inputs both come from this formula, so a change here moves both sides together. With base 0.5,
// dx 0.1 and dy -0.1, the value at (3, 1) is 0.5 + 0.3 - 0.1 = 0.7.
float plane(const Run& run, int r, int k, float x, float y) {
    return run.base[r][k] + run.dx[r][k] * x + run.dy[r][k] * y;
}

// The components of each output register the program writes: [type][index].
struct Written {
    uint8_t d[2] = {}, t[8] = {}, color[4] = {}, pos = 0, fog = 0;
    bool depth = false;
};

// Masks are joined over all instructions, so a write of .xy and a later one of .zw give 15.
// Branches are not followed: a write that some path skips counts too. Declarations are passed over
// because they name a register without writing it.
Written written(const sm2::Program& p) {
    Written w;
    for (const sm2::Instruction& ins : p.instructions) {
        if (!ins.has_dst || ins.op == sm2::Opcode::Dcl) continue;
        const sm2::Reg r = ins.dst.reg;
        if (r.type == sm2::RegType::AttrOut && r.index < 2) w.d[r.index] |= ins.dst.mask;
        if (r.type == sm2::RegType::TexCrdOut && r.index < 8) w.t[r.index] |= ins.dst.mask;
        if (r.type == sm2::RegType::ColorOut && r.index < 4) w.color[r.index] |= ins.dst.mask;
        if (r.type == sm2::RegType::RastOut && r.index == sm2::kRastPosition) w.pos |= ins.dst.mask;
        if (r.type == sm2::RegType::RastOut && r.index == sm2::kRastFog) w.fog |= ins.dst.mask;
        if (r.type == sm2::RegType::DepthOut) w.depth = true;
    }
    return w;
}

// The memory layout must match the declaration in pixel_shader: position at byte 0, t[n] at 16 +
// 16n, d[n] at 144 + 16n, 176 bytes in all. Reordering the fields without changing those offsets
// would feed the wrong registers.
struct PassVertex {
    float pos[4];
    float t[8][4];
    float d[2][4];
};

}  // namespace

// Everything is drawn from one generator in a fixed order, so the same tokens and seed give the
// same run again. Adding, removing or moving a draw changes the values that every later draw
// yields.
Run make_run(const std::vector<DWORD>& tokens, uint64_t seed, Sampling sampling) {
    Run run;
    run.sampling = sampling;
    Rng rng(seed);
    sm2::Program program;
    sm2::ConstantTable table;
    // The result is not tested here: a rejected program leaves the table empty and so draws no
    // constants. Both checks load the tokens again and report the reason.
    load(tokens, &program, &table);
    for (const sm2::ConstantInfo& c : table.constants)
        for (unsigned k = 0; k < c.count; ++k) {
            // A constant may span several registers: index 4 with count 3 fills c4, c5 and c6. The
            // bounds keep a table that names higher registers from writing past the arrays.
            const unsigned reg = c.index + k;
            if (c.set == sm2::RegisterSet::Float4 && reg < 256)
                for (int j = 0; j < 4; ++j) run.c[reg][j] = rng.in(-2, 2);
            if (c.set == sm2::RegisterSet::Int4 && reg < 16) {
                // The layout of a loop register: x is the iteration count, kept below 5 so loops
                // stay short and may run zero times, y the starting value of the loop counter and
                // z its step.
                run.i[reg][0] = static_cast<int32_t>(rng.next() % 5);
                run.i[reg][1] = static_cast<int32_t>(rng.next() % 3);
                run.i[reg][2] = 1;
            }
            if (c.set == sm2::RegisterSet::Bool && reg < 16) run.b[reg] = rng.next() % 2;
        }
    const bool pixel = program.version.is_pixel();
    // All sixteen registers get a plane, declared or not. The passes below then overwrite those
    // that need a narrower range.
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 4; ++k) {
            run.base[r][k] = rng.in(-1, 1);
            run.dx[r][k] = rng.in(-0.2f, 0.2f);
            run.dy[r][k] = rng.in(-0.2f, 0.2f);
        }
    // Gives a register values that stay positive and, on a small grid, below 1, so the clamping of
    // colours to [0, 1] does not flatten them. The largest value at x = y = 7 is 0.3 + 0.045 × 14
    // = 0.93.
    auto unit = [&](int r) {
        for (int k = 0; k < 4; ++k) {
            run.base[r][k] = rng.in(0.05f, 0.3f);
            run.dx[r][k] = rng.in(0, 0.045f);
            run.dy[r][k] = rng.in(0, 0.045f);
        }
    };
    // For a pixel program, registers 0 and 1 stand for the colours v0 and v1, and 2 to 9 for t0 to
    // t7. pixel_shader reads the planes with this same numbering.
    if (pixel) {
        unit(0);
        unit(1);
    }
    for (const sm2::Instruction& ins : program.instructions) {
        if (ins.op != sm2::Opcode::Dcl || ins.dst.reg.type != sm2::RegType::Input || pixel) continue;
        const uint32_t r = ins.dst.reg.index;
        if (r >= 16) continue;
        if (ins.decl.usage == sm2::DeclUsage::Color) unit(static_cast<int>(r));
        if (ins.decl.usage == sm2::DeclUsage::BlendIndices)
            for (int k = 0; k < 4; ++k) {
                // An index has to be a whole number, the same across the grid, so both slopes are
                // zero. The indices reach from 0 to 2, and a relative constant address built from
                // them stays near its base.
                run.base[r][k] = static_cast<float>(rng.next() % 3);
                run.dx[r][k] = run.dy[r][k] = 0;
            }
    }
    return run;
}

// On failure the caller still calls end, which releases whatever was created up to that point.
bool Harness::begin(Targets* t, int count, D3DFORMAT format) {
    t->format = format;
    for (int n = 0; n < count; ++n) {
        if (FAILED(
                device_->CreateRenderTarget(kGrid, kGrid, format, D3DMULTISAMPLE_NONE, 0, FALSE, &t->rt[n], nullptr)))
            return false;
    }
    // One system-memory surface serves all the targets: GetRenderTargetData needs a destination of
    // the same size and format, and the targets share both.
    if (FAILED(device_->CreateOffscreenPlainSurface(kGrid, kGrid, format, D3DPOOL_SYSTEMMEM, &t->copy, nullptr)))
        return false;
    // This takes a reference on the current target, which end gives back after binding it again.
    // It must come before the loop below replaces target 0.
    device_->GetRenderTarget(0, &t->back);
    for (int n = 0; n < count; ++n) device_->SetRenderTarget(n, t->rt[n]);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    return true;
}

void Harness::end(Targets* t) {
    // Targets 1 to 3 can be unbound with null, but Direct3D 9 does not accept null for target 0,
    // so that one gets the saved surface. Both happen before the test's own surfaces are released.
    for (int n = 1; n < 4; ++n) device_->SetRenderTarget(n, nullptr);
    if (t->back) {
        device_->SetRenderTarget(0, t->back);
        t->back->Release();
    }
    for (IDirect3DSurface9* s : t->rt)
        if (s) s->Release();
    if (t->copy) t->copy->Release();
}

std::vector<float> Harness::read(Targets* t, int target) {
    // The filler lies far outside what a shader is expected to give, so a failed read-back shows
    // up as disagreements instead of passing for a black image.
    std::vector<float> out(kGrid * kGrid * 4, -12345.0f);
    D3DLOCKED_RECT locked;
    if (FAILED(device_->GetRenderTargetData(t->rt[target], t->copy))) return out;
    if (FAILED(t->copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return out;
    for (int y = 0; y < kGrid; ++y) {
        // Rows are found through Pitch, which may be larger than the pixels' own bytes. A float
        // row holds kGrid × 16 bytes and is copied whole, while 8-bit pixels are unpacked one at a
        // time into the same four-float layout.
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        if (t->format == D3DFMT_A32B32G32R32F) {
            std::memcpy(&out[y * kGrid * 4], row, kGrid * 16);
            continue;
        }
        for (int x = 0; x < kGrid; ++x) {
            const sm2::Vec4 c = unpack(reinterpret_cast<const uint32_t*>(row)[x]);
            for (int k = 0; k < 4; ++k) out[(y * kGrid + x) * 4 + k] = c[k];
        }
    }
    t->copy->UnlockRect();
    return out;
}

// The sampler declarations decide which textures exist and of which kind. The contents must agree
// with what sampler() gives the interpreter, which is why both kinds of check depend on face_bits
// and texel_bits for them.
bool Harness::bind_textures(const sm2::Program& program, const Run& run, std::vector<IUnknown*>* made) {
    for (const sm2::Instruction& ins : program.instructions) {
        if (ins.op != sm2::Opcode::Dcl || ins.dst.reg.type != sm2::RegType::Sampler) continue;
        const int s = static_cast<int>(ins.dst.reg.index);
        IDirect3DBaseTexture9* base = nullptr;
        if (ins.decl.texture == sm2::TextureType::Cube) {
            IDirect3DCubeTexture9* cube = nullptr;
            if (FAILED(device_->CreateCubeTexture(1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr)))
                return false;
            // Each face is a single texel with its own colour, so the result shows which face a
            // direction selects, whatever the filter.
            for (int face = 0; face < 6; ++face) {
                D3DLOCKED_RECT locked;
                cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), 0, &locked, nullptr, 0);
                *static_cast<uint32_t*>(locked.pBits) = face_bits(s, face);
                cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), 0);
            }
            base = cube;
        } else if (ins.decl.texture == sm2::TextureType::Volume) {
            IDirect3DVolumeTexture9* volume = nullptr;
            if (FAILED(device_->CreateVolumeTexture(1, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr)))
                return false;
            D3DLOCKED_BOX locked;
            volume->LockBox(0, &locked, nullptr, 0);
            *static_cast<uint32_t*>(locked.pBits) = face_bits(s, 6);
            volume->UnlockBox(0);
            base = volume;
        } else {
            IDirect3DTexture9* texture = nullptr;
            if (FAILED(device_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
                return false;
            D3DLOCKED_RECT locked;
            texture->LockRect(0, &locked, nullptr, 0);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                        texel_bits(s, x, y);
            texture->UnlockRect(0);
            base = texture;
        }
        // The creation reference passes to the list, which the caller releases. Textures made
        // before a later declaration fails are therefore still in it.
        made->push_back(base);
        device_->SetTexture(s, base);
        const DWORD filter = run.sampling.linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        const DWORD mode = run.sampling.wrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
        device_->SetSamplerState(s, D3DSAMP_MINFILTER, filter);
        device_->SetSamplerState(s, D3DSAMP_MAGFILTER, filter);
        // The textures have one level, so there is nothing to filter between.
        device_->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device_->SetSamplerState(s, D3DSAMP_ADDRESSU, mode);
        device_->SetSamplerState(s, D3DSAMP_ADDRESSV, mode);
        device_->SetSamplerState(s, D3DSAMP_ADDRESSW, mode);
    }
    return true;
}

// Each register file is uploaded whole from register 0. Pixel shaders take 32 float constants
// here, against 256 for vertex shaders, so values that make_run drew for c32 and up do not reach a
// pixel program. Values that a program defines itself with def take precedence over these.
void Harness::set_constants(bool vertex, const Run& run) {
    int ints[16][4];
    std::memcpy(ints, run.i, sizeof ints);
    if (vertex) {
        device_->SetVertexShaderConstantF(0, run.c[0].v, 256);
        device_->SetVertexShaderConstantI(0, &ints[0][0], 16);
        device_->SetVertexShaderConstantB(0, run.b, 16);
    } else {
        device_->SetPixelShaderConstantF(0, run.c[0].v, 32);
        device_->SetPixelShaderConstantI(0, &ints[0][0], 16);
        device_->SetPixelShaderConstantB(0, run.b, 16);
    }
}

// The program runs behind a generated vertex shader that only passes its inputs on. One quad is
// drawn, every target is read back, and the interpreter is then run for each pixel with the same
// planes. Set-up failures go into the report and skip the drawing, but still reach the clean-up at
// the end.
std::string Harness::pixel_shader(const std::vector<DWORD>& tokens, const Run& run, float tolerance) {
    sm2::Program program;
    std::string why;
    if (!load(tokens, &program, nullptr, &why)) return "the program does not validate: " + why;
    const Written w = written(program);
    // Targets are bound from 0 up to the highest one written: a program that writes oC0 and oC2
    // gets three.
    int targets = 1;
    for (int n = 0; n < 4; ++n)
        if (w.color[n]) targets = n + 1;

    std::string report;
    Targets t;
    std::vector<IUnknown*> made;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> elements;
    elements.push_back({0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
    // The text grows in two halves because every dcl has to precede the first mov. Input v0 is the
    // position, v1 to v8 carry the texture coordinates and v9 and v10 the colours, in the order of
    // the vertex elements.
    std::string pass = "vs_2_0\ndcl_position v0\n", moves = "mov oPos, v0\n";
    for (int n = 0; n < 8; ++n) {
        elements.push_back({0, static_cast<WORD>(16 + 16 * n), D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT,
                            D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(n)});
        pass += "dcl_texcoord" + std::to_string(n) + " v" + std::to_string(n + 1) + "\n";
        moves += "mov oT" + std::to_string(n) + ", v" + std::to_string(n + 1) + "\n";
    }
    for (int n = 0; n < 2; ++n) {
        elements.push_back({0, static_cast<WORD>(144 + 16 * n), D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT,
                            D3DDECLUSAGE_COLOR, static_cast<BYTE>(n)});
        pass += "dcl_color" + std::to_string(n) + " v" + std::to_string(n + 9) + "\n";
        moves += "mov oD" + std::to_string(n) + ", v" + std::to_string(n + 9) + "\n";
    }
    elements.push_back(D3DDECL_END());
    std::vector<DWORD> pass_tokens = assemble(pass + moves);

    if (!begin(&t, targets, run.float_target ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8)) report = "no render target";
    if (report.empty() && FAILED(device_->CreateVertexShader(pass_tokens.data(), &vs)))
        report = "the device refuses the pass-through vertex shader";
    if (report.empty() && FAILED(device_->CreatePixelShader(tokens.data(), &ps)))
        report = "the device refuses the program";
    if (report.empty() && FAILED(device_->CreateVertexDeclaration(elements.data(), &declaration)))
        report = "the device refuses the declaration";
    if (report.empty() && !bind_textures(program, run, &made)) report = "no texture";
    if (report.empty()) {
        // Two triangles over the grid, each input affine in the screen position.
        PassVertex v[4];
        // Direct3D 9 puts pixel centres at whole screen coordinates, so the quad runs from -0.5 to
        // kGrid - 0.5 to cover the grid exactly. With w at 1 the interpolation is linear on the
        // screen, and pixel (3, 5) receives plane(…, 3, 5), the value given to the interpreter.
        const float corner[4][2] = {
            {-0.5f, -0.5f}, {kGrid - 0.5f, -0.5f}, {-0.5f, kGrid - 0.5f}, {kGrid - 0.5f, kGrid - 0.5f}};
        for (int n = 0; n < 4; ++n) {
            const float x = corner[n][0], y = corner[n][1];
            v[n].pos[0] = x * 2.0f / kGrid - 1.0f;
            v[n].pos[1] = 1.0f - y * 2.0f / kGrid;
            v[n].pos[2] = 0.5f;
            v[n].pos[3] = 1.0f;
            for (int k = 0; k < 4; ++k) {
                for (int r = 0; r < 8; ++r) v[n].t[r][k] = plane(run, 2 + r, k, x, y);
                for (int r = 0; r < 2; ++r) v[n].d[r][k] = plane(run, r, k, x, y);
            }
        }
        IDirect3DSurface9* depth = nullptr;
        IDirect3DSurface9* old_depth = nullptr;
        if (w.depth && run.float_target) {  // the count below needs a float target
            device_->GetDepthStencilSurface(&old_depth);
            device_->CreateDepthStencilSurface(kGrid, kGrid, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                               nullptr);
            device_->SetDepthStencilSurface(depth);
            device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            // With ALWAYS every pixel that is not killed leaves its depth in the buffer, whatever
            // its value. The test stays enabled because Direct3D writes no depth while it is off.
            device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
            device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        }
        device_->SetVertexDeclaration(declaration);
        device_->SetVertexShader(vs);
        device_->SetPixelShader(ps);
        set_constants(false, run);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0x40404040, 1.0f, 0);
        device_->BeginScene();
        device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
        device_->EndScene();
        std::vector<float> got[4];
        // The colours have to be read before the depth count, whose Clear wipes the same targets.
        for (int n = 0; n < targets; ++n) got[n] = read(&t, n);
        // The depth it leaves, counted in steps of 1 / kSteps: a quad at each step adds 1
        // to the pixels whose depth lies beyond it.
        constexpr int kSteps = 64;
        std::vector<float> steps;
        if (depth) {
            IDirect3DPixelShader9* one = nullptr;
            const std::vector<DWORD> one_tokens = assemble("ps_2_0\ndef c0, 1, 1, 1, 1\nmov oC0, c0\n");
            device_->CreatePixelShader(one_tokens.data(), &one);
            device_->SetPixelShader(one);
            device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
            // The counting quads must not change the depth they measure, so only the test stays
            // active. Blending ONE with ONE makes each passing quad add 1, a sum that an 8-bit
            // target would cut off at 1.
            device_->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
            device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
            device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            device_->BeginScene();
            for (int k = 0; k < kSteps; ++k) {
                for (PassVertex& corner : v) corner.pos[2] = (k + 0.5f) / kSteps;
                device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]);
            }
            device_->EndScene();
            steps = read(&t, 0);
            // These states would otherwise carry over into the next draw on this device. The old
            // depth surface goes back before the reference taken by GetDepthStencilSurface is
            // dropped.
            device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
            device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
            device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            device_->SetDepthStencilSurface(old_depth);
            if (old_depth) old_depth->Release();
            depth->Release();
            one->Release();
        }

        sm2::Inputs in;
        for (int r = 0; r < 256; ++r) in.c[r] = run.c[r];
        std::memcpy(in.i, run.i, sizeof in.i);
        for (int r = 0; r < 16; ++r) in.b[r] = run.b[r] != 0;
        // Linear filtering keeps 8 bits of sub-texel position and of the result: the device's
        // result must lie within what the interpreter gives with both a step either way, where
        // a program's arithmetic magnifies the step (a pow, a division near 0).
        const float shifts[3] = {0, -1.0f / 256, 1.0f / 256};
        // Point sampling takes one run with no shift. With linear filtering out[0] is still the
        // unshifted run, and it alone serves for the depth and for the text of the report.
        const int runs = run.sampling.linear ? 3 : 1;
        int faults = 0;
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                for (int k = 0; k < 4; ++k) {
                    for (int r = 0; r < 8; ++r) in.t[r][k] = plane(run, 2 + r, k, x, y);
                    for (int r = 0; r < 2; ++r) in.v[r][k] = plane(run, r, k, x, y);
                }
                sm2::Outputs out[3];
                for (int m = 0; m < runs; ++m) {
                    in.sample = sampler(run.sampling, shifts[m]);
                    std::string why;
                    if (!sm2::execute(program, in, &out[m], &why)) return "the interpreter does not run it: " + why;
                }
                // The value Clear leaves in each channel, about 0.251, which a killed pixel should
                // still show.
                const float clear = 0x40 / 255.0f;
                if (!steps.empty()) {
                    // A killed pixel keeps the cleared depth.
                    const float d = out[0].killed ? 1.0f : out[0].depth;
                    int want = 0;
                    // The same count as the device made: for a depth of 0.25 the steps 0 to 15 lie
                    // below it, as 15.5 / 64 < 0.25 < 16.5 / 64, giving 16. A difference of one
                    // step is allowed for rounding at the edge.
                    for (int k = 0; k < kSteps; ++k) want += (k + 0.5f) / kSteps < d;
                    const float got_steps = steps[(y * kGrid + x) * 4];
                    // The counter rises for every mismatch, but only the first four are described.
                    // The order of the two conditions matters, since a match must not raise it.
                    if (std::fabs(got_steps - want) > 1 && faults++ < 4)
                        report += "oDepth at (" + std::to_string(x) + ", " + std::to_string(y) + "): device " +
                                  std::to_string(got_steps / kSteps) + ", interpreter " + std::to_string(d) + "\n";
                }
                for (int n = 0; n < targets; ++n) {
                    const float* device_value = &got[n][(y * kGrid + x) * 4];
                    float want[3][4];
                    for (int m = 0; m < runs; ++m)
                        for (int k = 0; k < 4; ++k) {
                            want[m][k] = out[m].killed ? clear : out[m].color[n][k];
                            // An 8-bit target stores steps of 1 / 255, so the expected value takes
                            // the same path: 0.5 becomes round(127.5) / 255 = 128 / 255, about
                            // 0.502. A float target keeps the value as computed, NaN included.
                            if (!run.float_target)
                                want[m][k] = std::isnan(want[m][k])
                                                 ? 0.0f
                                                 : std::round(std::clamp(want[m][k], 0.0f, 1.0f) * 255) / 255;
                        }
                    bool same = true;
                    for (int k = 0; k < 4; ++k) {
                        bool within = false;
                        // fmin and fmax pass over a NaN when the other value is a number, so the
                        // range covers the runs that gave one. It is NaN only if all the runs are.
                        float lo = want[0][k], hi = want[0][k];
                        for (int m = 0; m < runs; ++m) {
                            within = within || near(device_value[k], want[m][k], tolerance);
                            lo = std::fmin(lo, want[m][k]);
                            hi = std::fmax(hi, want[m][k]);
                        }
                        // Next to a singularity the rounding decides the side: no value to expect.
                        const bool singular = runs > 1 && !(std::isfinite(lo) && std::isfinite(hi));
                        // Each component may pass in its own way: close to one run, between the
                        // runs, or next to a singularity. If the runs give 0.38, 0.40 and 0.42, a
                        // device value of 0.41 passes even with a tolerance of 0.001.
                        same = same &&
                               (within || singular || (runs > 1 && device_value[k] >= lo && device_value[k] <= hi));
                    }
                    if (!same && faults++ < 4)
                        report += "oC" + std::to_string(n) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                                  "): device " + show(device_value) + ", interpreter " + show(want[0]) +
                                  (out[0].killed ? " (killed)" : "") + "\n";
                }
            }
        if (faults > 4) report += std::to_string(faults) + " disagreements in all\n";
    }
    // Everything is unbound before its reference is released. A failed set-up arrives here too,
    // with some pointers still null, hence the tests.
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetVertexDeclaration(nullptr);
    for (int s = 0; s < 16; ++s) device_->SetTexture(s, nullptr);
    for (IUnknown* u : made) u->Release();
    if (vs) vs->Release();
    if (ps) ps->Release();
    if (declaration) declaration->Release();
    end(&t);
    return report;
}

// A vertex program's outputs are seen only through a pixel shader, and its own position would
// scatter the triangles. So a modified copy runs on the device: its position goes to an unused oT,
// and the harness's position places one small square per grid cell. The interpreter runs the
// unmodified program, and each output is drawn and compared in a pass of its own.
std::string Harness::vertex_shader(const std::vector<DWORD>& tokens, const Run& run, float tolerance) {
    sm2::Program program;
    std::string why;
    if (!load(tokens, &program, nullptr, &why)) return "the program does not validate: " + why;
    const Written w = written(program);

    // A spare output for the program's position, and a spare input for the harness's.
    int spare_out = -1, spare_in = -1;
    // The search goes downwards, so a program that writes oT0 and oT1 gives up oT7.
    for (int n = 7; n >= 0 && spare_out < 0; --n)
        if (!w.t[n]) spare_out = n;
    bool input_used[16] = {};
    int last_dcl = -1;
    for (size_t n = 0; n < program.instructions.size(); ++n) {
        const sm2::Instruction& ins = program.instructions[n];
        // Any declared register marks its number, samplers included. At worst this passes over an
        // input that was free.
        if (ins.op == sm2::Opcode::Dcl && ins.dst.reg.index < 16) input_used[ins.dst.reg.index] = true;
        if (ins.op == sm2::Opcode::Dcl || ins.op == sm2::Opcode::Def || ins.op == sm2::Opcode::Defi ||
            ins.op == sm2::Opcode::Defb)
            last_dcl = static_cast<int>(n);
    }
    for (int n = 15; n >= 0 && spare_in < 0; --n)
        if (!input_used[n]) spare_in = n;
    if (spare_out < 0 || spare_in < 0) return "no spare register";

    sm2::Program moved = program;
    // Only destinations change, so partial writes keep their masks and land in the same components
    // of the spare register.
    for (sm2::Instruction& ins : moved.instructions)
        if (ins.has_dst && ins.dst.reg.type == sm2::RegType::RastOut && ins.dst.reg.index == sm2::kRastPosition)
            ins.dst.reg = {sm2::RegType::TexCrdOut, static_cast<uint32_t>(spare_out)};
    sm2::Instruction dcl;
    dcl.op = sm2::Opcode::Dcl;
    dcl.has_dst = true;
    dcl.dst.reg = {sm2::RegType::Input, static_cast<uint32_t>(spare_in)};
    dcl.decl.usage = sm2::DeclUsage::Position;
    // The index keeps this input apart from a position the program declares under index 0. The
    // vertex declaration below copies usage and index from the instructions, so the two sides
    // match.
    dcl.decl.usage_index = 9;
    sm2::Instruction mov;
    mov.op = sm2::Opcode::Mov;
    mov.has_dst = true;
    mov.dst.reg = {sm2::RegType::RastOut, sm2::kRastPosition};
    mov.num_src = 1;
    mov.src[0].reg = dcl.dst.reg;
    // The mov has to follow the declarations and definitions. It goes in first because last_dcl
    // counts positions in the list before the dcl at the front shifts them all by one.
    moved.instructions.insert(moved.instructions.begin() + (last_dcl + 1), mov);
    moved.instructions.insert(moved.instructions.begin(), dcl);
    // Comments refer to instructions by position and must move with them. With last_dcl at 2, one
    // before instruction 1 moves to 2, and one before instruction 3 moves to 5, past both
    // insertions. One at 0 stays at the very front.
    for (sm2::Comment& c : moved.comments)
        if (c.before > 0) c.before += c.before > static_cast<size_t>(last_dcl) ? 2 : 1;
    const std::vector<uint32_t> moved_tokens = sm2::encode(moved);

    // Each input register of the program at offset 16 × its number; the harness's position last.
    std::vector<D3DVERTEXELEMENT9> elements;
    for (const sm2::Instruction& ins : moved.instructions)
        if (ins.op == sm2::Opcode::Dcl && ins.dst.reg.type == sm2::RegType::Input)
            elements.push_back({0, static_cast<WORD>(16 * ins.dst.reg.index), D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT,
                                static_cast<BYTE>(ins.decl.usage), ins.decl.usage_index});
    elements.push_back(D3DDECL_END());
    struct Vertex {
        float v[16][4];
    };
    std::vector<Vertex> vertices;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // All six vertices of a cell carry the same inputs, so the outputs are constant across
            // its pixel and interpolation adds no gradient. Only the harness's position differs,
            // half a pixel either way around the centre (x, y).
            Vertex cell;
            for (int r = 0; r < 16; ++r)
                for (int k = 0; k < 4; ++k) cell.v[r][k] = plane(run, r, k, x, y);
            const float corner[6][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f},
                                        {0.5f, -0.5f},  {0.5f, 0.5f},  {-0.5f, 0.5f}};
            for (const auto& c : corner) {
                Vertex v = cell;
                v.v[spare_in][0] = (x + c[0]) * 2.0f / kGrid - 1.0f;
                v.v[spare_in][1] = 1.0f - (y + c[1]) * 2.0f / kGrid;
                v.v[spare_in][2] = 0.5f;
                v.v[spare_in][3] = 1.0f;
                vertices.push_back(v);
            }
        }

    // What the interpreter says each cell writes, with oD clamped to [0, 1] as on its way out;
    // a NaN saturates to 0, as the saturation of later Direct3D versions defines it.
    std::vector<sm2::Outputs> want(kGrid * kGrid);
    sm2::Inputs in;
    for (int r = 0; r < 256; ++r) in.c[r] = run.c[r];
    std::memcpy(in.i, run.i, sizeof in.i);
    for (int r = 0; r < 16; ++r) in.b[r] = run.b[r] != 0;
    in.sample = sampler(run.sampling);
    for (int cell = 0; cell < kGrid * kGrid; ++cell) {
        // The first of a cell's six vertices stands for all of them. The spare register also
        // receives the harness's position, but the program does not declare that register.
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 4; ++k) in.v[r][k] = vertices[cell * 6].v[r][k];
        std::string why;
        if (!sm2::execute(program, in, &want[cell], &why)) return "the interpreter does not run it: " + why;
        for (sm2::Vec4& d : want[cell].d)
            for (int k = 0; k < 4; ++k) d[k] = std::isnan(d[k]) ? 0.0f : std::clamp(d[k], 0.0f, 1.0f);
    }

    std::string report;
    Targets t;
    std::vector<IUnknown*> made;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    if (!begin(&t, 1)) report = "no float render target";
    if (report.empty() && FAILED(device_->CreateVertexShader(moved_tokens.data(), &vs)))
        report = "the device refuses the program";
    if (report.empty() && FAILED(device_->CreateVertexDeclaration(elements.data(), &declaration)))
        report = "the device refuses the declaration";
    if (report.empty() && !bind_textures(program, run, &made)) report = "no texture";
    struct Output {
        std::string name, read;  // the register and the pixel shader's copy of it
        uint8_t mask;
        int kind, index;  // 0 oD, 1 oT, 2 oPos, 3 oFog
    };
    std::vector<Output> outputs;
    for (int n = 0; n < 2; ++n)
        if (w.d[n]) outputs.push_back({"oD" + std::to_string(n), "v" + std::to_string(n), w.d[n], 0, n});
    for (int n = 0; n < 8; ++n)
        if (w.t[n]) outputs.push_back({"oT" + std::to_string(n), "t" + std::to_string(n), w.t[n], 1, n});
    // The position is always listed, read back from the spare register under its own name. If the
    // program writes no component of it, the mask is 0 and the comparison passes.
    outputs.push_back({"oPos", "t" + std::to_string(spare_out), w.pos, 2, 0});
    // The fog factor shows as the blend of white towards a black fog colour.
    if (w.fog) outputs.push_back({"oFog", "c0", 7, 3, 0});
    int faults = 0;
    for (const Output& o : outputs) {
        // A report without faults means that the set-up failed and there is nothing to draw with.
        // Once mismatches have been found the loop goes on, so the other outputs are checked as
        // well.
        if (!report.empty() && faults == 0) break;
        IDirect3DPixelShader9* ps = nullptr;
        // The copying shader moves one register to the target, which is why each output needs its
        // own pass. For fog it writes constant white and leaves the fog blend to show the factor.
        std::vector<DWORD> copy = assemble(o.kind == 3 ? "ps_2_0\ndef c0, 1, 1, 1, 1\nmov oC0, c0\n"
                                                       : "ps_2_0\ndcl " + o.read + "\nmov oC0, " + o.read + "\n");
        if (FAILED(device_->CreatePixelShader(copy.data(), &ps))) {
            report += "no copying shader\n";
            break;
        }
        device_->SetVertexDeclaration(declaration);
        device_->SetVertexShader(vs);
        device_->SetPixelShader(ps);
        set_constants(true, run);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40404040, 1.0f, 0);
        device_->SetRenderState(D3DRS_FOGENABLE, o.kind == 3);
        device_->SetRenderState(D3DRS_FOGCOLOR, 0);
        device_->BeginScene();
        device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                                 sizeof(Vertex));
        device_->EndScene();
        // Fog has to be off again before the next output, or it would tint that copy as well.
        device_->SetRenderState(D3DRS_FOGENABLE, FALSE);
        const std::vector<float> got = read(&t, 0);
        ps->Release();
        for (int cell = 0; cell < kGrid * kGrid; ++cell) {
            const sm2::Outputs& out = want[cell];
            const float f = std::isnan(out.fog[0]) ? 0.0f : std::clamp(out.fog[0], 0.0f, 1.0f);
            const sm2::Vec4 fog = {{f, f, f, 1}};
            const sm2::Vec4& value = o.kind == 0   ? out.d[o.index]
                                     : o.kind == 1 ? out.t[o.index]
                                     : o.kind == 2 ? out.pos
                                                   : fog;
            const float* device_value = &got[cell * 4];
            bool same = true;
            // An infinite output reaches the pixel through the interpolation as NaN (infinity
            // times a weight of 0), on any rasteriser.
            for (int k = 0; k < 4; ++k)
                if (o.mask & (1u << k))
                    same = same && (near(device_value[k], value[k], tolerance) ||
                                    (std::isinf(value[k]) && std::isnan(device_value[k])));
            if (!same && faults++ < 4)
                report += o.name + " in cell " + std::to_string(cell) + ": device " + show(device_value) +
                          ", interpreter " + show(value.v) + " (mask " + std::to_string(o.mask) + ")\n";
        }
    }
    if (faults > 4) report += std::to_string(faults) + " disagreements in all\n";
    device_->SetVertexShader(nullptr);
    device_->SetPixelShader(nullptr);
    device_->SetVertexDeclaration(nullptr);
    for (int s = 0; s < 16; ++s) device_->SetTexture(s, nullptr);
    for (IUnknown* u : made) u->Release();
    if (vs) vs->Release();
    if (declaration) declaration->Release();
    end(&t);
    return report;
}

}  // namespace whole
