// The interface identifiers a program passes to QueryInterface: each must be the value the
// SDK gives, written here as the registry form of the GUID so that a typo in the header's
// byte list cannot hide behind the same typo in the test.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>
#include <string>

namespace {

// Formats interface identifiers as text and compares them with literals. The helper turns a GUID's
// fields into the 8-4-4-4-12 layout in uppercase hex, and the test walks a table of name,
// identifier and expected text, passing each identifier through it. A mismatch is recorded under
// the row's name and the loop goes on, so one run shows every wrong identifier.
std::string registry_form(const GUID& g) {
    // The text is 32 hex digits and 4 hyphens, 36 characters, plus the terminating null: 37 of the
    // 40 bytes.
    char text[40];
    // The first three fields print as numbers, the last eight as single bytes in memory order, so
    // IUnknown's tail C0 00 00 00 00 00 00 46 reads C000-000000000046. Zero padding keeps every
    // group at full width. The cast makes the first argument match %lX whichever 32-bit type the
    // header gives Data1.
    std::snprintf(text, sizeof text, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

TEST(InterfaceIds, AreTheSdkValues) {
    struct Row {
        const char* name;
        // A reference, so the row reads the identifier object itself and makes no copy of it.
        const GUID& iid;
        const char* value;
    };
    const Row rows[] = {
        {"IUnknown", IID_IUnknown, "00000000-0000-0000-C000-000000000046"},
        {"IDirect3D9", IID_IDirect3D9, "81BDCBCA-64D4-426D-AE8D-AD0147F4275C"},
        {"IDirect3DDevice9", IID_IDirect3DDevice9, "D0223B96-BF7A-43FD-92BD-A43B0D82B9EB"},
        {"IDirect3DResource9", IID_IDirect3DResource9, "05EEC05D-8F7D-4362-B999-D1BAF357C704"},
        {"IDirect3DBaseTexture9", IID_IDirect3DBaseTexture9, "580CA87E-1D3C-4D54-991D-B7D3E3C298CE"},
        {"IDirect3DTexture9", IID_IDirect3DTexture9, "85C31227-3DE5-4F00-9B3A-F11AC38C18B5"},
        {"IDirect3DCubeTexture9", IID_IDirect3DCubeTexture9, "FFF32F81-D953-473A-9223-93D652ABA93F"},
        {"IDirect3DVolumeTexture9", IID_IDirect3DVolumeTexture9, "2518526C-E789-4111-A7B9-47EF328D13E6"},
        {"IDirect3DVertexBuffer9", IID_IDirect3DVertexBuffer9, "B64BB1B5-FD70-4DF6-BF91-19D0A12455E3"},
        {"IDirect3DIndexBuffer9", IID_IDirect3DIndexBuffer9, "7C9DD65E-D3F7-4529-ACEE-785830ACDE35"},
        {"IDirect3DSurface9", IID_IDirect3DSurface9, "0CFBAF3A-9FF6-429A-99B3-A2796AF8B89B"},
        {"IDirect3DVolume9", IID_IDirect3DVolume9, "24F416E6-1F67-4AA7-B88E-D33F6F3128A1"},
        {"IDirect3DSwapChain9", IID_IDirect3DSwapChain9, "794950F2-ADFC-458A-905E-10A10B0B503B"},
        {"IDirect3DVertexDeclaration9", IID_IDirect3DVertexDeclaration9, "DD13C59C-36FA-4098-A8FB-C7ED39DC8546"},
        {"IDirect3DVertexShader9", IID_IDirect3DVertexShader9, "EFC5557E-6265-4613-8A94-43857889EB36"},
        {"IDirect3DPixelShader9", IID_IDirect3DPixelShader9, "6D3BDBDC-5B02-4415-B852-CE5E8BCCB289"},
        {"IDirect3DStateBlock9", IID_IDirect3DStateBlock9, "B07C4FE5-310D-4BA8-A23C-4F0F206F218B"},
        {"IDirect3DQuery9", IID_IDirect3DQuery9, "D9771460-A695-4F26-BBD3-27B840B541CC"},
        {"ID3DXBuffer", IID_ID3DXBuffer, "8BA5FB08-5195-40E2-AC58-0D989C3A0102"},
        {"ID3DXSprite", IID_ID3DXSprite, "BA0B762D-7D28-43EC-B9DC-2F84443B0614"},
        {"ID3DXFont", IID_ID3DXFont, "D79DBB70-5F21-4D36-BBC2-FF525C213CDC"},
        {"ID3DXLine", IID_ID3DXLine, "D379BA7F-9042-4AC4-9F5E-58192A4C6BD8"},
        {"ID3DXMatrixStack", IID_ID3DXMatrixStack, "C7885BA7-F990-4FE7-922D-8515E477DD85"},
        {"ID3DXBaseEffect", IID_ID3DXBaseEffect, "017C18AC-103F-4417-8C51-6BF6EF1E56BE"},
        {"ID3DXEffect", IID_ID3DXEffect, "F6CEB4B3-4E4C-40DD-B883-8D8DE5EA0CD5"},
        {"ID3DXEffectPool", IID_ID3DXEffectPool, "9537AB04-3250-412E-8213-FCD2F8677933"},
        {"ID3DXEffectStateManager", IID_ID3DXEffectStateManager, "79AAB587-6DBC-4FA7-82DE-37FA1781C5CE"},
        {"ID3DXRenderToSurface", IID_ID3DXRenderToSurface, "6985F346-2C3D-43B3-BE8B-DAAE8A03D894"},
        // The June 2010 (d3dx9_43) value; earlier kits had another.
        {"ID3DXConstantTable", IID_ID3DXConstantTable, "AB3C758F-093E-4356-B762-4DB18F1B3A01"},
        {"ID3DXBaseMesh", IID_ID3DXBaseMesh, "7ED943DD-52E8-40B5-A8D8-76685C406330"},
        {"ID3DXMesh", IID_ID3DXMesh, "4020E5C2-1403-4929-883F-E2E849FAC195"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The left side is a std::string, so this compares characters, not pointers. Case counts:
        // a new row's text must be in uppercase.
        EXPECT_EQ(registry_form(r.iid), r.value);
    }
    // Checked at compile time: 4 + 2 + 2 + 8 bytes. An eight-byte Data1 would push the struct past
    // sixteen and stop the build here.
    static_assert(sizeof(GUID) == 16, "a GUID is sixteen bytes, as QueryInterface compares them");
}

}  // namespace
