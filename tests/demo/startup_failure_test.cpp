// Every way start-up can fail after the device exists: the one message box it shows (or
// none), what was made before it, and that the window never shows.
#include <gtest/gtest.h>

#include <fstream>

#include "demo_run.h"

namespace fs = std::filesystem;

namespace {

// One message box taken apart. The text stays in the escaped form the journal gives it.
struct Box {
    std::string text;
    std::string caption;
    int style;
};

// MessageBoxA(NULL, "text", "caption", style) -> answer
std::vector<Box> Boxes(const std::vector<std::string>& calls) {
    const std::string start = "MessageBoxA(NULL, \"";
    std::vector<Box> boxes;
    for (const std::string& call : calls) {
        if (call.rfind(start, 0) != 0) continue;
        // Both separators are searched from the end, because a compiler message may itself contain
        // quotes and commas. In a box with the text "Could not lock" and the caption
        // "Nimbrel.exe", the caption's separator is at 33 and the style's at 48.
        size_t style = call.rfind("\", ");
        size_t caption = style == std::string::npos ? std::string::npos : call.rfind("\", \"", style - 1);
        // Lines without both separators are passed over. An empty text is still accepted, since
        // its separator then stands exactly at start.size().
        if (caption == std::string::npos || caption < start.size()) continue;
        // The steps 4 and 3 are the lengths of the two separators. stoi stops at the closing
        // parenthesis, so the answer behind it does no harm.
        boxes.push_back({call.substr(start.size(), caption - start.size()), call.substr(caption + 4, style - caption - 4),
                         std::stoi(call.substr(style + 3))});
    }
    return boxes;
}

// The parenthesis added to the name keeps out functions whose names merely begin the same way.
// Calls that returned an error are not counted.
int Succeeded(const std::vector<std::string>& calls, const std::string& method) {
    int n = 0;
    for (const std::string& call : calls)
        if (call.rfind(method + "(", 0) == 0 && call.find(") -> S_OK") != std::string::npos)
            ++n;
    return n;
}

// How many objects of each kind start-up had made when it ended.
struct Made {
    // Compilations are counted apart from shaders, because a source can compile and the creation
    // of its shader still fail. The six numbers in the table below stand in this order.
    int declarations, vertexShaders, pixelShaders, compilations, textures, buffers;
    bool operator==(const Made&) const = default;
};

// The braces fill the fields in the order of their declaration, so a field moved in Made must be
// moved here and in the table too.
Made MadeIn(const std::vector<std::string>& calls) {
    return {Succeeded(calls, "IDirect3DDevice9::CreateVertexDeclaration"),
            Succeeded(calls, "IDirect3DDevice9::CreateVertexShader"),
            Succeeded(calls, "IDirect3DDevice9::CreatePixelShader"),
            Succeeded(calls, "D3DXCompileShaderFromFileA"),
            Succeeded(calls, "D3DXCreateTextureFromFileA"),
            Succeeded(calls, "IDirect3DDevice9::CreateVertexBuffer")};
}

// GoogleTest prints a Made through this operator when a comparison fails; without it the message
// would show only raw bytes.
std::ostream& operator<<(std::ostream& out, const Made& m) {
    return out << "{declarations " << m.declarations << ", vertex shaders " << m.vertexShaders
               << ", pixel shaders " << m.pixelShaders << ", compilations " << m.compilations
               << ", textures " << m.textures << ", buffers " << m.buffers << "}";
}

// fs::remove does not throw for a file that is already absent; it returns false.
void Remove(const fs::path& dir, const char* file) { fs::remove(dir / file); }

// Binary mode writes the line breaks as given, and the old contents are dropped first. The
// temporary stream closes the file at the end of the statement, before the program reads it.
void Overwrite(const fs::path& dir, const char* file, const std::string& contents) {
    std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << contents;
}

const char* kWarn = "CRendererDX9::Create";
const char* kExe = "Nimbrel.exe";

}  // namespace

TEST(StartupFailure, EachFailureShowsItsOneBoxAndKeepsWhatWasMade) {
    struct Case {
        const char* name;
        // An empty string means that the run gets no ORV_FAULTS at all; the failure then comes
        // from the changed files.
        const char* faults;
        // Changes the run's own files before the start; nullptr leaves them as they are.
        Preparation prepare;
        std::vector<Box> boxes;  // text "*" matches any text
        Made made;
    };
    // The rows follow start-up, so made grows from one to the next and shows how far it came. For
    // the torus vertex shader it is {2, 1, 1, 3, 0, 0}: both declarations exist and the third
    // source compiled, but its shader was not created. A buffer whose lock fails already counts as
    // made. The font and the first two locks fail without a box.
    const Case cases[] = {
        {"room declaration", "IDirect3DDevice9::CreateVertexDeclaration#1=E_OUTOFMEMORY", nullptr,
         {{"CreateVertexDeclaration failed", kWarn, 48}}, {0, 0, 0, 0, 0, 0}},
        {"vs_pass.cg missing", "", [](const fs::path& d) { Remove(d, "vs_pass.cg"); },
         {{"*", "HLSL compilation error", 0}}, {1, 0, 0, 0, 0, 0}},
        {"a compilation failing with no text shows the result's name", "D3DXCompileShaderFromFileA#2=E_OUTOFMEMORY",
         nullptr, {{"E_OUTOFMEMORY", "HLSL compilation error", 0}}, {1, 1, 0, 1, 0, 0}},
        {"a compilation failing with invalid data", "D3DXCompileShaderFromFileA#1=D3DXERR_INVALIDDATA", nullptr,
         {{"D3DXERR_INVALIDDATA", "HLSL compilation error", 0}}, {1, 0, 0, 0, 0, 0}},
        {"room vertex shader", "IDirect3DDevice9::CreateVertexShader#1=D3DERR_INVALIDCALL", nullptr,
         {{"CreateVertexShader failed", kWarn, 48}}, {1, 0, 0, 1, 0, 0}},
        {"room pixel shader", "IDirect3DDevice9::CreatePixelShader#1=D3DERR_INVALIDCALL", nullptr,
         {{"CreatePixelShader failed", kWarn, 48}}, {1, 1, 0, 2, 0, 0}},
        {"torus declaration", "IDirect3DDevice9::CreateVertexDeclaration#2=E_OUTOFMEMORY", nullptr,
         {{"CreateVertexDeclaration for the torus failed", kWarn, 48}}, {1, 1, 1, 2, 0, 0}},
        {"torus vertex shader", "IDirect3DDevice9::CreateVertexShader#2=D3DERR_INVALIDCALL", nullptr,
         {{"CreateVertexShader torus failed", kWarn, 48}}, {2, 1, 1, 3, 0, 0}},
        {"torus pixel shader", "IDirect3DDevice9::CreatePixelShader#2=D3DERR_INVALIDCALL", nullptr,
         {{"CreatePixelShader torus failed", kWarn, 48}}, {2, 2, 1, 4, 0, 0}},
        {"ps_torus.cg has a syntax error", "",
         [](const fs::path& d) { Overwrite(d, "ps_torus.cg", "float4 main() : COLOR { return 1 +; }\n"); },
         {{"*", "HLSL compilation error", 0}}, {2, 2, 1, 3, 0, 0}},
        {"the font", "D3DXCreateFontA#1=E_OUTOFMEMORY", nullptr, {}, {2, 2, 2, 4, 0, 0}},
        {"metal.bmp missing", "", [](const fs::path& d) { Remove(d, "metal.bmp"); },
         {{"Could not find metal.bmp", kExe, 0}}, {2, 2, 2, 4, 0, 0}},
        {"every bitmap missing names the first", "",
         [](const fs::path& d) {
             // With all six files gone, only the first one loaded may be named, which shows that
             // start-up stops at the first failure.
             for (const char* f : {"metal.bmp", "cross.bmp", "cross_normal.bmp", "floor.bmp", "normal_map.bmp",
                                   "normal_floor.bmp"})
                 Remove(d, f);
         },
         {{"Could not find metal.bmp", kExe, 0}}, {2, 2, 2, 4, 0, 0}},
        {"cross.bmp fails to load", "D3DXCreateTextureFromFileA#2=E_OUTOFMEMORY", nullptr,
         {{"Could not find cross.bmp", kExe, 0}}, {2, 2, 2, 4, 1, 0}},
        {"cross_normal.bmp", "D3DXCreateTextureFromFileA#3=D3DXERR_INVALIDDATA", nullptr,
         {{"Could not find cross_normal.bmp", kExe, 0}}, {2, 2, 2, 4, 2, 0}},
        {"floor.bmp corrupt", "", [](const fs::path& d) { Overwrite(d, "floor.bmp", "BM this is no bitmap"); },
         {{"Could not find floor.bmp", kExe, 0}}, {2, 2, 2, 4, 3, 0}},
        {"normal_map.bmp", "D3DXCreateTextureFromFileA#5=D3DERR_NOTAVAILABLE", nullptr,
         {{"Could not find normal_map.bmp", kExe, 0}}, {2, 2, 2, 4, 4, 0}},
        {"normal_floor.bmp empty", "", [](const fs::path& d) { Overwrite(d, "normal_floor.bmp", ""); },
         {{"Could not find normal_floor.bmp", kExe, 0}}, {2, 2, 2, 4, 5, 0}},
        {"wall buffer", "IDirect3DDevice9::CreateVertexBuffer#1=E_OUTOFMEMORY", nullptr,
         {{"Could not create vertex buffer", kExe, 0}}, {2, 2, 2, 4, 6, 0}},
        {"wall buffer lock", "IDirect3DVertexBuffer9::Lock#1=D3DERR_INVALIDCALL", nullptr, {}, {2, 2, 2, 4, 6, 1}},
        {"floor buffer", "IDirect3DDevice9::CreateVertexBuffer#2=E_OUTOFMEMORY", nullptr,
         {{"Could not create vertex buffer", kExe, 0}}, {2, 2, 2, 4, 6, 1}},
        {"floor buffer lock", "IDirect3DVertexBuffer9::Lock#2=D3DERR_INVALIDCALL", nullptr, {}, {2, 2, 2, 4, 6, 2}},
        {"torus grid", "IDirect3DDevice9::CreateVertexBuffer#3=D3DERR_OUTOFVIDEOMEMORY", nullptr,
         {{"Could not create vertex buffer", kExe, 0}}, {2, 2, 2, 4, 6, 2}},
        {"torus grid lock", "IDirect3DVertexBuffer9::Lock#3=D3DERR_INVALIDCALL", nullptr,
         {{"Could not lock", kExe, 0}}, {2, 2, 2, 4, 6, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment environment;
        // The variable is set only when there is something to inject.
        if (*c.faults) environment.push_back({"ORV_FAULTS", c.faults});
        DemoRun run = RunDemo(3, environment, c.prepare);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0);
        std::vector<Box> boxes = Boxes(run.calls);
        // Checked first because the loop indexes both lists. The error output is printed along,
        // since it repeats the texts of the boxes.
        ASSERT_EQ(boxes.size(), c.boxes.size()) << run.errors;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // Compiler wording is not fixed by the table, so "*" leaves the text open; caption and
            // style are still compared.
            if (c.boxes[i].text != "*") {
                EXPECT_EQ(boxes[i].text, c.boxes[i].text);
            }
            EXPECT_EQ(boxes[i].caption, c.boxes[i].caption);
            EXPECT_EQ(boxes[i].style, c.boxes[i].style);
        }
        EXPECT_EQ(MadeIn(run.calls), c.made);
        // In all these cases the device already exists, yet the window must stay hidden, no frame
        // may be presented and the device must not be released.
        EXPECT_EQ(IndexOf(run.calls, "ShowWindow("), -1);
        EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Present("), -1);
        EXPECT_EQ(IndexOf(run.calls, "IDirect3DDevice9::Release("), -1) << "nothing is released";
    }
}

TEST(StartupFailure, ACompilerErrorIsShownAsTheCompilerWroteIt) {
    // The unknown name stands on the third line of this source, which is the 3 expected after the
    // file name below. The column is left open.
    const std::string source = "float4 main() : COLOR\n{\n    return undefinedThing;\n}\n";
    DemoRun run = RunDemo(3, {}, [&](const fs::path& d) { Overwrite(d, "ps_pass.cg", source); });
    std::vector<Box> boxes = Boxes(run.calls);
    // The test reads boxes[0] from here on, so any other number of boxes ends it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "HLSL compilation error");
    // The journal escapes the text; the box shows the compiler's messages, with the file,
    // the line and the column of the fault.
    EXPECT_NE(boxes[0].text.find("ps_pass.cg(3,"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("undefinedThing"), std::string::npos) << boxes[0].text;
    // The error output carries the caption, a colon and then the message, the same form as for the
    // other boxes.
    EXPECT_NE(run.errors.find("HLSL compilation error: "), std::string::npos);
}
