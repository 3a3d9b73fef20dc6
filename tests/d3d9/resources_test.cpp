// Resources and their checks: buffers, textures, declarations and shaders, with the
// error codes of bad arguments as tables.
#include "fixture.h"
#include "shaders.h"

#include <cstring>

namespace {

// Creates buffers, textures, vertex declarations and shaders on a Direct3D 9 device and checks
// their return codes, descriptions, locks and reference counts. make_device() comes first in each
// test, because the rest works through the fixture's `device`. Tables of cases drive the argument
// and format checks, and a loop over the rows names the failing one. Objects that were created are
// released within their test, often with the count that Release returns as a check of ownership.
// One test releases objects while they are still bound and leaves their freeing to the device.
TEST_F(D3D9, BadArgumentsGetTheApiCodes) {
    make_device();
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    IDirect3DTexture9* texture = nullptr;
    HANDLE shared = nullptr;
    // The device calls stand in the initialiser, so they have run, in row order, before the loop
    // starts, and `result` holds a finished code. Several rows go just past a limit: 8 bytes
    // cannot hold the 12 of an XYZ position, a 4 × 4 texture has only the levels 4, 2 and 1,
    // constants 255 and 256 pass the last register 255, and booleans 15 and 16 pass the last
    // register 15.
    struct Case {
        const char* what;
        HRESULT result;
        // Not only errors: the vertex texture sampler lies outside stages 0 to 15 and is still
        // accepted, so a plain upper bound on the stage would fail its row.
        HRESULT expected;
    } cases[] = {
        {"empty vertex buffer", device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL},
        {"scratch vertex buffer", device->CreateVertexBuffer(64, 0, 0, D3DPOOL_SCRATCH, &vb, nullptr),
         D3DERR_INVALIDCALL},
        {"dynamic managed buffer", device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &vb, nullptr),
         D3DERR_INVALIDCALL},
        {"buffer smaller than its vertex", device->CreateVertexBuffer(8, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr),
         D3DERR_INVALIDCALL},
        {"shared buffer", device->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb, &shared), D3DERR_INVALIDCALL},
        {"no buffer pointer", device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, nullptr, nullptr),
         D3DERR_INVALIDCALL},
        {"index format", device->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr),
         D3DERR_INVALIDCALL},
        {"texture of no width", device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
         D3DERR_INVALIDCALL},
        {"too many levels", device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
         D3DERR_INVALIDCALL},
        {"depth texture", device->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &texture, nullptr),
         D3DERR_INVALIDCALL},
        {"unknown texture format", device->CreateTexture(4, 4, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture, nullptr),
         D3DERR_INVALIDCALL},
        {"dynamic managed texture",
         device->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
         D3DERR_INVALIDCALL},
        {"texture stage 16", device->SetTexture(16, nullptr), D3DERR_INVALIDCALL},
        {"vertex texture stage", device->SetTexture(D3DVERTEXTEXTURESAMPLER0, nullptr), D3D_OK},
        {"stream 16", device->SetStreamSource(16, nullptr, 0, 0), D3DERR_INVALIDCALL},
        {"vertex constants past 256", device->SetVertexShaderConstantF(255, std::vector<float>(8).data(), 2),
         D3DERR_INVALIDCALL},
        {"pixel constants past 224", device->SetPixelShaderConstantF(224, std::vector<float>(4).data(), 1),
         D3DERR_INVALIDCALL},
        {"no constants", device->SetVertexShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL},
        {"integer constant 16", device->SetVertexShaderConstantI(16, std::vector<int>(4).data(), 1), D3DERR_INVALIDCALL},
        {"boolean constants past 16", device->SetPixelShaderConstantB(15, std::vector<BOOL>(2).data(), 2),
         D3DERR_INVALIDCALL},
        {"no shader code", device->CreateVertexShader(nullptr, nullptr), D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // The rows share these three pointers, so one check after the table shows that no refused call
    // stored an object.
    EXPECT_EQ(vb, nullptr);
    EXPECT_EQ(ib, nullptr);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(D3D9, VertexDeclarationsAreChecked) {
    make_device();
    using E = D3DVERTEXELEMENT9;
    // D3DDECL_END() expands to a braced initialiser, which needs a variable before it can follow
    // another element by name.
    const E end = D3DDECL_END();
    // Here a row holds the input and not the result; the call is made in the loop, where the
    // element gets its end record.
    struct Case {
        const char* what;
        E element;
        HRESULT expected;
    } cases[] = {
        {"position", {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3D_OK},
        {"colour", {1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1}, D3D_OK},
        {"bytes", {0, 8, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0}, D3D_OK},
        {"shorts", {0, 8, D3DDECLTYPE_SHORT4N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 7}, D3D_OK},
        {"halves", {0, 8, D3DDECLTYPE_FLOAT16_2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 15}, D3D_OK},
        {"stream 16", {16, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DERR_INVALIDCALL},
        {"unaligned offset", {0, 2, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
         D3DERR_INVALIDCALL},
        {"unused type", {0, 0, D3DDECLTYPE_UNUSED, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DERR_INVALIDCALL},
        {"type 18", {0, 0, 18, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DERR_INVALIDCALL},
        {"usage 14", {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, 14, 0}, D3DERR_INVALIDCALL},
        {"usage index 16", {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 16},
         D3DERR_INVALIDCALL},
        {"tessellator method", {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_PARTIALU, D3DDECLUSAGE_POSITION, 0},
         D3DERR_INVALIDCALL},
        {"method 7", {0, 0, D3DDECLTYPE_FLOAT3, 7, D3DDECLUSAGE_POSITION, 0}, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // The API takes no element count and reads up to the end record, so even a single element
        // needs `end` behind it.
        const E list[] = {c.element, end};
        // Null again for each row, so the release below happens only when this row's call made an
        // object, also when the result was not the expected one.
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(list, &declaration), c.expected) << c.what;
        if (declaration) declaration->Release();
    }
    // One element per usage and index.
    const E twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                       {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0}, end};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    // The offsets 0 and 12 do not overlap and each element is valid alone, which leaves the
    // repeated NORMAL 0 as the reason for the refusal.
    EXPECT_EQ(device->CreateVertexDeclaration(twice, &declaration), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexDeclaration(nullptr, &declaration), D3DERR_INVALIDCALL);

    // GetDeclaration returns the list with its end record.
    ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
    UINT count = 0;
    // With a null array the call only reports how many records there are.
    ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 3u);
    E read[3] = {};
    ASSERT_EQ(declaration->GetDeclaration(read, &count), D3D_OK);
    // The structure is two WORDs and four BYTEs, 8 bytes without padding, so comparing raw memory
    // compares just the fields.
    EXPECT_EQ(std::memcmp(read, kClipVertexElements, sizeof read), 0);
    EXPECT_EQ(declaration->Release(), 0u);
}

// Sets each format code, then reads back the declaration the device derives from it and compares
// it record by record. Offsets follow from the sizes before them: in the second case 16 for the
// position, 12 for the normal, 4 for the colour and 8 for the first coordinates give 16, 28, 32
// and 40.
TEST_F(D3D9, FlexibleVertexFormatsStandForTheirDeclarations) {
    make_device();
    // The (3 << 18) in the second row makes the second coordinate set a single float. Specular
    // stays colour 1 though there is no diffuse colour. In the third row the last of three blend
    // values holds the packed indices, so two weights remain, at 12, and the indices follow at 20.
    struct Case {
        DWORD fvf;
        // Includes the end record, since GetDeclaration counts it too.
        std::vector<D3DVERTEXELEMENT9> elements;
    } cases[] = {
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
          {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
          D3DDECL_END()}},
        {D3DFVF_XYZRHW | D3DFVF_NORMAL | D3DFVF_SPECULAR | D3DFVF_TEX2 | (3 << 18),
         {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
          {0, 16, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
          {0, 28, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},
          {0, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
          {0, 40, D3DDECLTYPE_FLOAT1, 0, D3DDECLUSAGE_TEXCOORD, 1},
          D3DDECL_END()}},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4,
         {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
          {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_BLENDWEIGHT, 0},
          {0, 20, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
          D3DDECL_END()}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetFVF(c.fvf), D3D_OK);
        DWORD fvf = 0;
        device->GetFVF(&fvf);
        EXPECT_EQ(fvf, c.fvf);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        // The getter adds a reference, which the release at the end of the loop gives back.
        ASSERT_EQ(device->GetVertexDeclaration(&declaration), D3D_OK);
        ASSERT_NE(declaration, nullptr);
        // Room for the longest declaration and its end record, because the call is not told the
        // size of the array.
        D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
        UINT count = 0;
        ASSERT_EQ(declaration->GetDeclaration(elements, &count), D3D_OK);
        // Must stop the test on a mismatch: the comparison below reads `count` records from the
        // expected list and would run past a shorter one.
        ASSERT_EQ(count, c.elements.size()) << c.fvf;
        EXPECT_EQ(std::memcmp(elements, c.elements.data(), count * sizeof elements[0]), 0) << c.fvf;
        declaration->Release();
    }
    EXPECT_EQ(device->SetFVF(D3DFVF_NORMAL), D3DERR_INVALIDCALL);  // no position
    device->SetVertexDeclaration(nullptr);
    // Starts at 1 so that the 0 has to come from GetFVF, which reports no format once the
    // declaration is cleared.
    DWORD fvf = 1;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u);
}

TEST_F(D3D9, BuffersLockRangesAndDescribeThemselves) {
    make_device();
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
    BYTE* whole = nullptr;
    BYTE* part = nullptr;
    // Offset 0 and size 0 lock the whole buffer; the address is kept to measure the next lock
    // against.
    ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&whole), 0), D3D_OK);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    ASSERT_EQ(buffer->Lock(16, 0, reinterpret_cast<void**>(&part), 0), D3D_OK);  // 0: to the end
    // Compares against an address from a lock that has ended, so the test demands that this
    // managed buffer keeps its memory in place between locks.
    EXPECT_EQ(part, whole + 16);
    ASSERT_EQ(buffer->Unlock(), D3D_OK);
    void* data = nullptr;
    // Bytes 60 to 67 would pass the end at 64. The next call starts beyond the end, which size 0
    // does not excuse.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(65, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(0, 4, nullptr, 0), D3DERR_INVALIDCALL);
    // The refused locks must not count as locks, so there is nothing to unlock.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(buffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice added a reference to the device; keeping it would leave the device's count one too
    // high.
    owner->Release();
    EXPECT_EQ(buffer->Release(), 0u);

    IDirect3DIndexBuffer9* indices = nullptr;
    // Dynamic usage goes with the default pool here; the managed pool refuses it. The 12 bytes are
    // three 32-bit indices.
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX32, D3DPOOL_DEFAULT, &indices, nullptr),
              D3D_OK);
    D3DINDEXBUFFER_DESC index_desc;
    ASSERT_EQ(indices->GetDesc(&index_desc), D3D_OK);
    EXPECT_EQ(index_desc.Format, D3DFMT_INDEX32);
    EXPECT_EQ(index_desc.Size, 12u);
    // Discarding the old contents is meant for dynamic buffers, which is why this one was created
    // with that usage.
    ASSERT_EQ(indices->Lock(0, 12, &data, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(indices->Unlock(), D3D_OK);
    EXPECT_EQ(indices->Release(), 0u);
}

TEST_F(D3D9, TexturesHaveTheirChainOfLevels) {
    make_device();
    struct Case {
        D3DFORMAT format;
        // Asking for 0 levels gives the full chain down to 1 × 1, its length set by the larger
        // side: 64 × 16 goes 64, 32, 16, 8, 4, 2, 1, which is 7 levels, and 5 × 3 rounds down
        // through 5, 2, 1, which is 3.
        UINT width, height, levels, expected_levels, bytes_per_pixel;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 64, 16, 0, 7, 4}, {D3DFMT_X8R8G8B8, 8, 8, 2, 2, 4}, {D3DFMT_R5G6B5, 5, 3, 0, 3, 2},
        {D3DFMT_A8, 16, 16, 1, 1, 1},        {D3DFMT_L8, 4, 4, 0, 3, 1},       {D3DFMT_A8L8, 2, 8, 0, 4, 2},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(device->CreateTexture(c.width, c.height, c.levels, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        EXPECT_EQ(texture->GetLevelCount(), c.expected_levels) << c.format;
        for (UINT level = 0; level < c.expected_levels; ++level) {
            D3DSURFACE_DESC desc;
            ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
            // The shorter side reaches 1 first and stays there: level 5 of 64 × 16 is 2 × 1, where
            // the shift alone would give a height of 0.
            const UINT w = std::max(c.width >> level, 1u), h = std::max(c.height >> level, 1u);
            EXPECT_EQ(desc.Width, w);
            EXPECT_EQ(desc.Height, h);
            EXPECT_EQ(desc.Format, c.format);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
            // A lower bound only, as rows may be padded.
            EXPECT_GE(locked.Pitch, static_cast<INT>(w * c.bytes_per_pixel));
            // The refused second lock must leave the first one standing, or the unlock after it
            // would fail.
            EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
            EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
        }
        D3DSURFACE_DESC desc;
        // Levels count from 0, so the level count itself is the first index out of range.
        EXPECT_EQ(texture->GetLevelDesc(c.expected_levels, &desc), D3DERR_INVALIDCALL);
        // The loop has unlocked every level, so level 0 holds no lock here.
        EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
        // The right edge of a RECT is exclusive: `width` would still fit, and one more is the
        // smallest excess.
        RECT outside = {0, 0, static_cast<LONG>(c.width) + 1, 1};
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
        // A level's surface shares the texture's count.
        IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        // One reference from creation, one from the surface and this one make 3.
        EXPECT_EQ(texture->AddRef(), 3u);
        EXPECT_EQ(texture->Release(), 2u);
        IDirect3DTexture9* container = nullptr;
        ASSERT_EQ(surface->GetContainer(IID_IDirect3DTexture9, reinterpret_cast<void**>(&container)), D3D_OK);
        EXPECT_EQ(container, texture);
        // GetContainer raised the count to 3 again; this brings it to 2, so the surface's release
        // leaves 1 and the texture's own leaves 0.
        container->Release();
        EXPECT_EQ(surface->Release(), 1u);
        EXPECT_EQ(texture->Release(), 0u);
    }
}

// Drops the test's references while both objects are bound, then goes on using their pointers,
// which stay valid only because the device keeps bound objects alive.
TEST_F(D3D9, ReleasedObjectsTheDeviceStillUsesLiveUntilItLetsGo) {
    make_device();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    device->SetTexture(0, texture);
    device->SetStreamSource(0, buffer, 0, 16);
    // The device's bindings are no references: releasing gives 0 at once, and the
    // device's own count goes back down.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
    // The pair reads the device's count without changing it: 2 and then 1 mean that neither
    // released object still holds a reference to the device.
    EXPECT_EQ(device->AddRef(), 2u);
    EXPECT_EQ(device->Release(), 1u);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    // The getter took the texture from 0 to 1, and this returns it to 0 with the binding still in
    // place.
    EXPECT_EQ(bound->Release(), 0u);
    // Releasing the device frees them: the fixture checks that nothing is left.
}

TEST_F(D3D9, ShadersKeepTheirTokensAndAcceptOnlyTheirKind) {
    make_device();
    std::vector<DWORD> vs = assemble(kPassVertexShader), ps = assemble(kConstantPixelShader);
    IDirect3DVertexShader9* vertex = nullptr;
    IDirect3DPixelShader9* pixel = nullptr;
    // Each create call gets valid tokens of the other kind, so only the kind can be what it
    // refuses.
    EXPECT_EQ(device->CreateVertexShader(ps.data(), &vertex), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreatePixelShader(vs.data(), &pixel), D3DERR_INVALIDCALL);
    std::vector<DWORD> vs_3_0 = assemble("vs_3_0\ndcl_position v0\ndcl_position o0\nmov o0, v0\n");
    EXPECT_EQ(device->CreateVertexShader(vs_3_0.data(), &vertex), D3DERR_INVALIDCALL);
    std::vector<DWORD> bad = vs;
    // Token 0 is the version, so this damages the first token after it and leaves the shader kind
    // intact.
    bad[1] = 0x12345678;  // not an instruction
    EXPECT_EQ(device->CreateVertexShader(bad.data(), &vertex), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertex, nullptr);

    ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex), D3D_OK);
    UINT size = 0;
    ASSERT_EQ(vertex->GetFunction(nullptr, &size), D3D_OK);
    // The size is in bytes, not tokens.
    EXPECT_EQ(size, vs.size() * sizeof(DWORD));
    std::vector<DWORD> read(vs.size());
    // `size` still holds the byte count from the first call and now tells how much room the array
    // has.
    ASSERT_EQ(vertex->GetFunction(read.data(), &size), D3D_OK);
    EXPECT_EQ(read, vs);
    EXPECT_EQ(vertex->Release(), 0u);
}

}  // namespace
