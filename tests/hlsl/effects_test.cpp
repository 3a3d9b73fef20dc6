// Effect files compiled one entry point at a time: techniques, passes, states, annotations,
// state objects and constant buffers around the entry parse and leave its code alone; the
// constant buffers' members are globals at their packoffset. Also the source text itself:
// a byte-order mark before it and NULs after it.
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

// Binary mode hands the compiler the bytes as they are on disk, line ends included. A file that
// cannot be opened gives an empty string instead of an error, so callers notice it only through a
// check or a failed compile.
std::string read_effect(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/hlsl/shaders/effects/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Finds the register through the dcl instruction that carries the usage, so tests need not assume
// the order in which the compiler hands out input registers. When nothing matches it records a
// failure and returns 0; the test then goes on with register 0 but is already marked as failed.
int input_register(const Compiled& c, sm2::DeclUsage usage, int index) {
    for (const sm2::Instruction& i : c.program.instructions)
        if (i.op == sm2::Opcode::Dcl && i.dst.reg.type == sm2::RegType::Input && i.decl.usage == usage &&
            i.decl.usage_index == index)
            return static_cast<int>(i.dst.reg.index);
    ADD_FAILURE() << "no input declared for the usage";
    return 0;
}

// A set drops table order, so comparisons depend only on which constants are listed.
std::set<std::string> names(const sm2::ConstantTable& t) {
    std::set<std::string> n;
    for (const sm2::ConstantInfo& c : t.constants) n.insert(c.name);
    return n;
}

// Every entry point of the corpus, with the constants its table must list: exactly those
// the entry reads, never a string, a texture or a state object.
TEST(Effects, CorpusEntryPointsCompileWithOnlyWhatTheyRead) {
    // A leading $ in the expected names marks a uniform parameter of the entry function, as
    // opposed to a global; SamplerNamedTextureIsAVariable below shows the same with its parameter
    // Sampler, listed as $Sampler.
    struct Entry {
        const char* file;
        const char* entry;
        const char* profile;
        std::set<std::string> constants;
    } entries[] = {
        {"lit_mesh.fx", "RenderSceneVS", "vs_2_0",
         {"g_mWorld", "g_mWorldViewProjection", "g_vEyePos", "g_LightDir", "g_LightDiffuse", "g_MaterialDiffuse",
          "g_fTime", "$bAnimate"}},
        {"lit_mesh.fx", "RenderScenePS", "ps_2_0",
         {"g_LightDir", "g_fShininess", "g_MaterialSpecular", "MeshTextureSampler", "$bTexture"}},
        {"bloom.fx", "VS_Quad", "vs_2_0", {"g_TexelSize"}},
        {"bloom.fx", "PS_BrightPass", "ps_2_0", {"SceneSampler", "g_BrightThreshold"}},
        {"bloom.fx", "PS_Blur", "ps_2_0", {"BlurSampler", "g_TexelSize", "$direction"}},
        {"bloom.fx", "PS_Combine", "ps_2_0", {"SceneSampler", "BlurSampler", "g_BaseIntensity", "g_BloomIntensity"}},
        {"terrain10.fx", "VS", "vs_2_0", {"g_mWorldViewProj", "g_vLightDir", "g_fAmbient", "g_fFogStart", "g_fFogEnd"}},
        {"terrain10.fx", "PS", "ps_2_0", {"samDiffuse9", "g_vFogColor"}},
        {"fixed_states.fx", "vs_main", "vs_2_0", {"WorldViewProj"}},
        {"fixed_states.fx", "ps_main", "ps_2_0", {"Texture", "DetailSampler", "Tint"}},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(std::string(e.file) + " " + e.entry);
        std::string src = read_effect(e.file);
        // Stops here when the corpus file is not found, which is clearer than the compile error an
        // empty source would lead to.
        ASSERT_FALSE(src.empty());
        Compiled c = compile(src, e.profile, {}, e.entry);
        ASSERT_TRUE(c.ok) << c.result.messages;
        // Success is not enough: the corpus must also compile without a single warning.
        EXPECT_EQ(c.result.messages, "");
        // Set equality fails in both directions, for a constant the entry reads but the table
        // lacks and for one listed without being read.
        EXPECT_EQ(names(c.table), e.constants);
    }
}

// packoffset(cN) is the member's first register, and the program reads it from there.
TEST(Effects, ConstantBufferMembersLiveAtTheirPackoffset) {
    std::string src = read_effect("terrain10.fx");
    Compiled vs = compile(src, "vs_2_0", {}, "VS");
    ASSERT_TRUE(vs.ok) << vs.result.messages;
    // The matrix fills c0 to c3 and the fog values sit at c4 and c6, which leaves c5 as the one
    // hole below c7.
    const std::map<std::string, int> placed = {{"g_mWorldViewProj", 0}, {"g_fFogStart", 4}, {"g_fFogEnd", 6}};
    for (const auto& [name, reg] : placed) {
        const sm2::ConstantInfo* c = find(vs.table, name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(c->index, reg) << name;
    }
    EXPECT_EQ(find(vs.table, "g_mWorldViewProj")->count, 4);
    for (const char* free : {"g_vLightDir", "g_fAmbient"}) {  // placed around the fixed ones
        int reg = find(vs.table, free)->index;
        // Each free constant needs one register, so it may fill the hole at c5 or go after c6. The
        // test accepts either, since the choice belongs to the allocator.
        EXPECT_TRUE(reg == 5 || reg > 6) << free << " at c" << reg;
    }
    sm2::Inputs in;
    set(in, vs.table, "g_mWorldViewProj", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 5, 1});
    set(in, vs.table, "g_vLightDir", {0, 1, 0});
    set(in, vs.table, "g_fAmbient", {0.25f});
    set(in, vs.table, "g_fFogStart", {1});
    set(in, vs.table, "g_fFogEnd", {21});
    // Input registers are looked up by usage, while constants are set by name through the table,
    // so the run depends on no fixed register numbers.
    in.v[input_register(vs, sm2::DeclUsage::Position, 0)] = {1, 2, 3, 1};
    in.v[input_register(vs, sm2::DeclUsage::Normal, 0)] = {0, 0.6f, 0.8f, 0};
    in.v[input_register(vs, sm2::DeclUsage::Texcoord, 0)] = {0.125f, 0.75f, 0, 0};
    sm2::Outputs out = run(vs, in);
    // With the position as a row vector, x and y are doubled to 2 and 4, and z becomes 3 * 2 + 5 =
    // 11, the 5 coming from the matrix's last row.
    EXPECT_TRUE(near4(f4(out.pos), {2, 4, 11, 1}));
    // Just the first two components are compared, so the others are replaced by zeros on both
    // sides. The light along y meets the normal's 0.6, and 0.6 + 0.25 ambient gives 0.85.
    F4 shade = f4(out.t[1]);
    EXPECT_TRUE(near4({shade[0], shade[1], 0, 0}, {0.85f, 0.5f, 0, 0}));  // diffuse + ambient, fog (21-11)/(21-1)

    Compiled ps = compile(src, "ps_2_0", {}, "PS");
    ASSERT_TRUE(ps.ok) << ps.result.messages;
    ASSERT_NE(find(ps.table, "g_vFogColor"), nullptr);
    EXPECT_EQ(find(ps.table, "g_vFogColor")->index, 5);
    sm2::Inputs pin;
    set(pin, ps.table, "g_vFogColor", {1, 0, 0, 1});
    pin.t[0] = {0.5f, 0.5f, 0, 0};
    pin.t[1] = {0.8f, 0.25f, 0, 0};
    // The sampler is a stub that returns one colour for any coordinate, so the result depends only
    // on the arithmetic.
    pin.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4&, float) { return sm2::Vec4{0.5f, 1, 0.25f, 1}; };
    // The texel scaled by 0.8 is (0.4, 0.8, 0.2, 0.8). A quarter of it plus three quarters of the
    // fog colour (1, 0, 0, 1) gives (0.85, 0.2, 0.05, 0.95).
    EXPECT_TRUE(near4(f4(run(ps, pin).color[0]), {0.85f, 0.2f, 0.05f, 0.95f}));
}

// Members take the matrix packing in force where they are declared, inside the buffer too.
TEST(Effects, ConstantBufferMembersFollowPackMatrix) {
    const char* src =
        "cbuffer cbTransforms {\n"
        "    float4 g_Offset : packoffset(c0);\n"
        "#pragma pack_matrix(row_major)\n"
        "    float4x4 g_Rows : packoffset(c2);\n"
        "};\n"
        "float4 main() : RESULT { return mul(float4(1, 2, 3, 4), g_Rows) + g_Offset; }\n";
    for (bool ps : {false, true}) {
        SCOPED_TRACE(ps ? "ps_2_0" : "vs_2_0");
        std::string text = src;
        text.replace(text.find("RESULT"), 6, ps ? "COLOR" : "POSITION");
        Compiled c = compile(text, ps ? "ps_2_0" : "vs_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        const sm2::ConstantInfo* m = find(c.table, "g_Rows");
        ASSERT_NE(m, nullptr);
        // The matrix stays at c2 although c1 is left unused between the two members.
        EXPECT_EQ(m->index, 2);
        EXPECT_EQ(m->type.cls, sm2::ParamClass::MatrixRows);
        sm2::Inputs in;
        set(in, c.table, "g_Rows", {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 1, 1, 1, 1});
        set(in, c.table, "g_Offset", {0.5f, 0, 0, -1});
        sm2::Outputs out = run(c, in);
        // As a row vector, (1, 2, 3, 4) times the rows gives (5, 8, 13, 4), and the offset turns
        // that into (5.5, 8, 13, 3). The last row of ones makes the matrix asymmetric: a
        // transposed read would give (1, 4, 9, 10) before the offset, so a packing mistake cannot
        // go unnoticed.
        EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), {5.5f, 8, 13, 3}));
    }
}

TEST(Effects, BloomBrightPassRunsOnItsSampler) {
    Compiled c = compile(read_effect("bloom.fx"), "ps_2_0", {}, "PS_BrightPass");
    ASSERT_TRUE(c.ok) << c.result.messages;
    sm2::Inputs in;
    set(in, c.table, "g_BrightThreshold", {0.6f});
    in.t[0] = {0.25f, 0.5f, 0, 0};
    in.sample = [](uint32_t, sm2::TextureType, const sm2::Vec4&, float) { return sm2::Vec4{0.85f, 0.7f, 1, 0.4f}; };
    // The expected values equal (c - 0.6) / (1 - 0.6) clamped to 0..1: 0.85 gives 0.625, 0.7 gives
    // 0.25, 1 stays 1, and the alpha of 0.4 would be negative and becomes 0.
    EXPECT_TRUE(near4(f4(run(c, in).color[0]), {0.625f, 0.25f, 1, 0}));
}

// Effect declarations around an entry that returns the uniform k: each compiles in both
// profiles and the entry still returns k.
TEST(Effects, EffectSyntaxAroundTheEntryIsIgnored) {
    // The declarations are pasted between k and main. Passes that compile main therefore name a
    // function declared further down, and SetBlendState names a B that is declared nowhere; both
    // must still parse.
    struct Row {
        const char* name;
        const char* decls;
    } rows[] = {
        {"technique with states",
         "technique T { pass P0 { VertexShader = compile vs_2_0 main(); PixelShader = compile ps_2_0 main();"
         " AlphaBlendEnable = TRUE; ZEnable = false; SrcBlend = SrcAlpha; ColorWriteEnable = RED | GREEN; } }"},
        {"keywords in any letter case", "Technique T { Pass P { ZEnable = False; } PASS { } } TECHNIQUE { pAsS p { } }"},
        {"annotations on techniques and passes",
         "technique T < string name = \"x\"; float f = 1; int n = -2; bool b = true; float2 v = {1, 2};"
         " float3 w = float3(1, 2, 3); > { pass P < string s = \"a\" \"b\"; > { } }"},
        {"annotation strings from macros",
         "#define LIGHT_COORDS \"World\"\nfloat4 lamp : POSITION < string Object = \"PointLight0\";"
         " string Space = (LIGHT_COORDS); float UIMin = -10; > = {-0.5f, 2.0f, 1.25f, 1.0f};"},
        {"technique10 and technique11",
         "technique10 T { pass P { SetVertexShader(CompileShader(vs_4_0, main())); SetGeometryShader(NULL);"
         " SetPixelShader(CompileShader(ps_4_0, main())); } } technique11 U { pass { SetBlendState(B, float4(0, 0, 0, 0), 0xFFFFFFFF); } }"},
        {"effect group", "fxgroup G < string s = \"x\"; > { technique11 A { pass P { } } technique11 B { } }"},
        {"shader arguments", "float4 ps(float s) : COLOR { return s; }\n"
                             "technique T { pass P { PixelShader = compile ps_2_0 ps(1.0); VertexShader = NULL; } }"},
        {"indexed states and references",
         "texture t; sampler s; technique T { pass P { Sampler[0] = (s); Texture[1] = <t>; ColorOp[0] = Modulate;"
         " VertexShaderConstant4[0] = <k>; FogColor = { 0.5, 0.5, 0.5, 1.0 }; } }"},
        {"asm shader in a pass", "technique T { pass P { PixelShader = asm { ps_2_0\n def c0, 1, 0, 0, 1\n mov oC0, c0 }; } }"},
        {"sampler_state forms",
         "texture tex; sampler s0 = sampler_state { Texture = <tex>; MinFilter = LINEAR; AddressU = Wrap; };"
         " sampler2D s1 = sampler_state { Texture = (tex); MipMapLodBias = -0.5; BorderColor = 0xFF000000; };"
         " sampler2D s2 { Texture = <tex>; }; SamplerState s3 { Filter = MIN_MAG_MIP_LINEAR; AddressU[0] = Wrap; };"
         " samplerCUBE s4 = sampler_state { texture = <tex>; };"},
        {"state objects", "BlendState b { BlendEnable[0] = FALSE; RenderTargetWriteMask[0] = 0x0F; };"
                          " DepthStencilState d { DepthEnable = TRUE; DepthFunc = LESS_EQUAL; };"
                          " RasterizerState r { CullMode = None; }; blendstate lower { };"},
        {"shader variables", "float4 f() : POSITION { return 0; } VertexShader vs = compile vs_2_0 f();"
                             " PixelShader ps = NULL, ps2; VertexShader table[2] = { compile vs_2_0 f(), NULL };"
                             " PixelShader pa = asm { ps_2_0 mov oC0, c0 };"},
        {"strings", "string s = \"a\"; string t < string u = \"v\"; > = \"w\" \"x\"; string Description;"},
        {"texture spellings", "texture Texture; sampler TextureSampler = sampler_state { Texture = <Texture>; };"
                              " texture a; Texture b; teXture c; texture2D d; Texture2D e; TEXTURE2D f; textureCUBE g;"
                              " Texture2D<float4> h; TextureCube i; Texture3D j;"},
        {"annotations on globals and parameters",
         "float4 g : SEMANTIC < string UIName = \"g\"; >; float4x4 m : WORLD < string Space = \"World\"; > = 1;"
         " float h(float x < string s = \"a\"; >) { return x; }"},
        {"constant buffers", "cbuffer cb : register(b0) { float4 unused; float4 other : packoffset(c7); };"
                             " tbuffer tb { float u2; } cbuffer { struct S { float a; }; float v; };"},
        {"stream output and state blocks",
         "GeometryShader gs = ConstructGSWithSO(CompileShader(gs_4_0, main()), \"POSITION.xyz\");"
         " stateblock sb = stateblock_state { ZEnable = true; };"
         " technique10 T { pass { SetGeometryShader(ConstructGSWithSO(CompileShader(gs_4_0, main()), \"SV_POSITION.xy\")); } }"},
        {"arrays of strings and sampler states, texture slots",
         "string names[2] = {\"a\", \"b\"}; sampler ss[2] = { sampler_state { MinFilter = Linear; },"
         " sampler_state { MinFilter = Point; } }; Texture2D t2 : register(t0); Texture2D ts[2] : register(t1);"},
        {"semicolons after blocks", "technique T { pass P { }; }; cbuffer c { float x; };;"},
    };
    for (const Row& r : rows)
        for (bool ps : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (ps ? " (ps_2_0)" : " (vs_2_0)"));
            // k comes first so that declarations can refer to it, as the indexed states row does
            // with <k>. The newline before main ends any preprocessor line or comment in the row's
            // text.
            std::string src = std::string("float4 k;\n") + r.decls + "\nfloat4 main() : " + (ps ? "COLOR" : "POSITION") +
                              " { return k; }\n";
            Compiled c = compile(src, ps ? "ps_2_0" : "vs_2_0");
            ASSERT_TRUE(c.ok) << c.result.messages;
            // Globals and buffer members that the rows declare, such as lamp or unused, must stay
            // out of the table because main does not read them.
            EXPECT_EQ(names(c.table), std::set<std::string>{"k"});
            sm2::Inputs in;
            set(in, c.table, "k", {0.5f, -1, 2, 0.25f});
            sm2::Outputs out = run(c, in);
            // A run on top of the compile shows that the surrounding declarations changed neither
            // the code nor the register k is read from.
            EXPECT_TRUE(near4(f4(ps ? out.color[0] : out.pos), {0.5f, -1, 2, 0.25f}));
        }
}

// A sampler or texture may carry a type's name (types of objects are read in any letter case,
// so these names are free wherever a variable is expected).
TEST(Effects, SamplerNamedTextureIsAVariable) {
    const char* src =
        "texture texture0;\n"
        "sampler Texture = sampler_state { Texture = <texture0>; };\n"
        "float4 main(float2 uv : TEXCOORD0, uniform sampler2D Sampler) : COLOR\n"
        "{ return tex2D(Texture, uv) + tex2D((Sampler), uv) * 2; }\n";
    Compiled c = compile(src, "ps_2_0");
    ASSERT_TRUE(c.ok) << c.result.messages;
    ASSERT_NE(find(c.table, "Texture"), nullptr);
    // A uniform parameter of the entry is listed with a $ before its name, which keeps it apart
    // from globals.
    ASSERT_NE(find(c.table, "$Sampler"), nullptr);
    sm2::Inputs in;
    // The compiler picks the sampler registers, so the stub compares against the one the table
    // reports for Texture instead of assuming s0.
    const uint32_t first = find(c.table, "Texture")->index;
    in.t[0] = {0.25f, 0.5f, 0, 0};
    in.sample = [first](uint32_t s, sm2::TextureType, const sm2::Vec4&, float) {
        return s == first ? sm2::Vec4{1, 0, 0, 1} : sm2::Vec4{0, 1, 0, 0};
    };
    // Texture gives (1, 0, 0, 1) and Sampler twice (0, 1, 0, 0), together (1, 2, 0, 1). Had the
    // two samplers been swapped, the result would be (2, 1, 0, 2), so the factor of 2 tells them
    // apart.
    EXPECT_TRUE(near4(f4(run(c, in).color[0]), {1, 2, 0, 1}));
}

// The expected message includes the file name, line, column and error number, so a row pins where
// the error is reported as well as its wording.
struct Bad {
    const char* name;
    const char* source;
    const char* message;  // the first line of the messages
};

// Compares only the first line of the messages, leaving later diagnostics free to change. When
// there is no newline, find returns npos and substr takes the whole text, so a single unterminated
// line works too.
void expect_rejected(const Bad& b) {
    SCOPED_TRACE(b.name);
    Compiled c = compile(b.source, "ps_2_0");
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.result.messages.substr(0, c.result.messages.find('\n')), b.message);
}

// Positions are those of the token at which parsing fails, which can lie after the actual mistake:
// the unterminated annotation is read on into the next line, takes float4 main as another
// annotation and fails at its parenthesis, at 2,12. The two rows with technique inside a function
// differ in their message because the lower-case word is a keyword there, while the capitalised
// one is read as an ordinary identifier.
TEST(Effects, MalformedEffectSyntaxIsRejectedWhereItGoesWrong) {
    const Bad rows[] = {
        {"technique inside a function", "float4 main() : COLOR { technique T { pass P { } } return 1; }",
         "test.hlsl(1,25): error X3000: syntax error: unexpected token 'technique'"},
        {"capitalised technique inside a function", "float4 main() : COLOR { Technique T { } return 1; }",
         "test.hlsl(1,25): error X3000: unrecognized identifier 'Technique'"},
        {"pass outside a technique", "pass P { }\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,1): error X3000: unrecognized identifier 'pass'"},
        {"unterminated annotation", "float4 k < string s = \"x\";\nfloat4 main() : COLOR { return k; }",
         "test.hlsl(2,12): error X3000: syntax error: unexpected token '('"},
        {"annotation without its semicolon", "float4 k < string s = \"x\" >;\nfloat4 main() : COLOR { return k; }",
         "test.hlsl(1,27): error X3000: syntax error: unexpected token '>'"},
        {"annotation without a type", "float4 k < s = 1; >;\nfloat4 main() : COLOR { return k; }",
         "test.hlsl(1,12): error X3000: syntax error: unexpected token 's'"},
        {"state without a value", "technique T { pass P { ZEnable; } }\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,31): error X3000: syntax error: unexpected token ';'"},
        {"declaration inside a technique", "technique T { float4 x; }\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,15): error X3000: syntax error: unexpected token 'float4'"},
        {"compile without a function", "technique T { pass { PixelShader = compile ps_2_0; } }\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,50): error X3000: syntax error: unexpected token ';'"},
        {"arithmetic on a compiled shader",
         "technique T { pass { PixelShader = compile ps_2_0 main() + 1; } }\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,58): error X3000: syntax error: unexpected token '+'"},
        {"sampler_state for a number", "float4 k = sampler_state { MinFilter = LINEAR; };\nfloat4 main() : COLOR { return k; }",
         "test.hlsl(1,12): error X3017: cannot initialize 'float4' with sampler_state"},
        {"unterminated technique", "float4 main() : COLOR { return 1; }\ntechnique T { pass P { }",
         "test.hlsl(2,25): error X3000: syntax error: unexpected end of file"},
        {"sampler state without its semicolon",
         "texture t; sampler s = sampler_state { Texture = <t> };\nfloat4 main() : COLOR { return 1; }",
         "test.hlsl(1,54): error X3000: syntax error: unexpected token '}'"},
        {"unterminated constant buffer", "float4 main() : COLOR { return 1; }\ncbuffer cb { float4 a;",
         "test.hlsl(2,23): error X3000: syntax error: unexpected end of file"},
        {"two members packed at one register read by the shader",
         "cbuffer cb { float a : packoffset(c4); float b : packoffset(c4.x); }\nfloat4 main() : COLOR { return a + b; }",
         "test.hlsl(1,46): error X4500: overlapping register semantics not yet implemented 'c4'"},
        {"packoffset outside c registers", "cbuffer cb { float4 a : packoffset(b1); }\nfloat4 main() : COLOR { return a; }",
         "test.hlsl(1,36): error X3530: invalid packoffset specification, expected c<register>[.x|.y|.z|.w]"},
        {"packoffset with a bad component", "cbuffer cb { float a : packoffset(c1.q); }\nfloat4 main() : COLOR { return a; }",
         "test.hlsl(1,35): error X3530: invalid packoffset specification, expected c<register>[.x|.y|.z|.w]"},
    };
    for (const Bad& b : rows) expect_rejected(b);
    // Nesting in states is bounded like nesting in expressions, not followed down the stack.
    const std::string deep = "technique T { pass { FogColor = " + std::string(100000, '{') + "0" +
                             std::string(100000, '}') + "; } }\nfloat4 main() : COLOR { return 1; }";
    // The 100000 nested braces must come back as an ordinary failed compile; unbounded recursion
    // would end the whole test run instead.
    Compiled c = compile(deep, "ps_2_0");
    EXPECT_FALSE(c.ok);
    // The message is searched for without its position, so the test does not depend on the exact
    // nesting limit. The printed text is cut to 200 characters to keep a failure readable.
    EXPECT_NE(c.result.messages.find("error X3000: syntax error: statements or expressions nest too deeply"),
              std::string::npos)
        << c.result.messages.substr(0, 200);
}

// A constant table says which register a constant starts at but not which component: a
// member packed at c1.y could not be set through it, so it is refused rather than placed.
TEST(Effects, PackoffsetPastTheXComponentIsRefusedForShaderModel2Tables) {
    expect_rejected({"float at c1.y", "cbuffer cb { float4 a; float b : packoffset(c1.y); }\nfloat4 main() : COLOR { return b; }",
                     "test.hlsl(1,45): error X3530: packoffset(c1.y): a shader model 2 constant cannot start past the x "
                     "component of its register"});
    // The rule also holds for a packoffset on a global outside a constant buffer, and for a vector
    // that would still fit in the rest of the register.
    expect_rejected({"float2 at c0.z", "float2 g : packoffset(c0.z);\nfloat4 main() : COLOR { return g.xyxy; }",
                     "test.hlsl(1,23): error X3530: packoffset(c0.z): a shader model 2 constant cannot start past the x "
                     "component of its register"});
    // Writing .x out is the same as leaving the component off, since the constant still starts at
    // its register.
    Compiled x = compile("cbuffer cb { float b : packoffset(c3.x); }\nfloat4 main() : COLOR { return b; }", "ps_2_0");
    ASSERT_TRUE(x.ok) << x.result.messages;
    EXPECT_EQ(find(x.table, "b")->index, 3);
}

// Serves includes from memory, so that tests can put bytes in a header that would be awkward to
// keep in a file on disk.
class Memory final : public hlsl::IncludeHandler {
public:
    std::map<std::string, std::string> files;
    // Looks the name up exactly as written and ignores the other two inputs, so there is no search
    // path. An unknown name returns false and leaves the text untouched.
    bool open(bool, const std::string& name, const std::string&, std::string* text) override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        *text = it->second;
        return true;
    }
};

// A byte-order mark before the text and NULs after it are not part of the source; a NUL
// anywhere else is an error at its place.
TEST(Source, ByteOrderMarkAndTrailingNulsAreSkipped) {
    const std::string body = "float4 k;\nfloat4 main() : COLOR { return k; }\n";
    // Kept as a literal of its own: a hex escape takes in every hex digit that follows, so writing
    // float4 straight after \xBF would make the f part of the escape.
    const std::string bom = "\xEF\xBB\xBF";
    // The source has to be a std::string, because a plain character pointer would end at the first
    // NUL and the trailing ones would not reach the compiler.
    struct Row {
        const char* name;
        std::string source;
    } good[] = {
        {"byte-order mark", bom + body},
        {"byte-order mark then a directive", bom + "#define K k\nfloat4 k; float4 main() : COLOR { return K; }"},
        {"one trailing NUL", body + std::string(1, '\0')},
        {"trailing NULs without a newline", bom + "float4 k; float4 main() : COLOR { return k; }" + std::string(3, '\0')},
        {"byte-order mark in an included file", "#include \"bom.h\"\nfloat4 main() : COLOR { return k; }"},
    };
    for (const Row& r : good) {
        SCOPED_TRACE(r.name);
        Memory files;
        // The header has both a mark in front and a NUL at its end, so both must be skipped per
        // file and not just for the main source. Only the last row includes it.
        files.files["bom.h"] = bom + "float4 k;\n" + std::string(1, '\0');
        hlsl::Options o;
        o.profile = "ps_2_0";
        // The options hold a plain pointer, so files has to outlive the compile call below.
        o.include = &files;
        hlsl::Result res = hlsl::compile(r.source, "test.hlsl", o);
        EXPECT_TRUE(res.ok) << res.messages;
        EXPECT_EQ(res.messages, "");
    }
    using namespace std::string_literals;
    // The s suffix builds the string with its full length, so the NUL inside it survives. The
    // space after \0 matters as well: a digit there would become part of the octal escape. The NUL
    // follows the eight characters of the indented return, hence column 9.
    const struct {
        const char* name;
        std::string source;
        const char* message;
    } bad[] = {
        {"NUL inside the text", "float4 main() : COLOR {\n  return\0 1; }"s,
         "test.hlsl(2,9): error X3000: syntax error: unexpected NUL character"},
        {"byte-order mark after the start", "float4 k;\xEF\xBB\xBF\nfloat4 main() : COLOR { return k; }"s,
         "test.hlsl(1,10): error X3000: syntax error: unexpected token '\\xef'"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        hlsl::Options o;
        o.profile = "ps_2_0";
        hlsl::Result res = hlsl::compile(b.source, "test.hlsl", o);
        EXPECT_FALSE(res.ok);
        // The stray mark is reported by its first byte alone, at column 10, right after the nine
        // characters of the declaration.
        EXPECT_EQ(res.messages.substr(0, res.messages.find('\n')), b.message);
    }
}

}  // namespace
