// Volume textures: their levels and box locks, what the device reports of them, and what
// draws sample from them, through a pixel shader's texld of a dcl_volume sampler and through
// the fixed-function stages. The volumes here are 4 × 4 × 4 with one colour per slice.
#include "fixture.h"
#include "shaders.h"

namespace {

// Four distinct opaque colours, so a sampled colour names the slice it came from.
constexpr D3DCOLOR kSlices[4] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00};

// Supplies a device, a volume with coloured slices and a way to sample it at a chosen depth by
// either pipeline.
class Volumes : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
    }

    // A volume whose slice k is kSlices[k].
    IDirect3DVolumeTexture9* sliced(D3DPOOL pool = D3DPOOL_MANAGED) {
        // The pool must allow a lock of a texture that is not dynamic, as managed and system
        // memory do. The caller owns the reference returned, or gets null when creation fails.
        IDirect3DVolumeTexture9* volume = nullptr;
        EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, pool, &volume, nullptr), D3D_OK);
        if (!volume) return nullptr;
        D3DLOCKED_BOX locked;
        EXPECT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3D_OK);
        // A texel's address is z * SlicePitch + y * RowPitch bytes from the start, plus x texels
        // of four bytes each.
        for (int z = 0; z < 4; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + z * locked.SlicePitch +
                                             y * locked.RowPitch)[x] = kSlices[z];
        volume->UnlockBox(0);
        return volume;
    }

    // The middle pixel after a quad over the back buffer whose texture coordinates are
    // (0.5, 0.5, w), through a shader that samples a volume, or through the stages.
    D3DCOLOR sample(IDirect3DBaseTexture9* texture, float w, bool shader) {
        // The caller chooses the shaders beforehand: bound ones for the shader path, none for the
        // stages. The texture is unbound again at the end, so callers can lock or release it
        // afterwards.
        device->SetTexture(0, texture);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        if (shader) {
            ClipVertex v[4] = {at_pixel(-0.5f, -0.5f, 0.5f, kWidth, kHeight, 0.5f, 0.5f),
                               at_pixel(kWidth - 0.5f, -0.5f, 0.5f, kWidth, kHeight, 0.5f, 0.5f),
                               at_pixel(-0.5f, kHeight - 0.5f, 0.5f, kWidth, kHeight, 0.5f, 0.5f),
                               at_pixel(kWidth - 0.5f, kHeight - 0.5f, 0.5f, kWidth, kHeight, 0.5f, 0.5f)};
            // at_pixel is given the first two coordinates, so the third is put in here, the same
            // for all four corners.
            for (ClipVertex& vertex : v) vertex.s = w;
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        } else {
            // Positions already in pixels, with an rhw of 1, so no transform applies. The
            // half-pixel shift lines the quad's edges up with the edges of the back buffer.
            struct Vertex {
                FLOAT x, y, z, rhw, u, v, w;
            } v[4] = {{-0.5f, -0.5f, 0, 1, 0.5f, 0.5f, w},
                      {kWidth - 0.5f, -0.5f, 0, 1, 0.5f, 0.5f, w},
                      {-0.5f, kHeight - 0.5f, 0, 1, 0.5f, 0.5f, w},
                      {kWidth - 0.5f, kHeight - 0.5f, 0, 1, 0.5f, 0.5f, w}};
            // A coordinate set has two floats unless the FVF says otherwise; without TEXCOORDSIZE3
            // the w would not be read. Setting the FVF also takes the place of any vertex
            // declaration set before.
            device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
            // Takes the texture's colour as it is, with no diffuse colour mixed in, so it can be
            // compared with kSlices directly.
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), D3D_OK);
        }
        device->EndScene();
        device->SetTexture(0, nullptr);
        // All four vertices carry the same coordinates, so the middle pixel speaks for the whole
        // quad. Alpha is masked off.
        return pixel(read_back(), kWidth / 2, kHeight / 2) & 0xffffff;
    }
};

// Checks the capability bits, then asks CheckDeviceFormat about each usage and format and tries to
// create the same volume, so the two answers must agree.
TEST_F(Volumes, TheDeviceReportsVolumesThatAreSampledOnly) {
    D3DCAPS9 caps;
    ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP, 0u);
    EXPECT_NE(caps.TextureCaps & D3DPTEXTURECAPS_MIPVOLUMEMAP, 0u);
    EXPECT_EQ(caps.MaxVolumeExtent, 256u);
    EXPECT_EQ(caps.VolumeTextureFilterCaps, caps.TextureFilterCaps);
    struct Case {
        DWORD usage;
        D3DFORMAT format;
        HRESULT expected;
    } cases[] = {
        {0, D3DFMT_A8R8G8B8, D3D_OK},
        {D3DUSAGE_DYNAMIC, D3DFMT_L8, D3D_OK},
        {D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DOK_NOAUTOGEN},  // made with its first level alone
        {0, D3DFMT_DXT1, D3DERR_NOTAVAILABLE},
        {0, D3DFMT_D16, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.usage << " " << c.format);
        EXPECT_EQ(d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage,
                                         D3DRTYPE_VOLUMETEXTURE, c.format),
                  c.expected);
        // Creation refuses what the answers refuse.
        IDirect3DVolumeTexture9* volume = nullptr;
        // Direct3D 9 does not allow dynamic textures in the managed pool, so the dynamic case has
        // to use the default one or it would fail for an unrelated reason.
        const D3DPOOL pool = c.usage & D3DUSAGE_DYNAMIC ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        const HRESULT made = device->CreateVolumeTexture(4, 4, 4, 1, c.usage, c.format, pool, &volume, nullptr);
        // D3DOK_NOAUTOGEN is a success code, so that case must still be created, and with D3D_OK.
        // The formats answered with NOTAVAILABLE fail here with a different code, INVALIDCALL.
        EXPECT_EQ(made, SUCCEEDED(c.expected) ? D3D_OK : D3DERR_INVALIDCALL);
        if (volume) {
            EXPECT_EQ(volume->GetLevelCount(), 1u);
            volume->Release();
        }
    }
    IDirect3DVolumeTexture9* volume = nullptr;
    // Three refusals by shape: a width over the reported extent of 256, a depth of 0, and four
    // levels where 4 × 4 × 4 has three (4, 2, 1).
    EXPECT_EQ(device->CreateVolumeTexture(512, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 0, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVolumeTexture(4, 4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(Volumes, LevelsAndBoxLocksAreLaidOutInRowsAndSlices) {
    IDirect3DVolumeTexture9* volume = nullptr;
    // A level count of 0 asks for the whole chain down to 1 × 1 × 1.
    ASSERT_EQ(device->CreateVolumeTexture(8, 4, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    EXPECT_EQ(volume->GetLevelCount(), 4u);  // 8 × 4 × 2 down to 1 × 1 × 1
    EXPECT_EQ(volume->GetType(), D3DRTYPE_VOLUMETEXTURE);
    // Each dimension halves per level and stops at 1. A row is width * 4 bytes and a slice is row
    // * height: 8 * 4 = 32 and 32 * 4 = 128 for level 0.
    const struct {
        UINT width, height, depth;
        INT row, slice;
    } levels[] = {{8, 4, 2, 32, 128}, {4, 2, 1, 16, 32}, {2, 1, 1, 8, 8}, {1, 1, 1, 4, 4}};
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        D3DVOLUME_DESC desc;
        ASSERT_EQ(volume->GetLevelDesc(i, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, levels[i].width);
        EXPECT_EQ(desc.Height, levels[i].height);
        EXPECT_EQ(desc.Depth, levels[i].depth);
        EXPECT_EQ(desc.Type, D3DRTYPE_VOLUME);
        D3DLOCKED_BOX locked;
        ASSERT_EQ(volume->LockBox(i, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.RowPitch, levels[i].row);
        EXPECT_EQ(locked.SlicePitch, levels[i].slice);
        EXPECT_EQ(volume->LockBox(i, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // locked already
        EXPECT_EQ(volume->UnlockBox(i), D3D_OK);
        EXPECT_EQ(volume->UnlockBox(i), D3DERR_INVALIDCALL);
    }
    // A box starts its bits at its own corner.
    D3DLOCKED_BOX whole, part;
    // D3DBOX lists left, top, right, bottom, front, back, with the far edges exclusive. So box
    // starts at x = 2, y = 1, z = 1; outside has a right edge of 9 on a width of 8; empty has left
    // equal to right.
    const D3DBOX box = {2, 1, 4, 3, 1, 2}, outside = {0, 0, 9, 4, 0, 1}, empty = {1, 1, 1, 2, 0, 1};
    // Locked just to learn where level 0 begins. The comparison below needs the level to stay at
    // the same address from one lock to the next.
    ASSERT_EQ(volume->LockBox(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    volume->UnlockBox(0);
    ASSERT_EQ(volume->LockBox(0, &part, &box, 0), D3D_OK);
    // One slice of 128 bytes, one row of 32 and two texels of 4 bytes: 168 bytes past the start.
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 128 + 32 + 8);
    volume->UnlockBox(0);
    EXPECT_EQ(volume->LockBox(0, &part, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(volume->LockBox(0, &part, &empty, 0), D3DERR_INVALIDCALL);

    // A level shares its texture's count and names it as its container.
    IDirect3DVolume9* level = nullptr;
    ASSERT_EQ(volume->GetVolumeLevel(1, &level), D3D_OK);
    // The creator's reference, the one taken through the level and this new one make three. The
    // Release that follows gives back the new one.
    EXPECT_EQ(volume->AddRef(), 3u);
    volume->Release();
    IDirect3DVolumeTexture9* container = nullptr;
    // GetContainer hands out a reference of its own, which is released once the pointer has been
    // compared.
    ASSERT_EQ(level->GetContainer(IID_IDirect3DVolumeTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, volume);
    container->Release();
    ASSERT_EQ(level->LockBox(&part, nullptr, 0), D3D_OK);
    // Level 1 is 4 texels wide, at 4 bytes each.
    EXPECT_EQ(part.RowPitch, 16);
    EXPECT_EQ(level->UnlockBox(), D3D_OK);
    // Both keep private data, and the managed texture its priority, as other resources do.
    const GUID tag = {0x1b2c3d4e, 0x5f60, 0x7182, {0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9, 0x0a}};
    const DWORD stamp = 0x600dcafe;
    // size goes in as the room available in got, so it must be set before the first
    // GetPrivateData.
    DWORD got = 0, size = sizeof got;
    ASSERT_EQ(level->SetPrivateData(tag, &stamp, sizeof stamp, 0), D3D_OK);
    ASSERT_EQ(level->GetPrivateData(tag, &got, &size), D3D_OK);
    EXPECT_EQ(got, stamp);
    // The tag was set on the level, and the texture must not find it: private data belongs to the
    // one object it was given to.
    EXPECT_EQ(volume->GetPrivateData(tag, &got, &size), D3DERR_NOTFOUND);
    // SetPriority returns the previous priority, which is 0 for a new texture.
    EXPECT_EQ(volume->SetPriority(5), 0u);
    EXPECT_EQ(volume->GetPriority(), 5u);
    level->Release();
    // Reaches 0 only if every reference taken above, the level's included, was given back.
    EXPECT_EQ(volume->Release(), 0u);
}

TEST_F(Volumes, ShadersAndTheStagesSampleTheSliceTheThirdCoordinateNames) {
    // The pixel shader declares t0 with three components, since a volume lookup needs the third to
    // choose the slice.
    std::vector<DWORD> vs = assemble(kPassVertexShader),
                       ps = assemble("ps_2_0\ndcl t0.xyz\ndcl_volume s0\ntexld r0, t0, s0\nmov oC0, r0\n");
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
    ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    IDirect3DVolumeTexture9* volume = sliced();
    ASSERT_NE(volume, nullptr);
    // Runs the same lookups through both paths. Null shaders select the fixed-function stages, and
    // there sample() sets its own vertex format, so the declaration is needed for the shader pass
    // alone.
    for (bool shader : {true, false}) {
        SCOPED_TRACE(shader ? "shader" : "stages");
        device->SetVertexShader(shader ? vertex_shader : nullptr);
        device->SetPixelShader(shader ? pixel_shader : nullptr);
        if (shader) device->SetVertexDeclaration(declaration);
        // Aims at the centre of each slice, at 0.125, 0.375, 0.625 and 0.875, well away from the
        // borders where a neighbour could be picked.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(sample(volume, (k + 0.5f) / 4.0f, shader), kSlices[k] & 0xffffff) << k;
    }
    // A box of one slice reaches that slice alone.
    D3DLOCKED_BOX locked;
    // Front 2 and back 3 take in the third slice, at its full 4 × 4.
    const D3DBOX third = {0, 0, 4, 4, 2, 3};
    ASSERT_EQ(volume->LockBox(0, &locked, &third, 0), D3D_OK);
    // No SlicePitch here, because the locked bits already start at the box's own corner.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.RowPitch)[x] = 0xffffffff;
    volume->UnlockBox(0);
    // The volume was sampled before this edit, so the new white must reach the device again. The
    // neighbours at 0.375 and 0.875 must still be green and yellow.
    EXPECT_EQ(sample(volume, 0.625f, false), 0xffffffu);
    EXPECT_EQ(sample(volume, 0.375f, false), 0x00ff00u);
    EXPECT_EQ(sample(volume, 0.875f, false), 0xffff00u);

    // UpdateTexture carries a system-memory volume to the default pool.
    IDirect3DVolumeTexture9* staged = sliced(D3DPOOL_SYSTEMMEM);
    IDirect3DVolumeTexture9* target = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
    // The lock is refused, so UpdateTexture is how this test fills the target.
    EXPECT_EQ(target->LockBox(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // not dynamic
    ASSERT_EQ(device->UpdateTexture(staged, target), D3D_OK);
    EXPECT_EQ(sample(target, 0.125f, false), 0xff0000u);
    EXPECT_EQ(sample(target, 0.625f, false), 0x0000ffu);
    // A two-dimensional texture of the same width, height and format: the difference in kind alone
    // must make UpdateTexture refuse it.
    IDirect3DTexture9* flat = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &flat, nullptr), D3D_OK);
    EXPECT_EQ(device->UpdateTexture(staged, flat), D3DERR_INVALIDCALL);
    flat->Release();

    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    // All six are released through IUnknown, after the shaders and the declaration have been
    // unbound above; sample() had already unbound the textures.
    for (IUnknown* object : {static_cast<IUnknown*>(vertex_shader), static_cast<IUnknown*>(pixel_shader),
                             static_cast<IUnknown*>(declaration), static_cast<IUnknown*>(volume),
                             static_cast<IUnknown*>(staged), static_cast<IUnknown*>(target)})
        object->Release();
}

}  // namespace
