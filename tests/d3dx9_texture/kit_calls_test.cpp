// The journal's rule for the calls the kit makes: a D3DX function works through the API as
// the program would, so its calls are recorded before its own line and faults land on
// them; a D3DX object's methods do the object's own work, which is neither recorded nor
// faulted.
#include "bmp_fixtures.h"
#include "device_fixture.h"

#include <d3dx9.h>
#include <journal.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds one D3DX object of each kind that the tests use, then watches what the journal writes
// while they work. Each case is a lambda that recorded() runs between the start and stop of an
// in-memory recording. The test sorts the returned lines by prefix into D3DX lines, scene brackets
// and inner device calls, and a flag in the case says whether inner calls must be there or must
// not. The fault test arms one failure at a time and checks which call receives it.
const char* const kTintShader =
    "float4 tint;\n"
    "float k;\n"
    "float4 main() : COLOR { return tint * k; }\n";

class KitCalls : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        fixtures::Bmp b;
        b.width = 4;
        b.height = 4;
        // A checkerboard: the pixel at (0, 0) has an even sum and is 0x00ff00, its neighbour at
        // (1, 0) is 0xff0000.
        b.pixels = fixtures::pack_rows(24, 4, 4, false, [](int x, int y) { return (x + y) % 2 ? 0xff0000u : 0x00ff00u; });
        bitmap = fixtures::encode(b);
        ID3DXBuffer* code = nullptr;
        // The compile is run for the constant table, its last output. The byte code is released at
        // once because no test creates a shader from it.
        ASSERT_EQ(D3DXCompileShader(kTintShader, static_cast<UINT>(std::strlen(kTintShader)), nullptr, nullptr, "main",
                                    "ps_2_0", 0, &code, nullptr, &table),
                  S_OK);
        code->Release();
        ASSERT_EQ(load_texture(&texture), D3D_OK);
        ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                        nullptr),
                  D3D_OK);
        ASSERT_EQ(target->GetSurfaceLevel(0, &target_level), D3D_OK);
        // Size and format repeat those of the target above, so that BeginScene accepts
        // target_level; change them together.
        ASSERT_EQ(D3DXCreateRenderToSurface(device, 16, 16, D3DFMT_A8R8G8B8, FALSE, D3DFMT_UNKNOWN, &rts), D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
        ASSERT_EQ(D3DXCreateBox(device, 1, 1, 1, &mesh, nullptr), D3D_OK);
        ASSERT_EQ(D3DXCreateFontA(device, -12, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH, "Arial", &font),
                  D3D_OK);
    }
    void TearDown() override {
        // Recording and faults belong to the journal, not to the fixture, so they are switched off
        // before the releases and the base teardown make more calls.
        journal::stop_recording();
        journal::clear_faults();
        // SetUp may stop at a failed assertion, which leaves the later pointers null. The device
        // must outlive these objects, so the base class teardown comes last.
        for (IUnknown* object : std::initializer_list<IUnknown*>{font, mesh, sprite, rts, target_level, target, texture, table})
            if (object) object->Release();
        DeviceTest::TearDown();
    }

    // Reads the bitmap member, so it works once SetUp has encoded the picture. SetUp and both
    // tests share it, which gives every load the same calls.
    HRESULT load_texture(IDirect3DTexture9** out) {
        return D3DXCreateTextureFromFileInMemory(device, bitmap.data(), static_cast<UINT>(bitmap.size()), out);
    }

    // The lines that `run` records.
    std::vector<std::string> recorded(const std::function<void()>& run) {
        // Recording starts here, so what SetUp did stays out of the lines.
        journal::record_to_memory();
        run();
        std::vector<std::string> lines = journal::lines();
        journal::stop_recording();
        return lines;
    }

    std::vector<uint8_t> bitmap;
    // These pointers start null so that TearDown can tell what was created.
    ID3DXConstantTable* table = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* target_level = nullptr;
    ID3DXRenderToSurface* rts = nullptr;
    ID3DXSprite* sprite = nullptr;
    ID3DXMesh* mesh = nullptr;
    ID3DXFont* font = nullptr;
};

TEST_F(KitCalls, AFunctionsCallsAreRecordedAndAnObjectsMethodsCallsAreNot) {
    struct Case {
        const char* what;
        std::function<void()> run;
        // True when the case calls D3DX functions, false when it calls methods of objects made in
        // SetUp.
        bool inner_recorded;
    };
    const float tint[4] = {1, 0.5f, 0.25f, 1};
    const Case cases[] = {
        {"a texture from a bitmap",
         [&] {
             IDirect3DTexture9* loaded = nullptr;
             EXPECT_EQ(load_texture(&loaded), D3D_OK);
             if (loaded) loaded->Release();
         },
         true},
        {"a box",
         [&] {
             ID3DXMesh* box = nullptr;
             EXPECT_EQ(D3DXCreateBox(device, 1, 1, 1, &box, nullptr), D3D_OK);
             if (box) box->Release();
         },
         true},
        {"a mesh drawn, locked and cloned",
         [&] {
             // The scene calls are the program's own and are recorded, so the filter below lets
             // them pass. Another direct device call in a case marked false would be counted as
             // the object's and fail the test.
             device->BeginScene();
             EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
             device->EndScene();
             void* data = nullptr;
             EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
             EXPECT_EQ(mesh->UnlockVertexBuffer(), D3D_OK);
             ID3DXMesh* clone = nullptr;
             EXPECT_EQ(mesh->CloneMeshFVF(D3DXMESH_MANAGED, D3DFVF_XYZ, device, &clone), D3D_OK);
             if (clone) clone->Release();
         },
         false},
        {"constants and their defaults",
         [&] {
             // A D3DXVECTOR4 is four floats, so the plain array can be read as one.
             EXPECT_EQ(table->SetVector(device, "tint", reinterpret_cast<const D3DXVECTOR4*>(tint)), D3D_OK);
             EXPECT_EQ(table->SetFloat(device, "k", 2), D3D_OK);
             EXPECT_EQ(table->SetDefaults(device), D3D_OK);
         },
         false},
        {"a scene into a surface",
         [&] {
             EXPECT_EQ(rts->BeginScene(target_level, nullptr), D3D_OK);
             EXPECT_EQ(rts->EndScene(D3DX_FILTER_NONE), D3D_OK);
         },
         false},
        {"a sprite",
         [&] {
             device->BeginScene();
             EXPECT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
             EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0xffffffff), D3D_OK);
             EXPECT_EQ(sprite->End(), D3D_OK);
             device->EndScene();
         },
         false},
        {"text",
         [&] {
             device->BeginScene();
             RECT rect = {0, 0, 64, 32};
             // DrawTextA returns the height of the text and zero on failure, hence the comparison
             // with 0 in place of a result code. The -1 says that the string ends at its null.
             EXPECT_GT(font->DrawTextA(nullptr, "Kit", -1, &rect, DT_NOCLIP, 0xffffffff), 0);
             device->EndScene();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> lines = recorded(c.run);
        // Without this check a case marked false would pass when nothing at all was recorded.
        ASSERT_FALSE(lines.empty());
        std::vector<std::string> inner;
        // Comparing rfind(prefix, 0) with 0 tests whether a line starts with the prefix. A line
        // starting "IDirect3DDevice9::CreateTexture" matches none of the four and is kept as
        // inner, while one starting "D3DXCreateBox" is dropped.
        for (const std::string& line : lines)
            if (line.rfind("D3DX", 0) != 0 && line.rfind("ID3DX", 0) != 0 && line.rfind("IDirect3DDevice9::BeginScene", 0) != 0 &&
                line.rfind("IDirect3DDevice9::EndScene", 0) != 0)
                inner.push_back(line);
        if (c.inner_recorded) {
            EXPECT_FALSE(inner.empty()) << "the function's device calls are recorded";
            // If the function wrote its line on entry, that line would be at the front and would
            // start with "D3DX".
            EXPECT_EQ(lines.front().rfind("IDirect3D", 0), 0u) << "they come before the function's own line";
        } else {
            for (const std::string& line : inner) ADD_FAILURE() << "the object's own call was recorded: " << line;
        }
    }
}

TEST_F(KitCalls, FaultsLandOnAFunctionsCallsAndNeverOnAMethodsCalls) {
    // The 1 picks the first matching call made from here on. SetFloat goes first on purpose: if
    // its inner write counted, it would use up the fault, and both expectations would fail.
    journal::add_fault("IDirect3DDevice9::SetPixelShaderConstantF", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(table->SetFloat(device, "k", 2), D3D_OK) << "the table's write is not the program's call";
    const float four[4] = {};
    EXPECT_EQ(device->SetPixelShaderConstantF(0, four, 1), D3DERR_INVALIDCALL) << "the program's first is";

    // SetUp has already made CreateTexture calls, and they don't count towards the 1.
    journal::add_fault("IDirect3DDevice9::CreateTexture", 1, D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DTexture9* loaded = nullptr;
    // The device's error has to come back through the D3DX function unchanged, not replaced by a
    // general failure code.
    EXPECT_EQ(load_texture(&loaded), D3DERR_OUTOFVIDEOMEMORY) << "the loader's CreateTexture is the first";
    EXPECT_EQ(loaded, nullptr);
}

}  // namespace
