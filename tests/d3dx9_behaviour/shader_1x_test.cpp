// First-model assembly through D3DX: D3DXAssembleShader validates it by its version's rules
// (unless told to skip), D3DXGetShaderVersion and D3DXDisassembleShader read the tokens, and
// D3DXGetShaderInputSemantics finds vs_1_1's declarations.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <string>

namespace {

// Assembles short shader texts held in memory and checks the result code, the version token, the
// disassembly and the declared inputs. Each test hands a fresh Assembled to assemble, which fills
// in the HRESULT, the code buffer and a copy of any error text; the test then reads the tokens
// straight out of that buffer. The struct owns the buffer and releases it in its destructor, so a
// token pointer must not outlive it. tokens() dereferences code, so the tests that call it assert
// S_OK first.
struct Assembled {
    HRESULT hr = E_FAIL;
    ID3DXBuffer* code = nullptr;
    std::string errors;
    ~Assembled() {
        if (code) code->Release();
    }
    const DWORD* tokens() const { return static_cast<const DWORD*>(code->GetBufferPointer()); }
};

// The error text is copied into the string before its buffer is released, so a test can still
// print it after a failure. Pass an Assembled that holds no code yet: a buffer already in it would
// be overwritten without a Release.
void assemble(Assembled* a, const char* text, DWORD flags = 0) {
    ID3DXBuffer* errors = nullptr;
    a->hr = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, flags, &a->code, &errors);
    if (errors) {
        a->errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
}

TEST(Shader1x, AssemblesVersionsAndListsTheirTokens) {
    struct Case {
        const char* text;
        DWORD version;
        const char* listed;  // a line the listing holds
    };
    // The listed text is the disassembler's spelling, not the source's: c[a0.x + 4] comes back as
    // c4[a0.x], and the .a masks come back as .w.
    const Case cases[] = {
        {"vs.1.1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c[a0.x + 4]\n", D3DVS_VERSION(1, 1),
         "mov oD0, c4[a0.x]"},
        {"ps.1.1\ntex t0\ntexbem t1, t0\nmul_x2 r0, t1, v0\n", D3DPS_VERSION(1, 1), "mul_x2 r0, t1, v0"},
        {"ps.1.3\ntex t0\ntexm3x2pad t1, t0_bx2\ntexm3x2depth t2, t0_bx2\nmov r0, t0\n", D3DPS_VERSION(1, 3),
         "texm3x2depth t2, t0_bx2"},
        {"ps.1.4\ntexcrd r1.rgb, t1\nphase\ntexld r0, r1\nmul r0.rgb, r0, v0\n+mov r0.a, v0.a\n", D3DPS_VERSION(1, 4),
         "+mov r0.w, v0.w"},
    };
    for (const Case& c : cases) {
        Assembled a;
        assemble(&a, c.text);
        ASSERT_EQ(a.hr, S_OK) << c.text << a.errors;
        EXPECT_EQ(D3DXGetShaderVersion(a.tokens()), c.version) << c.text;
        ID3DXBuffer* listing = nullptr;
        ASSERT_EQ(D3DXDisassembleShader(a.tokens(), FALSE, nullptr, &listing), S_OK);
        const std::string out = static_cast<const char*>(listing->GetBufferPointer());
        listing->Release();
        EXPECT_NE(out.find(c.listed), std::string::npos) << out;
    }
}

TEST(Shader1x, RefusesInvalidCodeUnlessValidationIsSkipped) {
    // A temp read before any instruction wrote it, and a texture instruction after arithmetic.
    for (const char* text : {"ps.1.1\nmov r0, r1\n", "ps.1.1\nmov r0, c0\ntex t0\n"}) {
        Assembled refused;
        assemble(&refused, text);
        EXPECT_EQ(refused.hr, D3DXERR_INVALIDDATA) << text;
        EXPECT_NE(refused.errors.find("error X5000"), std::string::npos) << refused.errors;
        Assembled skipped;
        // The same text with only the flag changed: S_OK here shows that the refusal above came
        // from validation and not from a syntax the assembler cannot read.
        assemble(&skipped, text, D3DXSHADER_SKIPVALIDATION);
        EXPECT_EQ(skipped.hr, S_OK) << text << skipped.errors;
    }
}

TEST(Shader1x, Vs11InputSemanticsAreItsDeclarations) {
    Assembled a;
    assemble(&a, "vs.1.1\ndcl_position v0\ndcl_texcoord1 v3\nmov oPos, v0\nmov oT0, v3\n");
    ASSERT_EQ(a.hr, S_OK) << a.errors;
    D3DXSEMANTIC s[MAXD3DDECLLENGTH] = {};
    UINT count = 0;
    ASSERT_EQ(D3DXGetShaderInputSemantics(a.tokens(), s, &count), D3D_OK);
    ASSERT_EQ(count, 2u);
    // Entries follow the declarations, not the register numbers: v3 is the second one declared, so
    // it lands in s[1], and the 1 of dcl_texcoord1 becomes its UsageIndex.
    EXPECT_EQ(s[0].Usage, static_cast<UINT>(D3DDECLUSAGE_POSITION));
    EXPECT_EQ(s[1].Usage, static_cast<UINT>(D3DDECLUSAGE_TEXCOORD));
    EXPECT_EQ(s[1].UsageIndex, 1u);
}

}  // namespace
