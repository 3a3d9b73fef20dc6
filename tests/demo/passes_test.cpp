// One frame's calls for both passes, with the objects named by the handles that hold them
// and the values the passes set.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "demo_run.h"

namespace {

// The handles in the order the release goes through them; the release lines therefore
// name every object.
const char* const kHandles[] = {
    "torusTexture",     "wallTexture",       "floorTexture",       "wallNormalTexture",
    "floorNormalTexture", "torusNormalTexture", "roomVertexShader",  "roomDeclaration",
    "roomVertexConstants", "torusVertexShader", "torusDeclaration",   "torusVertexConstants",
    "roomPixelShader",   "roomPixelConstants", "torusPixelShader",  "torusPixelConstants",
    "wallVertexBuffer",  "floorVertexBuffer",  "torusVertexBuffer", "overlayFont",
    "device",            "d3d"};

// Pairs the n-th release in the journal with the n-th entry of kHandles. The names come from the
// end of the run but apply to earlier lines as well, so callers pass the whole journal, not one
// frame. A run that ends without its releases yields no names, and a changed release order would
// give wrong ones.
std::map<std::string, std::string> NamesById(const std::vector<std::string>& calls) {
    std::map<std::string, std::string> names;
    size_t next = 0;
    for (const std::string& call : calls) {
        size_t at = call.find("::Release(#");
        // Buffers have no entry in kHandles, and one counted here would move all later names by
        // one. The last condition stops the reading after the 22 names.
        if (at == std::string::npos || call.rfind("ID3DXBuffer", 0) == 0 || next == std::size(kHandles)) continue;
        // If the first such line is "IDirect3DTexture9::Release(#5)", then "#5" is called
        // torusTexture.
        names[call.substr(at + 10, call.find(')', at) - at - 10)] = kHandles[next++];
    }
    return names;
}

// The program's own calls, objects by name, the kit's math left out. The constant tables'
// writes into the device registers are the tables' own work, which the journal does not show.
std::vector<std::string> Named(const std::vector<std::string>& calls, const std::map<std::string, std::string>& names) {
    std::vector<std::string> named;
    for (const std::string& call : calls) {
        if (call.rfind("D3DXMatrix", 0) == 0 || call.rfind("D3DXVec", 0) == 0) continue;
        // An id without a name stays as it is, so an unexpected object shows up in a failure
        // message under its number.
        named.push_back(RenameIds(call, [&](const std::string& id) {
            auto found = names.find(id);
            return found != names.end() ? found->second : id;
        }));
    }
    return named;
}

// The closing parenthesis is left off on purpose: entries are compared as line beginnings, so the
// handle the lookup returns is not checked.
std::vector<std::string> Lookup(const std::string& table, const std::string& name) {
    return {"ID3DXConstantTable::GetConstantByName(" + table + ", NULL, \"" + name + "\""};
}

// One setting makes two journal lines, the lookup and the write. The value is given as the journal
// prints a float, so 0.1 has to be written 0.100000001. The table is fixed, because the torus pass
// writes its values into the room's pixel constants too.
std::vector<std::string> SetFloat(const std::string& name, const std::string& value) {
    auto calls = Lookup("roomPixelConstants", name);
    calls.push_back("ID3DXConstantTable::SetFloat(roomPixelConstants, device, \"" + name + "\", " + value + ") -> S_OK");
    return calls;
}

// Three lines for one sampler: the lookup, the description that tells its stage, and the texture
// set at that stage. The first two are left open at the end, since handles and the description's
// contents are not compared.
std::vector<std::string> Bind(const std::string& name, int stage, const std::string& texture) {
    auto calls = Lookup("roomPixelConstants", name);
    calls.push_back("ID3DXConstantTable::GetConstantDesc(roomPixelConstants, \"" + name + "\"");
    calls.push_back("IDirect3DDevice9::SetTexture(device, " + std::to_string(stage) + ", " + texture + ") -> S_OK");
    return calls;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& calls) {
    to.insert(to.end(), calls.begin(), calls.end());
}

// Each expected entry is the start of the journal line.
void ExpectFrame(const std::vector<std::string>& frame, const std::vector<std::string>& expected) {
    // ASSERT leaves only this helper, not the calling test. It guards the loop, which reads both
    // lists by the same index.
    ASSERT_EQ(frame.size(), expected.size()) << "the frame has other calls than expected";
    for (size_t i = 0; i < frame.size(); ++i)
        EXPECT_EQ(frame[i].rfind(expected[i], 0), 0u) << "call " << i << ":\n  " << frame[i] << "\nexpected\n  " << expected[i];
}

}  // namespace

TEST(Passes, TheFirstFrameDrawsRoomThenTorusWithTheirConstantsAndStages) {
    DemoRun run = RunDemo(2);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The names need the releases at the end of the run, so they are taken from all calls, while
    // only the first frame is compared.
    std::vector<std::string> frame = Named(FrameCalls(run.calls, 1), NamesById(run.calls));

    // The room's vertex and pixel constants must both receive this same vector. The light moves
    // from frame to frame, so the numbers hold for the first frame only.
    const std::string light = "{0.799997628, 0.899999976, 0.50120002, 1}";
    std::vector<std::string> expected = {
        "IDirect3DDevice9::Clear(device, 0, NULL, 3, 4278190080, 1, 0) -> S_OK",
        "timeGetTime() -> ",
        "IDirect3DDevice9::BeginScene(device) -> S_OK",
        "IDirect3DDevice9::SetVertexDeclaration(device, roomDeclaration) -> S_OK",
        "IDirect3DDevice9::SetVertexShader(device, roomVertexShader) -> S_OK",
        "IDirect3DDevice9::SetPixelShader(device, roomPixelShader) -> S_OK",
    };
    // The room's matrix is view × projection, transposed for column-vector use.
    Append(expected, Lookup("roomVertexConstants", "modelViewProj"));
    // Transposed, the translation terms stand at the end of each group of four: -1.20710671,
    // -1.19068277, 0.301769733 and 1.29875207. Without the transposition they would be the last
    // four numbers.
    expected.push_back("ID3DXConstantTable::SetMatrix(roomVertexConstants, device, \"modelViewProj\", "
                       "{2.41421342, 0, 0, -1.20710671, 0, 2.38136554, 0.396894217, -1.19068277, 0, "
                       "-0.166059569, 0.996357501, 0.301769733, 0, -0.164398983, 0.986393988, 1.29875207}) -> S_OK");
    Append(expected, Lookup("roomVertexConstants", "lightPos"));
    expected.push_back("ID3DXConstantTable::SetVector(roomVertexConstants, device, \"lightPos\", " + light + ") -> S_OK");
    Append(expected, Lookup("roomPixelConstants", "lightPos"));
    expected.push_back("ID3DXConstantTable::SetVector(roomPixelConstants, device, \"lightPos\", " + light + ") -> S_OK");
    Append(expected, SetFloat("kC", "0.100000001"));
    Append(expected, SetFloat("kL", "0.5"));
    Append(expected, SetFloat("kQ", "1"));
    Append(expected, SetFloat("kD", "1"));
    Append(expected, SetFloat("kA", "0"));
    Append(expected, Bind("decal", 0, "wallTexture"));
    Append(expected, Bind("bump", 1, "wallNormalTexture"));
    // The floor needs no lookups: its textures go straight to the stages that the two bindings
    // above found. The walls are drawn as 6 triangles and the floor as 2, both as lists with 52
    // bytes to a vertex. The torus then changes the declaration and the vertex shader but not the
    // pixel shader, so the room's stays bound.
    Append(expected, {
        "IDirect3DDevice9::SetStreamSource(device, 0, wallVertexBuffer, 0, 52) -> S_OK",
        "IDirect3DDevice9::DrawPrimitive(device, 4, 0, 6) -> S_OK",
        "IDirect3DDevice9::SetTexture(device, 1, floorNormalTexture) -> S_OK",
        "IDirect3DDevice9::SetStreamSource(device, 0, floorVertexBuffer, 0, 52) -> S_OK",
        "IDirect3DDevice9::SetTexture(device, 0, floorTexture) -> S_OK",
        "IDirect3DDevice9::DrawPrimitive(device, 4, 0, 2) -> S_OK",
        "IDirect3DDevice9::SetVertexDeclaration(device, torusDeclaration) -> S_OK",
        "IDirect3DDevice9::SetVertexShader(device, torusVertexShader) -> S_OK",
    });
    Append(expected, Lookup("torusVertexConstants", "modelViewProj"));
    // Only the beginning is given, so the matrix values are not compared. The light vector below
    // is left open in the same way.
    expected.push_back("ID3DXConstantTable::SetMatrix(torusVertexConstants, device, \"modelViewProj\", {");
    Append(expected, Lookup("torusVertexConstants", "objectLightPosition"));
    expected.push_back("ID3DXConstantTable::SetVector(torusVertexConstants, device, \"objectLightPosition\", {");
    Append(expected, Bind("decal", 0, "torusTexture"));
    Append(expected, Bind("bump", 1, "torusNormalTexture"));
    // Both passes write to the same table. The torus overrides kD and kA and keeps the room's kC,
    // kL and kQ, so the room has to set kD and kA anew in each frame.
    Append(expected, SetFloat("kD", "5"));
    Append(expected, SetFloat("kA", "0.5"));
    expected.push_back("IDirect3DDevice9::SetStreamSource(device, 0, torusVertexBuffer, 0, 8) -> S_OK");
    // Twenty strips of 62 vertices, and 62 vertices make 60 triangles in a strip. The starts run
    // from 0 to 62 * 19 = 1178, so the buffer is read up to 1240 vertices.
    for (int i = 0; i < 20; ++i)
        expected.push_back("IDirect3DDevice9::DrawPrimitive(device, 5, " + std::to_string(62 * i) + ", 60) -> S_OK");
    Append(expected, {
        // The first frame's refresh starts the first interval: two counter reads, no rate.
        "QueryPerformanceCounter(",
        "QueryPerformanceCounter(",
        "SetRect({2, 0, 0, 0}, 2, 0, 0, 0)",
        "ID3DXFont::DrawTextA(overlayFont, NULL, \"FPS : waiting ...\", -1, {2, 0, 0, 0}, 256, 4294967295)",
        "IDirect3DDevice9::EndScene(device) -> S_OK",
        "IDirect3DDevice9::Present(device, NULL, NULL, NULL, NULL) -> S_OK",
    });
    ExpectFrame(frame, expected);

    // The light in the torus's own space is a point: w stays 1.
    int objectLight = IndexOf(frame, "ID3DXConstantTable::SetVector(torusVertexConstants");
    ASSERT_GE(objectLight, 0);
    // The value is printed last in the call, so ", 1}" at its end is the fourth component.
    EXPECT_NE(frame[objectLight].find(", 1}) -> S_OK"), std::string::npos) << frame[objectLight];
}

TEST(Passes, TheTorusPixelShaderIsNeverBoundNorItsTableWritten) {
    DemoRun run = RunDemo(3);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The whole run is searched, not one frame, so a use during start-up or shutdown would be
    // found as well.
    std::vector<std::string> calls = Named(run.calls, NamesById(run.calls));
    // Made, and released at the end; nothing else touches them.
    for (const std::string& call : calls) {
        // Creating lines carry the new object's id in their result, so after renaming they contain
        // the torus names and must be excepted.
        bool made = call.rfind("D3DXCompileShaderFromFileA(\"ps_torus.cg\"", 0) == 0 ||
                    call.rfind("IDirect3DDevice9::CreatePixelShader(", 0) == 0;
        // The shortened name covers both torusPixelShader and torusPixelConstants.
        bool released = call.find("::Release(torusPixel") != std::string::npos;
        if (!made && !released) {
            EXPECT_EQ(call.find("torusPixelShader"), std::string::npos) << call;
            EXPECT_EQ(call.find("torusPixelConstants"), std::string::npos) << call;
        }
    }
    // One binding for each of the three frames: the torus is drawn with the room's pixel shader
    // still in place.
    EXPECT_EQ(CallsStartingWith(calls, "IDirect3DDevice9::SetPixelShader(device, roomPixelShader)").size(), 3u);
}

TEST(Passes, AFrameWhoseSceneCannotBeginDoesNotMoveTheLight) {
    // Gives the value of the frame's first lightPos write together with its result. The quotes in
    // the search keep objectLightPosition out. A frame that never reached its passes gives
    // "(none)".
    auto lightOf = [](const DemoRun& run, int frame) {
        for (const std::string& call : FrameCalls(run.calls, frame))
            if (call.rfind("ID3DXConstantTable::SetVector(", 0) == 0 && call.find("\"lightPos\"") != std::string::npos)
                return call.substr(call.find('{'));
        return std::string("(none)");
    };
    DemoRun normal = RunDemo(3);
    DemoRun skipped = RunDemo(3, {{"ORV_FAULTS", "IDirect3DDevice9::BeginScene#2=D3DERR_INVALIDCALL"}});
    ASSERT_EQ(normal.exitCode, 0);
    ASSERT_EQ(skipped.exitCode, 0);
    EXPECT_EQ(lightOf(skipped, 2), "(none)");
    // The light advances by drawn frames, not by elapsed time, which is what makes two separate
    // runs comparable. The normal run takes steps 1, 2, 3 in its frames; the other takes step 1,
    // none, then step 2.
    EXPECT_EQ(lightOf(skipped, 3), lightOf(normal, 2)) << "the third frame takes the second step";
    EXPECT_EQ(lightOf(skipped, 1), lightOf(normal, 1));
}

TEST(Passes, BindSamplerCarriesTheStageFromOneLookupToTheNext) {
    struct Case {
        const char* name;
        const char* pixelShader;  // replaces ps_pass.cg; empty keeps the demo's own
        // The frame's SetTexture calls in order, each as "stage, texture".
        std::vector<std::string> textures;
    };
    // A lookup that finds no sampler leaves the stage as the previous one set it. In the second
    // case bump is declared first and gets stage 0, decal 1: the wall goes to 1, its normal map to
    // 0, and the floor's normal map follows the last stage, 0. The floor's decal is set at 0 in
    // all cases. In the third case bump is not found at all, so decal's 0 is still the stage when
    // the floor's normal map is set.
    const Case cases[] = {
        {"decal at 0, bump at 1", "",
         {"0, wallTexture", "1, wallNormalTexture", "1, floorNormalTexture", "0, floorTexture", "0, torusTexture",
          "1, torusNormalTexture"}},
        {"decal not at 0: the floor's decal still goes to 0",
         "sampler2D bump;\nsampler2D decal;\n"
         "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(decal, uv) * tex2D(bump, uv); }\n",
         {"1, wallTexture", "0, wallNormalTexture", "0, floorNormalTexture", "0, floorTexture", "1, torusTexture",
          "0, torusNormalTexture"}},
        {"no bump: its textures are not bound, the floor's normal map goes to decal's stage",
         "sampler2D decal;\nfloat4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(decal, uv); }\n",
         {"0, wallTexture", "0, floorNormalTexture", "0, floorTexture", "0, torusTexture"}},
        {"bump is no sampler: its texture goes to decal's stage",
         "sampler2D decal;\nfloat4 bump;\n"
         "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(decal, uv) * bump; }\n",
         {"0, wallTexture", "0, wallNormalTexture", "0, floorNormalTexture", "0, floorTexture", "0, torusTexture",
          "0, torusNormalTexture"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = c.pixelShader;
        DemoRun run = RunDemo(2, {}, [&](const std::filesystem::path& dir) {
            // The stream is a temporary, so the file is written and closed within this statement.
            // The replacements declare neither lightPos nor the k values, so those lookups find
            // nothing and the run must still end with 0.
            if (!source.empty()) std::ofstream(dir / "ps_pass.cg", std::ios::trunc) << source;
        });
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::vector<std::string> textures;
        for (const std::string& call : Named(FrameCalls(run.calls, 2), NamesById(run.calls))) {
            const std::string prefix = "IDirect3DDevice9::SetTexture(device, ";
            // Cuts off the common beginning and everything from the closing parenthesis on, which
            // leaves for example "0, wallTexture".
            if (call.rfind(prefix, 0) == 0) textures.push_back(call.substr(prefix.size(), call.find(')') - prefix.size()));
        }
        EXPECT_EQ(textures, c.textures);
    }
}
