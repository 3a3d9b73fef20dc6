// D3DXAssembleShaderFromFile and the preprocessors: files assembled as their text is, includes
// found beside the including file, macros resolved, and what each refuses.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "scratch.h"

namespace {

// Puts small shader sources on disk and checks that assembling or preprocessing them by file name
// gives what their text gives. SetUp writes an include, a shader that uses it and a broken shader
// into the scratch directory, and the tests build their paths from dir. One test compares bytecode
// from a file with bytecode from memory, one goes through the failures, and one reads the
// preprocessed text for what must and must not be left in it. Buffers are released by hand in each
// test, after text_of has copied what is needed.
void write(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

// Copies the text out, so the result stays valid after the buffer is released. The buffer must not
// be null and its contents must end in a zero.
std::string text_of(ID3DXBuffer* buffer) { return static_cast<const char*>(buffer->GetBufferPointer()); }

class ShaderFiles : public ::testing::Test {
protected:
    // Runs before each test, so every test starts with these three files as written here. In
    // broken.psh the fault is the register number: ps_2_0 has no r9000.
    void SetUp() override {
        dir = scratch.root() + "/";
        write(dir + "tint_common.inc", "#define TINT c1\n");
        write(dir + "tint.psh", "ps_2_0\n#include \"tint_common.inc\"\ndcl v0\nmul r0, v0, TINT\nmov oC0, r0\n");
        write(dir + "broken.psh", "ps_2_0\nmov oC0, r9000\n");
    }
    Scratch scratch;
    std::string dir;
};

TEST_F(ShaderFiles, AFileAssemblesAsItsTextDoesWithItsIncludesBesideIt) {
    // This is tint.psh after preprocessing: the #include line is gone and TINT has become c1, so
    // both must assemble to the same tokens.
    const char* same = "ps_2_0\ndcl v0\nmul r0, v0, c1\nmov oC0, r0\n";
    ID3DXBuffer *from_text = nullptr, *from_file = nullptr, *errors = nullptr;
    ASSERT_EQ(D3DXAssembleShader(same, static_cast<UINT>(std::strlen(same)), nullptr, nullptr, 0, &from_text, nullptr),
              S_OK);
    ASSERT_EQ(D3DXAssembleShaderFromFileA((dir + "tint.psh").c_str(), nullptr, nullptr, 0, &from_file, &errors), S_OK)
        << (errors ? text_of(errors) : "");
    // The sizes have to match before the memcmp, which reads from_text's length out of both
    // buffers.
    ASSERT_EQ(from_file->GetBufferSize(), from_text->GetBufferSize());
    EXPECT_EQ(std::memcmp(from_file->GetBufferPointer(), from_text->GetBufferPointer(), from_text->GetBufferSize()), 0);
    from_file->Release();
    from_text->Release();
    if (errors) errors->Release();
}

TEST_F(ShaderFiles, FailuresGiveTheirCodeAndMessage) {
    struct Case {
        const char* what;
        std::string path;
        HRESULT hr;
        const char* message;  // part of the error text
    } cases[] = {
        {"a file that is not there", dir + "absent.psh", E_FAIL, "X1505"},
        {"an instruction the profile refuses", dir + "broken.psh", D3DXERR_INVALIDDATA, "broken.psh"},
    };
    for (const Case& c : cases) {
        // Starts as a non-null dummy, so finding null afterwards proves that the failing call
        // cleared the output instead of leaving it alone.
        ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
        ID3DXBuffer* errors = nullptr;
        EXPECT_EQ(D3DXAssembleShaderFromFileA(c.path.c_str(), nullptr, nullptr, 0, &code, &errors), c.hr) << c.what;
        EXPECT_EQ(code, nullptr) << c.what;
        ASSERT_NE(errors, nullptr) << c.what;
        EXPECT_NE(text_of(errors).find(c.message), std::string::npos) << c.what << ": " << text_of(errors);
        errors->Release();
    }
    EXPECT_EQ(D3DXAssembleShaderFromFileA(nullptr, nullptr, nullptr, 0, nullptr, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(ShaderFiles, PreprocessingResolvesMacrosConditionsAndIncludes) {
    const char* source = "#if defined(BRIGHT)\nfloat k = SCALE;\n#else\nfloat k = 0;\n#endif\n";
    // BRIGHT has an empty value because defined() only asks whether the name exists. The pair of
    // nulls ends the list, as no count is passed.
    const D3DXMACRO macros[] = {{"BRIGHT", ""}, {"SCALE", "2.5"}, {nullptr, nullptr}};
    ID3DXBuffer *text = nullptr, *errors = nullptr;
    ASSERT_EQ(D3DXPreprocessShader(source, static_cast<UINT>(std::strlen(source)), macros, nullptr, &text, &errors),
              S_OK);
    EXPECT_NE(text_of(text).find("2.5"), std::string::npos) << text_of(text);
    // Only the #else branch holds "0;", so its absence shows that the branch was dropped, while
    // "2.5" above shows that SCALE was replaced in the branch that was kept.
    EXPECT_EQ(text_of(text).find("0;"), std::string::npos) << text_of(text);
    // No # may remain at all, neither a directive from the source nor a line marker added by the
    // preprocessor.
    EXPECT_EQ(text_of(text).find("#"), std::string::npos) << text_of(text);
    text->Release();
    ASSERT_EQ(D3DXPreprocessShaderFromFileA((dir + "tint.psh").c_str(), nullptr, nullptr, &text, nullptr), S_OK);
    // The source says TINT and the include defines it as c1, so finding c1 without TINT proves
    // that the include was both opened and applied.
    EXPECT_NE(text_of(text).find("c1"), std::string::npos) << text_of(text);
    EXPECT_EQ(text_of(text).find("TINT"), std::string::npos) << text_of(text);
    text->Release();
    // From memory an #include has nowhere to look.
    const char* including = "#include \"tint_common.inc\"\n";
    EXPECT_EQ(
        D3DXPreprocessShader(including, static_cast<UINT>(std::strlen(including)), nullptr, nullptr, &text, &errors),
        D3DXERR_INVALIDDATA);
    EXPECT_EQ(text, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(text_of(errors).find("tint_common.inc"), std::string::npos) << text_of(errors);
    errors->Release();
    EXPECT_EQ(D3DXPreprocessShader(nullptr, 0, nullptr, nullptr, &text, nullptr), D3DERR_INVALIDCALL);
    // The source is valid here; the call is refused because there is no buffer pointer to return
    // the text through.
    EXPECT_EQ(D3DXPreprocessShader(source, 4, nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
