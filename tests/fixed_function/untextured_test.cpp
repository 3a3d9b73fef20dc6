// What the default stages make of draws without a texture, and points that bring their
// own sizes: pre-transformed vertices over a 64 × 64 back buffer.
#include "fixture.h"

#include <cstring>

namespace {

struct ColourVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// SetRenderState takes only a DWORD, so a float state is passed as its bit pattern. Converting the
// value would pass 8 for 8.0f instead of 0x41000000.
DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

TEST_F(FixedFunction, AStageWithoutATextureReadsItsAlphaArgumentAsTheDiffuseAlpha) {
    // An alpha of 0x40 is about a quarter, so white over red keeps red at 0xff and lifts green and
    // blue to 0x40. The complement is three quarters and lifts them to 0xbf; an alpha of 1 gives
    // plain white.
    struct Case {
        DWORD alpha_op, alpha_arg;
        D3DCOLOR expected;  // a quarter-opaque white over red
    } cases[] = {
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0xff4040},  // the defaults
        {D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0xffbfbf},
        {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0xff4040},
        {D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0xffffff},  // the factor is opaque white
    };
    // Direct3D 9 puts pixel centres at whole coordinates, so -0.5 to 63.5 covers the 64 pixels
    // exactly.
    const ColourVertex quad[4] = {
        {-0.5f, -0.5f, 0.5f, 1.0f, 0x40ffffff},
        {63.5f, -0.5f, 0.5f, 1.0f, 0x40ffffff},
        {-0.5f, 63.5f, 0.5f, 1.0f, 0x40ffffff},
        {63.5f, 63.5f, 0.5f, 1.0f, 0x40ffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha_arg);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
        device->BeginScene();
        device->SetTexture(0, nullptr);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alpha_op);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, c.alpha_arg);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
        device->EndScene();
        EXPECT_TRUE(Near(at(frame(), 32, 32), c.expected));
    }
    // With a texture bound, its own alpha counts: opaque blue stays blue.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    device->BeginScene();
    // Blending and the vertex format carry over from the loop, but its last case left the alpha
    // argument on the factor, so that is set back to the texture.
    device->SetTexture(0, solid_texture(0xff0000ff));
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex));
    device->EndScene();
    EXPECT_TRUE(Near(at(frame(), 32, 32), 0x0000ff));
    device->SetTexture(0, nullptr);
}

TEST_F(FixedFunction, APointsOwnSizeTakesThePlaceOfTheRenderState) {
    // The format fixes the order: size after rhw and before the colour.
    struct SizedVertex {
        float x, y, z, rhw, size;
        D3DCOLOR color;
    };
    // Pre-transformed, so unscaled: 16 and 4 pixels across, where the state says 8.
    const SizedVertex points[2] = {{16.0f, 32.0f, 0.5f, 1.0f, 16.0f, 0xff00ff00}, {48.0f, 32.0f, 0.5f, 1.0f, 4.0f, 0xff00ff00}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_POINTSIZE, Bits(8.0f));
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(SizedVertex));
    device->EndScene();
    const std::vector<D3DCOLOR> pixels = frame();
    // A size of 16 covers columns 8 to 23, so 9 and 22 are lit and 6 is not; the state's 8 would
    // reach only 12 to 19.
    EXPECT_TRUE(Near(at(pixels, 16 - 7, 32), 0x00ff00));
    EXPECT_TRUE(Near(at(pixels, 16 + 6, 32), 0x00ff00));
    EXPECT_TRUE(Near(at(pixels, 16 - 10, 32), 0x000000));
    EXPECT_TRUE(Near(at(pixels, 48, 32), 0x00ff00));
    // A size of 4 covers 46 to 49. The state's 8 would cover 44 to 51 and light this pixel.
    EXPECT_TRUE(Near(at(pixels, 48 + 3, 32), 0x000000));
}

}  // namespace
