// What D3DXCompileShader gives back: every documented flag taken, the refusals of its
// arguments, messages and warnings in one buffer, and a constant table whose Set calls write
// the registers a uniform takes and none of the next one's.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>

#include "../d3dx9_font/soft_device.h"

namespace {

// World is read only through the float3x3 cast, so it needs three column registers where ViewProj
// needs four; with ambient after them they start at c0, c3 and c7, which the register test below
// expects. Changing the order of the uniforms, or how much of one is read, moves those numbers.
const char* const kShader = R"(
    float4x4 World;
    float4x4 ViewProj;
    float4 ambient;
    float4 main(float4 p : POSITION, float3 n : NORMAL, out float4 c : COLOR0) : POSITION {
        c = float4(mul(n, (float3x3)World), 1) + ambient;
        return mul(p, ViewProj);
    }
)";

// Owns the three interfaces a compile hands back and releases whichever are set, so a test may end
// early on an ASSERT. Keep it a named local: a copy would hold the same pointers and release them
// again.
struct Compiled {
    HRESULT hr = E_FAIL;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    Compiled(const char* src, const char* entry, const char* profile, DWORD flags = 0) {
        // A null source gets length 0 instead of reaching strlen, so the case without a source
        // gets as far as the compiler's own refusal.
        hr = D3DXCompileShader(src, src ? static_cast<UINT>(std::strlen(src)) : 0, nullptr, nullptr, entry, profile, flags,
                               &code, &errors, &table);
    }
    ~Compiled() {
        if (code) code->Release();
        if (errors) errors->Release();
        if (table) table->Release();
    }
    // A missing buffer reads as an empty string here; a test that must tell the two apart has to
    // look at `errors` itself.
    std::string text() const { return errors ? static_cast<const char*>(errors->GetBufferPointer()) : ""; }
};

TEST(VerdictsD3DX, EveryDocumentedFlagCompiles) {
    const DWORD flags[] = {
        D3DXSHADER_DEBUG,
        D3DXSHADER_SKIPVALIDATION,
        D3DXSHADER_SKIPOPTIMIZATION,
        D3DXSHADER_PACKMATRIX_ROWMAJOR,
        D3DXSHADER_PACKMATRIX_COLUMNMAJOR,
        D3DXSHADER_PARTIALPRECISION,
        D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT,
        D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT,
        D3DXSHADER_NO_PRESHADER,
        D3DXSHADER_AVOID_FLOW_CONTROL,
        D3DXSHADER_PREFER_FLOW_CONTROL,
        D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY,
        D3DXSHADER_IEEE_STRICTNESS,
        D3DXSHADER_OPTIMIZATION_LEVEL0,
        D3DXSHADER_OPTIMIZATION_LEVEL1,
        D3DXSHADER_OPTIMIZATION_LEVEL2,
        D3DXSHADER_OPTIMIZATION_LEVEL3,
        D3DXSHADER_USE_LEGACY_D3DX9_31_DLL,
        D3DXSHADER_DEBUG | D3DXSHADER_SKIPOPTIMIZATION | D3DXSHADER_PARTIALPRECISION,
    };
    for (DWORD f : flags) {
        SCOPED_TRACE(f);
        Compiled c(kShader, "main", "vs_2_0", f);
        // The ASSERTs end the whole test at the first flag that fails, because the last check
        // dereferences the table.
        ASSERT_EQ(c.hr, S_OK) << c.text();
        ASSERT_NE(c.code, nullptr);
        ASSERT_NE(c.table, nullptr);
        EXPECT_EQ(c.text(), "");
        EXPECT_NE(c.table->GetConstantByName(nullptr, "ViewProj"), nullptr);
    }
}

TEST(VerdictsD3DX, RefusalsAndTheirCodes) {
    struct Case {
        const char* name;
        const char* src;
        const char* entry;
        const char* profile;
        HRESULT hr;
        const char* text;  // the whole error buffer; null when none is given
    } cases[] = {
        {"no source", nullptr, "main", "vs_2_0", D3DERR_INVALIDCALL, nullptr},
        {"no entry", kShader, nullptr, "vs_2_0", D3DERR_INVALIDCALL, nullptr},
        {"no profile", kShader, "main", nullptr, D3DERR_INVALIDCALL, nullptr},
        {"an unknown profile", kShader, "main", "vs_9_9", E_FAIL, "error X3504: 'vs_9_9': invalid or unsupported target profile\n"},
        {"an entry that is not there", kShader, "shade", "vs_2_0", E_FAIL, "error X3501: 'shade': entrypoint not found\n"},
        {"an error with its place", "float4 main() : COLOR {\n    return missing;\n}", "main", "ps_2_0", E_FAIL,
         "memory(2,12): error X3004: undeclared identifier 'missing'\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Compiled c(k.src, k.entry, k.profile);
        EXPECT_EQ(c.hr, k.hr);
        EXPECT_EQ(c.code, nullptr);
        EXPECT_EQ(c.table, nullptr);
        // A refused argument must leave no buffer at all, which comparing text() with "" would not
        // show.
        if (k.text) {
            EXPECT_EQ(c.text(), k.text);
        } else {
            EXPECT_EQ(c.errors, nullptr);
        }
    }

    // Warnings come back in the same buffer beside the code.
    Compiled warned("float4 main(float4 t : TEXCOORD0) : COLOR {\n    float3 v = t;\n    return v.xyzz;\n}", "main", "ps_2_0");
    ASSERT_EQ(warned.hr, S_OK);
    EXPECT_NE(warned.code, nullptr);
    EXPECT_EQ(warned.text(), "memory(2,16): warning X3206: implicit truncation of vector type\n");
}

D3DXCONSTANT_DESC desc_of(ID3DXConstantTable* t, const char* name) {
    D3DXCONSTANT_DESC d{};
    // `count` goes in as the room behind `d`, one description. `d` starts zeroed, so the caller
    // never compares uninitialised fields if the call fails.
    UINT count = 1;
    EXPECT_EQ(t->GetConstantDesc(t->GetConstantByName(nullptr, name), &d, &count), S_OK);
    return d;
}

// A matrix read as a float3x3 takes three registers, and SetMatrix writes those three alone:
// the fourth is the next uniform's.
TEST(VerdictsD3DX, SetMatrixWritesOnlyTheRegistersTheMatrixTakes) {
    Compiled c(kShader, "main", "vs_2_0");
    ASSERT_EQ(c.hr, S_OK) << c.text();
    // Each index is the one before it plus that uniform's count: 0 + 3 = 3 for ViewProj, 3 + 4 = 7
    // for ambient.
    struct Where {
        const char* name;
        UINT index, count, rows;
    } want[] = {{"World", 0, 3, 4}, {"ViewProj", 3, 4, 4}, {"ambient", 7, 1, 1}};
    for (const Where& w : want) {
        SCOPED_TRACE(w.name);
        D3DXCONSTANT_DESC d = desc_of(c.table, w.name);
        EXPECT_EQ(d.RegisterSet, D3DXRS_FLOAT4);
        EXPECT_EQ(d.RegisterIndex, w.index);
        EXPECT_EQ(d.RegisterCount, w.count);
        EXPECT_EQ(d.Rows, w.rows);  // the type stays whole
        EXPECT_EQ(d.Columns, 4u);
    }
    SoftDevice device(4, 4);
    // c3 is ViewProj's first register. The marker goes in before SetMatrix, so that a write of
    // four registers would replace it with the matrix's last column, 4, 8, 12, 16.
    const float marker[4] = {7, 7, 7, 7};
    ASSERT_EQ(device.SetVertexShaderConstantF(3, marker, 1), S_OK);
    D3DXMATRIX m;
    // The entries run from 1 to 16 without a repeat, so a transposed or shifted write cannot pass
    // by chance.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = static_cast<float>(r * 4 + k + 1);
    ASSERT_EQ(c.table->SetMatrix(&device, "World", &m), S_OK);
    float regs[4][4];
    ASSERT_EQ(device.GetVertexShaderConstantF(0, &regs[0][0], 4), S_OK);
    // A register holds a column of the matrix, not a row: c0 must read 1, 5, 9, 13.
    for (int col = 0; col < 3; ++col)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(regs[col][r], m.m[r][col]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(regs[3][k], 7);
}

}  // namespace
