// The D3DX entry points over the compiler: D3DXCompileShader(FromFileA), the buffers and
// constant tables they return, and the Set calls as the device's constant registers see them.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../d3dx9_font/soft_device.h"
#include "journal.h"
#include "scratch.h"
#include "sm2.h"

namespace {

// Drives the D3DX shader functions from source text to registers: a shader is compiled, constants
// are looked up in the table it returns, Set calls write them to a SoftDevice, and the registers
// are read back. A Compiled owns the interfaces one compile returns, compile fills it from a
// source in memory, and desc_of turns a handle or a name into a description. Tests about files
// first write them into a Scratch directory and compile by path. Other tests cover messages,
// assembly and the journal, which has to be recording before the calls it should hold.
const char* const kVertex = R"(
    float4x4 modelViewProj;
    float4 lightPos;
    struct Light { float3 pos; float4 color; } light;
    float4 pal[3];
    float weights[2] = { 0.25, 0.75 };
    float4 main(float4 p : POSITION, out float4 c : COLOR0) : POSITION {
        c = lightPos + light.color + float4(light.pos, 0) + pal[2] + weights[1];
        return mul(modelViewProj, p);
    }
)";

// The two samplers are expected in s0 and s1 in the order declared here, and the scalar kC serves
// as the constant that is not a sampler.
const char* const kPixel = R"(
    sampler2D decal;
    sampler2D bump;
    float kC, kL;
    float4 main(float2 t : TEXCOORD0) : COLOR { return tex2D(decal, t) * kC + tex2D(bump, t) * kL; }
)";

// Owns the three interfaces through raw pointers and releases them when the test's scope ends,
// also after a failed ASSERT. It is filled in place and passed by reference, because a copy would
// hold the same pointers and release them a second time.
struct Compiled {
    HRESULT hr;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    // Each pointer is checked because a failed compile leaves code and table null, a compile
    // without messages leaves errors null, and some calls ask for no table.
    ~Compiled() {
        if (code) code->Release();
        if (errors) errors->Release();
        if (table) table->Release();
    }
    // Reads the messages up to their terminator and gives an empty string when there is no buffer,
    // so it can be streamed into an assertion whatever the compile did.
    std::string text() const { return errors ? static_cast<const char*>(errors->GetBufferPointer()) : ""; }
};

// Passes the length without the terminator, no macros and no include handler, so a source given
// here cannot include another file. The entry point has to be called main.
void compile(Compiled& c, const char* src, const char* profile) {
    c.hr = D3DXCompileShader(src, static_cast<UINT>(std::strlen(src)), nullptr, nullptr, "main", profile,
                             D3DXSHADER_DEBUG, &c.code, &c.errors, &c.table);
}

// Takes a name as well as a handle, since D3DXHANDLE is a string pointer type. The checks are
// EXPECT and not ASSERT because ASSERT returns without a value and needs a void function; a failed
// lookup therefore yields the zeroed description and the caller goes on.
D3DXCONSTANT_DESC desc_of(ID3DXConstantTable* t, D3DXHANDLE h) {
    D3DXCONSTANT_DESC d{};
    UINT count = 1;
    EXPECT_EQ(t->GetConstantDesc(h, &d, &count), S_OK);
    EXPECT_EQ(count, 1u);
    return d;
}

TEST(D3DXShader, CompileGivesValidCodeAndItsTable) {
    Compiled c;
    compile(c, kVertex, "vs_2_0");
    ASSERT_EQ(c.hr, S_OK) << c.text();
    EXPECT_EQ(c.errors, nullptr);
    std::string why;
    EXPECT_EQ(sm2::validate(static_cast<const uint32_t*>(c.code->GetBufferPointer()), c.code->GetBufferSize(), &why), S_OK)
        << why;
    const DWORD* code = static_cast<const DWORD*>(c.code->GetBufferPointer());
    // The high word 0xFFFE marks a vertex shader and the low word 0x0200 is version 2.0.
    EXPECT_EQ(D3DXGetShaderVersion(code), 0xFFFE0200u);
    // The size is worked out from the tokens alone, so it agrees only if the end token is the last
    // thing in the buffer.
    EXPECT_EQ(D3DXGetShaderSize(code), c.code->GetBufferSize());

    D3DXCONSTANTTABLE_DESC td;
    ASSERT_EQ(c.table->GetDesc(&td), S_OK);
    EXPECT_EQ(td.Version, 0xFFFE0200u);
    // The five are modelViewProj, lightPos, light, pal and weights; the members of light are not
    // counted, as they hang below it.
    EXPECT_EQ(td.Constants, 5u);

    D3DXHANDLE mvp = c.table->GetConstantByName(nullptr, "modelViewProj");
    ASSERT_NE(mvp, nullptr);
    D3DXCONSTANT_DESC d = desc_of(c.table, mvp);
    EXPECT_STREQ(d.Name, "modelViewProj");
    EXPECT_EQ(d.RegisterSet, D3DXRS_FLOAT4);
    EXPECT_EQ(d.RegisterIndex, 0u);
    // A column-major float4x4 takes one register for each of its four columns, and 4 * 4 floats of
    // 4 bytes make the 64 bytes below.
    EXPECT_EQ(d.RegisterCount, 4u);
    EXPECT_EQ(d.Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(d.Type, D3DXPT_FLOAT);
    EXPECT_EQ(d.Rows, 4u);
    EXPECT_EQ(d.Bytes, 64u);
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "missing"), nullptr);
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "pos"), nullptr);  // a member, not top-level

    // Members by parent and by path; elements of an array.
    D3DXHANDLE light = c.table->GetConstantByName(nullptr, "light");
    D3DXHANDLE color = c.table->GetConstantByName(light, "color");
    ASSERT_NE(color, nullptr);
    // pos is a float3 but fills the struct's first register alone, so color starts one register
    // later.
    EXPECT_EQ(desc_of(c.table, color).RegisterIndex, desc_of(c.table, light).RegisterIndex + 1);
    // A path gives the very same handle as a lookup through the parent, so the pointers themselves
    // can be compared.
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "light.color"), color);
    EXPECT_EQ(c.table->GetConstant(light, 0), c.table->GetConstantByName(light, "pos"));
    D3DXHANDLE pal = c.table->GetConstantByName(nullptr, "pal");
    EXPECT_EQ(desc_of(c.table, pal).Elements, 3u);
    D3DXHANDLE pal2 = c.table->GetConstantElement(pal, 2);
    ASSERT_NE(pal2, nullptr);
    // Each float4 element takes one register, so pal[2] lies two after pal[0]. Index 3 is one past
    // the end and gives null.
    EXPECT_EQ(desc_of(c.table, pal2).RegisterIndex, desc_of(c.table, pal).RegisterIndex + 2);
    EXPECT_EQ(desc_of(c.table, pal2).Elements, 1u);
    EXPECT_EQ(c.table->GetConstantElement(pal, 3), nullptr);
    // A name works wherever a handle does.
    EXPECT_EQ(desc_of(c.table, "lightPos").RegisterIndex, desc_of(c.table, c.table->GetConstantByName(nullptr, "lightPos")).RegisterIndex);

    // The table is also embedded in the compiled code, so a second one can be made from the code
    // alone. It is a separate interface with its own release.
    ID3DXConstantTable* again = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(code, &again), S_OK);
    EXPECT_EQ(again->GetBufferSize(), c.table->GetBufferSize());
    again->Release();
}

TEST(D3DXShader, SetCallsWriteTheRegistersTheShaderReads) {
    Compiled c;
    compile(c, kVertex, "vs_2_0");
    ASSERT_EQ(c.hr, S_OK) << c.text();
    SoftDevice device(4, 4);
    D3DXMATRIX m;
    // Fills the matrix with 1 to 16, all different, so a swap of rows and columns shows: m[0][1]
    // is 2 and m[1][0] is 5.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = static_cast<float>(r * 4 + k + 1);
    float regs[4][4];
    // Copies registers into regs from its first row on, whatever the start register is, so regs[0]
    // is the register asked for. regs has room for four.
    auto read = [&](UINT start, UINT count) { device.GetVertexShaderConstantF(start, &regs[0][0], count); };

    // Column-major registers hold columns, so the shader's matrix is the one passed.
    ASSERT_EQ(c.table->SetMatrix(&device, "modelViewProj", &m), S_OK);
    // Register 0 is where modelViewProj lies. After SetMatrix the first register holds the first
    // column, 1, 5, 9, 13; after SetMatrixTranspose it holds 1, 2, 3, 4.
    read(0, 4);
    for (int col = 0; col < 4; ++col)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(regs[col][r], m.m[r][col]);
    ASSERT_EQ(c.table->SetMatrixTranspose(&device, "modelViewProj", &m), S_OK);
    read(0, 4);
    for (int col = 0; col < 4; ++col)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(regs[col][r], m.m[col][r]);

    D3DXVECTOR4 v(1, 2, 3, 1);
    UINT light_reg = desc_of(c.table, "lightPos").RegisterIndex;
    ASSERT_EQ(c.table->SetVector(&device, c.table->GetConstantByName(nullptr, "lightPos"), &v), S_OK);
    read(light_reg, 1);
    EXPECT_EQ(std::vector<float>(regs[0], regs[0] + 4), (std::vector<float>{1, 2, 3, 1}));

    // A float array spends a whole register on each element and keeps the value in x, so 5 and 6
    // land in the x of two neighbouring registers and not side by side in one.
    UINT w = desc_of(c.table, "weights").RegisterIndex;
    const float ws[2] = {5, 6};
    ASSERT_EQ(c.table->SetFloatArray(&device, "weights", ws, 2), S_OK);
    read(w, 2);
    EXPECT_EQ(regs[0][0], 5);
    EXPECT_EQ(regs[1][0], 6);
    // The defaults have to replace the 5 and 6 just written, so this also shows that they come
    // from the shader's initialiser and not from an earlier call.
    ASSERT_EQ(c.table->SetDefaults(&device), S_OK);
    read(w, 2);
    EXPECT_EQ(regs[0][0], 0.25f);
    EXPECT_EQ(regs[1][0], 0.75f);

    const D3DXVECTOR4 pals[3] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 4, 5, 6}};
    UINT p = desc_of(c.table, "pal").RegisterIndex;
    ASSERT_EQ(c.table->SetVectorArray(&device, "pal", pals, 3), S_OK);
    read(p + 2, 1);
    EXPECT_EQ(std::vector<float>(regs[0], regs[0] + 4), (std::vector<float>{3, 4, 5, 6}));
    // An element can be named by its index inside the string. The single float goes to x of the
    // second register of pal.
    ASSERT_EQ(c.table->SetFloat(&device, "pal[1]", 9), S_OK);
    read(p + 1, 1);
    EXPECT_EQ(regs[0][0], 9);

    // The seven floats are packed as in a C struct, three for pos and four for color. Registers
    // are not packed that way: color starts a new one, so the first register ends in a 0 and eight
    // floats are compared.
    const float lc[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_EQ(c.table->SetValue(&device, "light", lc, sizeof lc), S_OK);
    read(desc_of(c.table, "light").RegisterIndex, 2);
    EXPECT_EQ(std::vector<float>(&regs[0][0], &regs[0][0] + 8), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 7}));
    // lightPos is a float register, so the int arrives converted as 7.0 and the TRUE below as 1.0,
    // not as integer bits.
    ASSERT_EQ(c.table->SetInt(&device, "lightPos", 7), S_OK);
    read(light_reg, 1);
    EXPECT_EQ(regs[0][0], 7);
    ASSERT_EQ(c.table->SetBool(&device, "lightPos", TRUE), S_OK);
    read(light_reg, 1);
    EXPECT_EQ(regs[0][0], 1);

    // Misuse is the API's error, never a crash.
    EXPECT_EQ(c.table->SetMatrix(&device, "lightPos", &m), D3DERR_INVALIDCALL);
    // An unknown name is passed where a handle is expected and has to be turned down, as are the
    // null device and the null outputs after it.
    EXPECT_EQ(c.table->SetVector(&device, "nothing", &v), D3DERR_INVALIDCALL);
    EXPECT_EQ(c.table->SetFloat(nullptr, "lightPos", 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(c.table->GetConstantDesc("nothing", nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST(D3DXShader, SamplersAndPixelConstants) {
    Compiled c;
    compile(c, kPixel, "ps_2_0");
    ASSERT_EQ(c.hr, S_OK) << c.text();
    SoftDevice device(4, 4);
    D3DXHANDLE decal = c.table->GetConstantByName(nullptr, "decal");
    D3DXCONSTANT_DESC d = desc_of(c.table, decal);
    EXPECT_EQ(d.RegisterSet, D3DXRS_SAMPLER);
    EXPECT_EQ(d.RegisterIndex, 0u);
    EXPECT_EQ(d.Type, D3DXPT_SAMPLER2D);
    EXPECT_EQ(c.table->GetSamplerIndex(decal), 0u);
    EXPECT_EQ(c.table->GetSamplerIndex("bump"), 1u);
    // A constant that is not a sampler has no sampler index; the result is unsigned, so -1 is
    // compared as a UINT.
    EXPECT_EQ(c.table->GetSamplerIndex("kC"), static_cast<UINT>(-1));
    ASSERT_EQ(c.table->SetFloat(&device, "kL", 0.5f), S_OK);
    float r[4];
    // The table came from a ps_2_0 shader, so SetFloat writes the pixel constants, which are
    // separate from the vertex constants read in the test above.
    device.GetPixelShaderConstantF(desc_of(c.table, "kL").RegisterIndex, r, 1);
    EXPECT_EQ(r[0], 0.5f);
}

TEST(D3DXShader, AShaderWithoutConstantsStillHasATable) {
    Compiled c;
    compile(c, "float4 main(float4 col : COLOR0) : COLOR { return col; }", "ps_2_0");
    ASSERT_EQ(c.hr, S_OK) << c.text();
    // Callers may use the table without a null check after a successful compile, even when it
    // describes nothing. Lookups in it then give null.
    ASSERT_NE(c.table, nullptr);
    D3DXCONSTANTTABLE_DESC d;
    ASSERT_EQ(c.table->GetDesc(&d), S_OK);
    EXPECT_EQ(d.Constants, 0u);
    // The high word 0xFFFF marks a pixel shader, where the vertex shader above had 0xFFFE.
    EXPECT_EQ(d.Version, 0xFFFF0200u);
    EXPECT_EQ(c.table->GetConstantByName(nullptr, "decal"), nullptr);
    EXPECT_EQ(c.table->GetConstant(nullptr, 0), nullptr);
}

TEST(D3DXShader, ErrorsAndWarnings) {
    Compiled bad;
    compile(bad, "float4 main() : COLOR { return 1 }", "ps_2_0");
    EXPECT_EQ(bad.hr, E_FAIL);
    EXPECT_EQ(bad.code, nullptr);
    EXPECT_EQ(bad.table, nullptr);
    ASSERT_NE(bad.errors, nullptr);
    // A source from memory is called "memory" in messages, and columns count from 1: the brace
    // that stands where a semicolon was expected is the 34th character.
    EXPECT_EQ(bad.text(), "memory(1,34): error X3000: syntax error: unexpected token '}'\n");
    EXPECT_EQ(bad.errors->GetBufferSize(), bad.text().size() + 1);  // NUL-terminated

    Compiled warned;
    // A warning leaves the result at S_OK and the code in place but still fills the errors buffer,
    // so a non-null buffer alone does not mean failure.
    compile(warned, "float4 main(float4 p : POSITION) : POSITION { float2 v = p; return v.xyxy; }", "vs_2_0");
    EXPECT_EQ(warned.hr, S_OK);
    EXPECT_NE(warned.code, nullptr);
    EXPECT_EQ(warned.text(), "memory(1,58): warning X3206: implicit truncation of vector type\n");

    Compiled none;
    // All three outputs may be null, which compiles only for the result. A null source is refused
    // instead.
    none.hr = D3DXCompileShader(kPixel, static_cast<UINT>(std::strlen(kPixel)), nullptr, nullptr, "main", "ps_2_0", 0,
                                nullptr, nullptr, nullptr);
    EXPECT_EQ(none.hr, S_OK);
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, "main", "ps_2_0", 0, nullptr, nullptr, nullptr),
              D3DERR_INVALIDCALL);

    Compiled missing;
    missing.hr = D3DXCompileShaderFromFileA("no_such_shader.cg", nullptr, nullptr, "main", "vs_2_0", D3DXSHADER_DEBUG,
                                            &missing.code, &missing.errors, &missing.table);
    // Only failure is required here, not one particular code, but the message has to name the file
    // that could not be opened.
    EXPECT_LT(missing.hr, 0);
    EXPECT_EQ(missing.code, nullptr);
    EXPECT_NE(missing.text().find("no_such_shader.cg"), std::string::npos) << missing.text();
}

TEST(D3DXShader, FilesAndIncludes) {
    Scratch dir;
    dir.write("common.h", "float4 tint() { return float4(1, 0.5, 0.25, 1); }\n");
    const std::string uses = dir.write("uses_include.cg", "#include \"common.h\"\nfloat4 main() : COLOR { return tint(); }\n");
    Compiled f;  // with no handler, the include is found beside the file
    f.hr = D3DXCompileShaderFromFileA(uses.c_str(), nullptr, nullptr, "main", "ps_2_0", D3DXSHADER_DEBUG, &f.code,
                                      &f.errors, &f.table);
    EXPECT_EQ(f.hr, S_OK) << f.text();
    const std::string plain_file = dir.write("plain.cg", "float4 tint;\nfloat4 main() : COLOR { return tint; }\n");
    Compiled plain;
    plain.hr = D3DXCompileShaderFromFileA(plain_file.c_str(), nullptr, nullptr, "main", "ps_2_0", D3DXSHADER_DEBUG, &plain.code,
                                          &plain.errors, &plain.table);
    EXPECT_EQ(plain.hr, S_OK) << plain.text();
    EXPECT_NE(plain.table->GetConstantByName(nullptr, "tint"), nullptr);

    // Serves the same text for each name it is asked for and notes the names. The text is a
    // member, so the pointer given out by Open stays valid after Open returns, and Close has
    // nothing to free.
    struct Handler : ID3DXInclude {
        std::string asked;
        std::string text = "#define K 2\n";
        HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
            asked += name;
            *data = text.data();
            *bytes = static_cast<UINT>(text.size());
            return S_OK;
        }
        HRESULT Close(LPCVOID) override { return S_OK; }
    } handler;
    const char* src = "#include <k.h>\nfloat4 main() : COLOR { return K; }";
    Compiled h;
    h.hr = D3DXCompileShader(src, static_cast<UINT>(std::strlen(src)), nullptr, &handler, "main", "ps_2_0", 0, &h.code,
                             &h.errors, &h.table);
    EXPECT_EQ(h.hr, S_OK) << h.text();
    // Names are appended, so equality shows that k.h was opened once and that the angle brackets
    // are not part of the name.
    EXPECT_EQ(handler.asked, "k.h");

    // The list has no length of its own; the pair of nulls ends it.
    const D3DXMACRO macros[] = {{"K", "3"}, {nullptr, nullptr}};
    const char* src2 = "float4 main() : COLOR { return K; }";
    Compiled m;
    m.hr = D3DXCompileShader(src2, static_cast<UINT>(std::strlen(src2)), macros, nullptr, "main", "ps_2_0", 0, &m.code,
                             &m.errors, nullptr);
    EXPECT_EQ(m.hr, S_OK) << m.text();
    Compiled no_handler;
    // The same source that compiled with the handler now fails at its first line, since nothing
    // can supply the include.
    compile(no_handler, src, "ps_2_0");
    EXPECT_EQ(no_handler.text(), "memory(1,1): error X1507: failed to open source file: 'k.h'\n");
}

// With no handler, D3DXCompileShaderFromFileA opens "x" beside the file that includes it, as
// D3DX does, however deep; from memory there is no file to be beside.
TEST(D3DXShader, IncludesAreFoundBesideTheIncludingFile) {
    Scratch dir;
    dir.write("lib/colors.h", "#include \"detail/base.h\"\nfloat4 tint() { return base() * 2; }\n");
    dir.write("lib/detail/base.h", "static const float4 kBase = float4(0.25, 0.125, 0.5, 0.5);\nfloat4 base() { return kBase; }\n");
    dir.write("fx/detail/base.h", "float4 base() { return 0; }\n");  // what a lookup beside the top file finds
    const std::string top = dir.write("fx/main.fx", "#include \"../lib/colors.h\"\nfloat4 main() : COLOR { return tint(); }\n");
    Compiled c;
    c.hr = D3DXCompileShaderFromFileA(top.c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &c.code, &c.errors, &c.table);
    ASSERT_EQ(c.hr, S_OK) << c.text();
    // Compiling alone would not tell which base.h was used, so the program is run and its colour
    // compared.
    sm2::Program program;
    std::string why;
    ASSERT_EQ(sm2::validate(static_cast<const uint32_t*>(c.code->GetBufferPointer()), c.code->GetBufferSize(), &why, &program),
              S_OK) << why;
    sm2::Inputs in;
    sm2::Outputs out;
    ASSERT_TRUE(sm2::execute(program, in, &out, &why)) << why;
    // base() from lib/detail gives 0.25, 0.125, 0.5, 0.5 and tint() doubles it. The base.h under
    // fx would have given zeros.
    EXPECT_EQ(out.color[0], (sm2::Vec4{0.5f, 0.25f, 1, 1}));

    // After #line names another file, includes are still found beside the file read; a
    // backslash separates folders as on Windows.
    const std::string renamed = dir.write("fx/renamed.fx", "#line 20 \"elsewhere/other.fx\"\n#include \"..\\lib\\colors.h\"\n"
                                                           "float4 main() : COLOR { return tint(); }\n");
    Compiled r;
    r.hr = D3DXCompileShaderFromFileA(renamed.c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &r.code, &r.errors, nullptr);
    EXPECT_EQ(r.hr, S_OK) << r.text();

    const std::string missing = dir.write("fx/missing.fx", "#include \"nowhere.h\"\nfloat4 main() : COLOR { return 1; }\n");
    Compiled m;
    m.hr = D3DXCompileShaderFromFileA(missing.c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &m.code, &m.errors, nullptr);
    EXPECT_EQ(m.hr, E_FAIL);
    // The message starts with the path exactly as it was passed in, and the position is that of
    // the directive.
    EXPECT_EQ(m.text(), missing + "(1,1): error X1507: failed to open source file: 'nowhere.h'\n");
}

// A length that counts the terminator, as sizeof of a string gives it, compiles as on
// Windows; so does a file that ends in a NUL. A NUL before the end stays an error.
TEST(D3DXShader, ATrailingNulIsNotPartOfTheSource) {
    // It has to be an array and not a pointer, so that sizeof gives the text's length plus its
    // terminator.
    static const char src[] = "float4 k;\nfloat4 main() : COLOR { return k; }";
    Compiled c;
    c.hr = D3DXCompileShader(src, sizeof(src), nullptr, nullptr, "main", "ps_2_0", 0, &c.code, &c.errors, &c.table);
    EXPECT_EQ(c.hr, S_OK) << c.text();
    EXPECT_NE(c.table->GetConstantByName(nullptr, "k"), nullptr);

    Scratch dir;
    // The file starts with the UTF-8 byte order mark and ends in a NUL, and neither may reach the
    // parser.
    const std::string file = dir.write("nul.fx", std::string("\xEF\xBB\xBF") + src + std::string(1, '\0'));
    Compiled f;
    f.hr = D3DXCompileShaderFromFileA(file.c_str(), nullptr, nullptr, "main", "ps_2_0", 0, &f.code, &f.errors, nullptr);
    EXPECT_EQ(f.hr, S_OK) << f.text();

    // The NUL follows 23 characters, hence column 24. Passing sizeof matters here, because strlen
    // would stop at the NUL and hide the rest.
    static const char inner[] = "float4 main() : COLOR {\0 return 1; }";
    Compiled bad;
    bad.hr = D3DXCompileShader(inner, sizeof(inner), nullptr, nullptr, "main", "ps_2_0", 0, &bad.code, &bad.errors, nullptr);
    EXPECT_EQ(bad.hr, E_FAIL);
    EXPECT_EQ(bad.text(), "memory(1,24): error X3000: syntax error: unexpected NUL character\n");
}

TEST(D3DXShader, AssembleAndDisassemble) {
    const char* text = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors), S_OK);
    ID3DXBuffer* listing = nullptr;
    ASSERT_EQ(D3DXDisassembleShader(static_cast<const DWORD*>(code->GetBufferPointer()), FALSE, nullptr, &listing), S_OK);
    std::string out = static_cast<const char*>(listing->GetBufferPointer());
    EXPECT_NE(out.find("mov oPos, v0"), std::string::npos) << out;
    listing->Release();
    code->Release();
    if (errors) errors->Release();
    // The length 16 covers both lines, 7 and 9 characters with their newlines. The interfaces from
    // the first call were released above, so the two pointers can be filled again.
    EXPECT_EQ(D3DXAssembleShader("vs_2_0\nbogus r0\n", 16, nullptr, nullptr, 0, &code, &errors), D3DXERR_INVALIDDATA);
    ASSERT_NE(errors, nullptr);
    errors->Release();

    // Macros and conditions apply to assembly too.
    const char* with_macros = "vs_2_0\n#define SRC v0\ndcl_position SRC\n#ifdef DOUBLE\nadd oPos, SRC, SRC\n#else\nmov oPos, SRC\n#endif\n";
    // A macro without a value still counts as defined, so the #ifdef takes the add line and SRC
    // becomes v0 in each operand.
    const D3DXMACRO defs[] = {{"DOUBLE", nullptr}, {nullptr, nullptr}};
    ASSERT_EQ(D3DXAssembleShader(with_macros, static_cast<UINT>(std::strlen(with_macros)), defs, nullptr, 0, &code, nullptr), S_OK);
    ASSERT_EQ(D3DXDisassembleShader(static_cast<const DWORD*>(code->GetBufferPointer()), FALSE, nullptr, &listing), S_OK);
    out = static_cast<const char*>(listing->GetBufferPointer());
    EXPECT_NE(out.find("add oPos, v0, v0"), std::string::npos) << out;
    listing->Release();
    code->Release();
}

TEST(D3DXShader, CallsAreJournaled) {
    journal::record_to_memory();
    {
        // The inner block releases the interfaces before the lines are read.
        Compiled c;
        compile(c, kPixel, "ps_2_0");
        SoftDevice device(4, 4);
        c.table->SetFloat(&device, "kC", 0.25f);
    }
    // The lines are copied out before recording stops, and the checks below work on the copy.
    std::vector<std::string> lines = journal::lines();
    journal::stop_recording();
    bool compiled = false, set = false;
    for (const std::string& l : lines) {
        // rfind with position 0 looks only at the start of the line, so a line that merely
        // mentions the call further on does not count.
        compiled = compiled || l.rfind("D3DXCompileShader(", 0) == 0;
        set = set || l.find("ID3DXConstantTable::SetFloat(") == 0;
    }
    EXPECT_TRUE(compiled);
    EXPECT_TRUE(set);
}

}  // namespace
