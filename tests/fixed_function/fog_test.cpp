// Fog, vertex and table, over a quad at camera distance 2 (world z = 0, the eye at
// z = -2): linear fog gives (end - d) / (end - start), exp 1 / e^(d density), exp2
// 1 / e^((d density)²), and the pixel is f · colour + (1 - f) · fog colour.
#include "fixture.h"

#include <cstring>

namespace {

// Draws one flat-coloured quad under different fog states and compares the window's centre pixel
// with a blend worked out on the CPU. The fixture sets the camera, the fog colour and a linear
// range; a test then changes device states, calls draw and holds the pixel against fogged. The
// test with screen-space vertices draws by itself, as its vertex format differs. States stay on
// the device between draws, so the looping test sets every state its cases vary each time round.
struct ColorVertex {
    FLOAT x, y, z;
    DWORD color;
};

// SetRenderState takes a DWORD, so float states travel as their bit pattern: 1.0f goes in as
// 0x3f800000, where a cast would pass 1.
DWORD bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

constexpr D3DCOLOR kColor = D3DCOLOR_XRGB(255, 64, 0), kFog = D3DCOLOR_XRGB(0, 128, 255);

// f is the share of the quad's own colour that is kept. For f = 0.75 red is 191, green 0.75 · 64 +
// 0.25 · 128 = 80 and blue 64.
D3DCOLOR fogged(float f) {
    auto mix = [&](int shift) { return (f * ((kColor >> shift) & 0xff) + (1 - f) * ((kFog >> shift) & 0xff)) / 255.0f; };
    return Rgb(mix(16), mix(8), mix(0));
}

class Fog : public FixedFunction {
protected:
    void SetUp() override {
        FixedFunction::SetUp();
        D3DXVECTOR3 eye(0.0f, 0.0f, -2.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&perspective, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &perspective);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_FOGCOLOR, kFog);
        // Linear fog over 1 to 5 gives (5 - 2) / 4 = 0.75 at the quad.
        device->SetRenderState(D3DRS_FOGSTART, bits(1.0f));
        device->SetRenderState(D3DRS_FOGEND, bits(5.0f));
    }

    // Fog states must be set before the call. The target is cleared to black, which no expected
    // colour comes near, so a quad that was not drawn fails the compare.
    D3DCOLOR draw() {
        ColorVertex quad[] = {{-1, 1, 0, kColor}, {1, 1, 0, kColor}, {-1, -1, 0, kColor}, {1, -1, 0, kColor}};
        device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        device->EndScene();
        return at(frame(), 32, 32);
    }

    D3DXMATRIX view, perspective;
};

TEST_F(Fog, VertexAndTableFogFollowTheirFormulas) {
    struct Case {
        const char* name;
        BOOL enabled;
        DWORD vertex_mode, table_mode;
        float density;
        BOOL range;
        // In the last case vertex fog would give 0.75 and table fog gives 0.779: red 191 against
        // 199, further apart than the tolerance of 3.
        float factor;
    } cases[] = {
        {"fog off", FALSE, D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, FALSE, 1.0f},
        {"fog on with no mode", TRUE, D3DFOG_NONE, D3DFOG_NONE, 0.0f, FALSE, 1.0f},
        {"vertex linear", TRUE, D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, FALSE, 0.75f},
        {"vertex exp", TRUE, D3DFOG_EXP, D3DFOG_NONE, 0.5f, FALSE, std::exp(-1.0f)},
        {"vertex exp2", TRUE, D3DFOG_EXP2, D3DFOG_NONE, 0.25f, FALSE, std::exp(-0.25f)},
        // The corners are sqrt(6) from the eye, and the centre takes their factor.
        {"vertex linear over the range", TRUE, D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, TRUE, (5.0f - std::sqrt(6.0f)) / 4},
        {"table linear", TRUE, D3DFOG_NONE, D3DFOG_LINEAR, 0.0f, FALSE, 0.75f},
        {"table exp", TRUE, D3DFOG_NONE, D3DFOG_EXP, 0.5f, FALSE, std::exp(-1.0f)},
        {"table exp2 over vertex fog", TRUE, D3DFOG_LINEAR, D3DFOG_EXP2, 0.25f, FALSE, std::exp(-0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device->SetRenderState(D3DRS_FOGENABLE, c.enabled);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex_mode);
        device->SetRenderState(D3DRS_FOGTABLEMODE, c.table_mode);
        device->SetRenderState(D3DRS_FOGDENSITY, bits(c.density));
        device->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
        EXPECT_TRUE(Near(draw(), fogged(c.factor), 3));
    }
}

TEST_F(Fog, TableFogUnderAnOrthographicProjectionIsOverTheDepth) {
    D3DXMATRIX ortho;
    D3DXMatrixOrthoLH(&ortho, 4.0f, 4.0f, 0.0f, 4.0f);  // camera distance 2 is depth 0.5
    device->SetTransform(D3DTS_PROJECTION, &ortho);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    // The range is now in depth units: (1 - 0.5) / (1 - 0) = 0.5. Were the camera distance of 2
    // used instead, the quad would be all fog colour.
    device->SetRenderState(D3DRS_FOGSTART, bits(0.0f));
    device->SetRenderState(D3DRS_FOGEND, bits(1.0f));
    EXPECT_TRUE(Near(draw(), fogged(0.5f), 3));
}

TEST_F(Fog, PreTransformedVerticesBringTheirFactorInTheSpecularAlpha) {
    // Positions are already in pixels, and the half-pixel shift makes the quad cover all 64 × 64
    // of them. The specular alpha 0x40 keeps about a quarter of the colour.
    struct {
        FLOAT x, y, z, rhw;
        DWORD diffuse, specular;
    } quad[] = {{-0.5f, -0.5f, 0.5f, 1, kColor, 0x40000000}, {63.5f, -0.5f, 0.5f, 1, kColor, 0x40000000},
                {-0.5f, 63.5f, 0.5f, 1, kColor, 0x40000000}, {63.5f, 63.5f, 0.5f, 1, kColor, 0x40000000}};
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
    device->EndScene();
    EXPECT_TRUE(Near(at(frame(), 32, 32), fogged(0x40 / 255.0f), 3));
}

}  // namespace
