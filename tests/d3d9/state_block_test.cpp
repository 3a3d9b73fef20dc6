// State blocks: the states each type of block holds, recording between BeginStateBlock and
// EndStateBlock, Capture and Apply of only what a block holds, and the calls' errors.
#include "fixture.h"
#include "shaders.h"

#include <functional>

namespace {

// One piece of device state: how to set it to one of two values, and how to read which
// value it has now.
struct Piece {
    const char* name;
    // Whether a block of type D3DSBT_ALL, D3DSBT_PIXELSTATE or D3DSBT_VERTEXSTATE is expected to
    // hold this state. FOGENABLE, for one, is in the first alone.
    bool in_all, in_pixel, in_vertex;
    // The int is 0 or 1 and picks the value. The two must read back differently, or the tests
    // could not tell a restored state from an untouched one.
    std::function<void(IDirect3DDevice9*, int)> set;
    // Reduces the state to one DWORD that can be compared. Getters that receive an object release
    // the reference they were given, so reading leaves the counts as they were.
    std::function<DWORD(IDirect3DDevice9*)> get;
};

// Owns two of every kind of object that a piece can bind, so that value 0 or 1 of such a piece is
// simply which object is bound.
class StateBlocks : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[0], nullptr), D3D_OK);
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &textures[1], nullptr), D3D_OK);
        for (auto& buffer : buffers)
            ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        for (auto& buffer : index_buffers)
            ASSERT_EQ(device->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        const std::vector<DWORD> vs = assemble(kPassVertexShader);
        const std::vector<DWORD> ps = assemble(kConstantPixelShader);
        // Both shaders come from the same tokens. They are told apart by pointer, never by what
        // they do.
        for (auto& shader : vertex_shaders) ASSERT_EQ(device->CreateVertexShader(vs.data(), &shader), D3D_OK);
        for (auto& shader : pixel_shaders) ASSERT_EQ(device->CreatePixelShader(ps.data(), &shader), D3D_OK);
    }
    // Releases the fixture's own references before the base class takes the device down.
    void TearDown() override {
        for (auto* object : textures) object->Release();
        for (auto* object : buffers) object->Release();
        for (auto* object : index_buffers) object->Release();
        for (auto* object : vertex_shaders) object->Release();
        for (auto* object : pixel_shaders) object->Release();
        D3D9::TearDown();
    }

    // Which of two objects a getter handed back (releasing the reference it took).
    template <class T>
    static DWORD which(T* got, T* const (&objects)[2]) {
        // 2 stands for null or a stranger, so a wrong object cannot pass for either of the two.
        // The comparison comes before the release, while the reference is still held.
        DWORD index = got == objects[0] ? 0 : got == objects[1] ? 1 : 2;
        if (got) got->Release();
        return index;
    }

    // Builds the table that the capture and recording tests loop over. Some of the lambdas capture
    // this to reach the object arrays, so the table must not outlive the fixture. A new piece
    // needs its three flags, two values that read back differently, and no effect on what the
    // other pieces read, since the recording test compares all of them after each Apply.
    std::vector<Piece> pieces() {
        // Makes the piece for a render state that reads a for 0 and b for 1. The lambdas copy
        // their captures, because they run long after this call has returned.
        auto render = [](const char* name, D3DRENDERSTATETYPE state, DWORD a, DWORD b, bool pixel, bool vertex) {
            return Piece{name,
                         true,
                         pixel,
                         vertex,
                         [=](IDirect3DDevice9* d, int v) { d->SetRenderState(state, v ? b : a); },
                         [=](IDirect3DDevice9* d) {
                             DWORD value = 0;
                             d->GetRenderState(state, &value);
                             return value;
                         }};
        };
        // An identity matrix with an x translation of 2 or 5; _41 alone is read back to tell
        // which.
        auto matrix = [](int v) {
            D3DMATRIX m = {};
            m._11 = m._22 = m._33 = m._44 = 1.0f;
            m._41 = v ? 5.0f : 2.0f;
            return m;
        };
        return {
            render("ZENABLE", D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_TRUE, true, false),
            render("SRCBLENDALPHA", D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO, D3DBLEND_SRCALPHA, true, false),
            render("CULLMODE", D3DRS_CULLMODE, D3DCULL_NONE, D3DCULL_CW, false, true),
            render("POINTSIZE_MAX", D3DRS_POINTSIZE_MAX, 0x40000000, 0x41000000, false, true),
            render("FOGSTART", D3DRS_FOGSTART, 0x40000000, 0x41000000, true, true),
            render("FOGENABLE", D3DRS_FOGENABLE, FALSE, TRUE, false, false),
            {"stage COLOROP", true, true, false,
             [](IDirect3DDevice9* d, int v) {
                 d->SetTextureStageState(1, D3DTSS_COLOROP, v ? D3DTOP_ADD : D3DTOP_SUBTRACT);
             },
             [](IDirect3DDevice9* d) {
                 DWORD value = 0;
                 d->GetTextureStageState(1, D3DTSS_COLOROP, &value);
                 return value;
             }},
            {"stage TEXCOORDINDEX", true, true, true,
             [](IDirect3DDevice9* d, int v) { d->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, v ? 5 : 6); },
             [](IDirect3DDevice9* d) {
                 DWORD value = 0;
                 d->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX, &value);
                 return value;
             }},
            {"sampler MINFILTER", true, true, false,
             [](IDirect3DDevice9* d, int v) {
                 d->SetSamplerState(3, D3DSAMP_MINFILTER, v ? D3DTEXF_LINEAR : D3DTEXF_ANISOTROPIC);
             },
             [](IDirect3DDevice9* d) {
                 DWORD value = 0;
                 d->GetSamplerState(3, D3DSAMP_MINFILTER, &value);
                 return value;
             }},
            {"vertex sampler DMAPOFFSET", true, false, true,
             [](IDirect3DDevice9* d, int v) {
                 d->SetSamplerState(D3DVERTEXTEXTURESAMPLER1, D3DSAMP_DMAPOFFSET, v ? 7 : 3);
             },
             [](IDirect3DDevice9* d) {
                 DWORD value = 0;
                 d->GetSamplerState(D3DVERTEXTEXTURESAMPLER1, D3DSAMP_DMAPOFFSET, &value);
                 return value;
             }},
            {"texture", true, false, false, [this](IDirect3DDevice9* d, int v) { d->SetTexture(2, textures[v]); },
             [this](IDirect3DDevice9* d) {
                 IDirect3DBaseTexture9* got = nullptr;
                 d->GetTexture(2, &got);
                 // GetTexture hands back the base interface, which does not match the array type
                 // that which() takes, so the same comparison is written out here.
                 IDirect3DTexture9* const pair[2] = {textures[0], textures[1]};
                 DWORD index = got == pair[0] ? 0 : got == pair[1] ? 1 : 2;
                 if (got) got->Release();
                 return index;
             }},
            {"stream", true, false, false,
             [this](IDirect3DDevice9* d, int v) { d->SetStreamSource(1, buffers[v], v * 4, 12 + v); },
             [this](IDirect3DDevice9* d) {
                 IDirect3DVertexBuffer9* got = nullptr;
                 UINT offset = 0, stride = 0;
                 d->GetStreamSource(1, &got, &offset, &stride);
                 // Packs object, offset and stride into one number, so that a block restoring just
                 // part of the stream is noticed: value 0 reads 0 + 0 + 12 = 12, value 1 reads
                 // 1000 + 400 + 13 = 1413.
                 return which(got, buffers) * 1000 + offset * 100 + stride;
             }},
            {"stream frequency", true, false, true,
             [](IDirect3DDevice9* d, int v) { d->SetStreamSourceFreq(0, v ? 3 : 2); },
             [](IDirect3DDevice9* d) {
                 UINT setting = 0;
                 d->GetStreamSourceFreq(0, &setting);
                 return static_cast<DWORD>(setting);
             }},
            {"indices", true, false, false, [this](IDirect3DDevice9* d, int v) { d->SetIndices(index_buffers[v]); },
             [this](IDirect3DDevice9* d) {
                 IDirect3DIndexBuffer9* got = nullptr;
                 d->GetIndices(&got);
                 return which(got, index_buffers);
             }},
            {"FVF", true, false, true,
             [](IDirect3DDevice9* d, int v) { d->SetFVF(v ? D3DFVF_XYZ | D3DFVF_DIFFUSE : D3DFVF_XYZRHW); },
             [](IDirect3DDevice9* d) {
                 DWORD fvf = 0;
                 d->GetFVF(&fvf);
                 return fvf;
             }},
            {"vertex shader", true, false, true,
             [this](IDirect3DDevice9* d, int v) { d->SetVertexShader(vertex_shaders[v]); },
             [this](IDirect3DDevice9* d) {
                 IDirect3DVertexShader9* got = nullptr;
                 d->GetVertexShader(&got);
                 return which(got, vertex_shaders);
             }},
            {"pixel shader", true, true, false,
             [this](IDirect3DDevice9* d, int v) { d->SetPixelShader(pixel_shaders[v]); },
             [this](IDirect3DDevice9* d) {
                 IDirect3DPixelShader9* got = nullptr;
                 d->GetPixelShader(&got);
                 return which(got, pixel_shaders);
             }},
            {"vertex constant", true, false, true,
             [](IDirect3DDevice9* d, int v) {
                 const float c[4] = {v ? 3.0f : 4.0f, 0, 0, 0};
                 d->SetVertexShaderConstantF(200, c, 1);
             },
             [](IDirect3DDevice9* d) {
                 float c[4] = {};
                 d->GetVertexShaderConstantF(200, c, 1);
                 // The constants are small whole numbers, so the conversion loses nothing. The
                 // same goes for the matrix, material and clip plane below.
                 return static_cast<DWORD>(c[0]);
             }},
            {"pixel bool constant", true, true, false,
             [](IDirect3DDevice9* d, int v) {
                 const BOOL b = v ? 1 : 0;
                 d->SetPixelShaderConstantB(15, &b, 1);
             },
             [](IDirect3DDevice9* d) {
                 // Starts at 7, which is neither value, so a getter that succeeds without writing
                 // shows up.
                 BOOL b = 7;
                 d->GetPixelShaderConstantB(15, &b, 1);
                 return static_cast<DWORD>(b);
             }},
            {"world matrix", true, false, false,
             [matrix](IDirect3DDevice9* d, int v) {
                 const D3DMATRIX m = matrix(v);
                 d->SetTransform(D3DTS_WORLDMATRIX(3), &m);
             },
             [](IDirect3DDevice9* d) {
                 D3DMATRIX m = {};
                 d->GetTransform(D3DTS_WORLDMATRIX(3), &m);
                 return static_cast<DWORD>(m._41);
             }},
            {"light", true, false, true,
             [](IDirect3DDevice9* d, int v) {
                 D3DLIGHT9 light = {};
                 light.Type = D3DLIGHT_DIRECTIONAL;
                 light.Direction = {0.0f, 0.0f, 1.0f};
                 light.Diffuse.r = v ? 0.5f : 0.25f;
                 d->SetLight(40, &light);
                 // The light's properties and its enabled flag are set by separate calls, and a
                 // block has to bring back both.
                 d->LightEnable(40, v ? TRUE : FALSE);
             },
             [](IDirect3DDevice9* d) {
                 D3DLIGHT9 light = {};
                 BOOL enabled = 7;
                 d->GetLight(40, &light);
                 d->GetLightEnable(40, &enabled);
                 // Value 0 reads 25 × 10 + 0 = 250 and value 1 reads 50 × 10 + 1 = 501. The last
                 // digit is the enabled flag, so a light restored without its flag reads 251 or
                 // 500.
                 return static_cast<DWORD>(light.Diffuse.r * 100) * 10 + static_cast<DWORD>(enabled);
             }},
            {"material", true, false, false,
             [](IDirect3DDevice9* d, int v) {
                 D3DMATERIAL9 material = {};
                 material.Power = v ? 8.0f : 2.0f;
                 d->SetMaterial(&material);
             },
             [](IDirect3DDevice9* d) {
                 D3DMATERIAL9 material = {};
                 d->GetMaterial(&material);
                 return static_cast<DWORD>(material.Power);
             }},
            {"viewport", true, false, false,
             [](IDirect3DDevice9* d, int v) {
                 const D3DVIEWPORT9 viewport = {static_cast<DWORD>(v ? 4 : 2), 1, 16, 16, 0.0f, 1.0f};
                 d->SetViewport(&viewport);
             },
             [](IDirect3DDevice9* d) {
                 D3DVIEWPORT9 viewport = {};
                 d->GetViewport(&viewport);
                 return viewport.X;
             }},
            {"scissor", true, false, false,
             [](IDirect3DDevice9* d, int v) {
                 const RECT rect = {v ? 3 : 1, 0, 10, 10};
                 d->SetScissorRect(&rect);
             },
             [](IDirect3DDevice9* d) {
                 RECT rect = {};
                 d->GetScissorRect(&rect);
                 return static_cast<DWORD>(rect.left);
             }},
            {"clip plane", true, false, false,
             [](IDirect3DDevice9* d, int v) {
                 const float plane[4] = {v ? 9.0f : 6.0f, 0, 0, 0};
                 d->SetClipPlane(5, plane);
             },
             [](IDirect3DDevice9* d) {
                 float plane[4] = {};
                 d->GetClipPlane(5, plane);
                 return static_cast<DWORD>(plane[0]);
             }},
        };
    }

    IDirect3DTexture9* textures[2] = {};
    IDirect3DVertexBuffer9* buffers[2] = {};
    IDirect3DIndexBuffer9* index_buffers[2] = {};
    IDirect3DVertexShader9* vertex_shaders[2] = {};
    IDirect3DPixelShader9* pixel_shaders[2] = {};
};

// Takes every piece through every block type, twice: once with the state captured by creation,
// once with a later Capture. A state the type does not hold must stay as it was last set, which
// checks that Apply touches no more than it should.
TEST_F(StateBlocks, EachTypeCapturesAndAppliesItsSetOfStates) {
    const std::vector<Piece> all = pieces();
    for (D3DSTATEBLOCKTYPE type : {D3DSBT_ALL, D3DSBT_PIXELSTATE, D3DSBT_VERTEXSTATE}) {
        for (const Piece& piece : all) {
            // For example, CULLMODE is not in the pixel set, so a D3DSBT_PIXELSTATE block must
            // leave it at its second value.
            const bool held = type == D3DSBT_ALL          ? piece.in_all
                              : type == D3DSBT_PIXELSTATE ? piece.in_pixel
                                                          : piece.in_vertex;
            // The order matters: creating the block captures value 0, and only then is value 1
            // set, so Apply has something to undo.
            piece.set(device, 0);
            const DWORD first = piece.get(device);
            IDirect3DStateBlock9* block = nullptr;
            ASSERT_EQ(device->CreateStateBlock(type, &block), D3D_OK);
            piece.set(device, 1);
            const DWORD second = piece.get(device);
            // Without this a state whose set call had no effect would pass all the checks below.
            ASSERT_NE(first, second) << piece.name;
            EXPECT_EQ(block->Apply(), D3D_OK);
            EXPECT_EQ(piece.get(device), held ? first : second) << piece.name << " type " << type;
            // Capture takes the state now, and Apply gives it back.
            piece.set(device, 1);
            EXPECT_EQ(block->Capture(), D3D_OK);
            piece.set(device, 0);
            block->Apply();
            EXPECT_EQ(piece.get(device), held ? second : first) << piece.name << " type " << type;
            // The count must reach zero, which shows that Apply and Capture left no reference on
            // the block.
            EXPECT_EQ(block->Release(), 0u);
        }
    }
}

// Records one piece at a time and compares the whole table after Apply. It relies on each round
// starting with every piece at value 0; the end of the round restores that.
TEST_F(StateBlocks, ARecordedBlockHoldsWhatWasSetBetweenBeginAndEndAndNothingElse) {
    const std::vector<Piece> all = pieces();
    // What each piece reads at value 1 and at value 0, under the same index as in the table.
    std::vector<DWORD> ones, zeros;
    for (const Piece& piece : all) {
        piece.set(device, 1);
        ones.push_back(piece.get(device));
    }
    // A separate loop, run second, so that the device is left with everything at value 0 before
    // the first recording.
    for (const Piece& piece : all) {
        piece.set(device, 0);
        zeros.push_back(piece.get(device));
    }
    for (size_t recorded = 0; recorded < all.size(); ++recorded) {
        const Piece& target = all[recorded];
        ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
        // This set goes into the recording, so the read that follows must still give value 0.
        target.set(device, 1);
        EXPECT_EQ(target.get(device), zeros[recorded]) << target.name << " was applied while recording";
        IDirect3DStateBlock9* block = nullptr;
        ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->Apply(), D3D_OK);
        // The recorded piece alone may have moved to value 1. A block that also held the
        // surrounding state would go unnoticed at this point, but one that changed it would not.
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(all[i].get(device), i == recorded ? ones[i] : zeros[i])
                << all[i].name << ", recording " << target.name;
        // Capture takes only the recorded state back.
        target.set(device, 0);
        EXPECT_EQ(block->Capture(), D3D_OK);
        // Moves the state away from what Capture took, so that Apply has to bring back value 0.
        // This also leaves the device ready for the next round.
        target.set(device, 1);
        EXPECT_EQ(block->Apply(), D3D_OK);
        EXPECT_EQ(target.get(device), zeros[recorded]) << target.name;
        EXPECT_EQ(block->Release(), 0u);
    }
}

// Checks the device while a recording is open, when it must still show its defaults, and again
// after Apply, when the recorded values must appear.
TEST_F(StateBlocks, SetsWhileRecordingAreNotApplied) {
    DWORD value = 0;
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, textures[0]), D3D_OK);
    const float c[4] = {1, 2, 3, 4};
    EXPECT_EQ(device->SetPixelShaderConstantF(3, c, 1), D3D_OK);
    // Arguments are still checked.
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(500), 0), D3DERR_INVALIDCALL);
    // The pixel float registers end at c223, so 224 is the first index out of range.
    EXPECT_EQ(device->SetPixelShaderConstantF(224, c, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
    // A non-null start shows that the getter itself wrote the null for the empty stage.
    IDirect3DBaseTexture9* got = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    EXPECT_EQ(device->GetTexture(0, &got), D3D_OK);
    EXPECT_EQ(got, nullptr);
    float read[4] = {9, 9, 9, 9};
    EXPECT_EQ(device->GetPixelShaderConstantF(3, read, 1), D3D_OK);
    EXPECT_EQ(read[0], 0.0f);
    // MultiplyTransform is not among the calls a block records: it changes the device.
    D3DMATRIX scale = {};
    scale._11 = 2.0f;
    scale._22 = scale._33 = scale._44 = 1.0f;
    // The view matrix starts as the identity, so multiplying by the scale gives 2 in _11 at once,
    // although a recording is open.
    EXPECT_EQ(device->MultiplyTransform(D3DTS_VIEW, &scale), D3D_OK);
    D3DMATRIX view = {};
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._11, 2.0f);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);
    device->SetTransform(D3DTS_VIEW, &scale);
    // The view is moved on to 3 before Apply. Had the block recorded the multiplied matrix, Apply
    // would bring back 2.
    scale._11 = 3.0f;
    device->SetTransform(D3DTS_VIEW, &scale);
    EXPECT_EQ(block->Apply(), D3D_OK);
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(view._11, 3.0f);
    EXPECT_EQ(device->GetRenderState(D3DRS_CULLMODE, &value), D3D_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(device->GetPixelShaderConstantF(3, read, 1), D3D_OK);
    // The last component is checked this time, so the whole vector must have been recorded.
    EXPECT_EQ(read[3], 4.0f);
    EXPECT_EQ(device->GetTexture(0, &got), D3D_OK);
    EXPECT_EQ(got, textures[0]);
    // Gives back the reference that GetTexture took; the fixture still owns its own.
    got->Release();
    device->SetTexture(0, nullptr);
    block->Release();
}

// Walks through the states a recording can be in: none open, one open, and closed again. Each call
// made at the wrong time must fail without disturbing that state, which the later calls depend on.
TEST_F(StateBlocks, CallsOutOfOrderAndBadArgumentsFail) {
    IDirect3DStateBlock9* block = reinterpret_cast<IDirect3DStateBlock9*>(1);
    EXPECT_EQ(device->EndStateBlock(&block), D3DERR_INVALIDCALL);
    // The valid types run from 1 to 3, so 0 and 4 are the values just outside.
    EXPECT_EQ(device->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(0), &block), D3DERR_INVALIDCALL);
    // The pointer began as 1, so the failed creation must have cleared it.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(device->CreateStateBlock(static_cast<D3DSTATEBLOCKTYPE>(4), &block), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateStateBlock(D3DSBT_ALL, nullptr), D3DERR_INVALIDCALL);

    // Made before the recording opens, because none can be created during it, and Capture and
    // Apply need an existing block to be refused on.
    IDirect3DStateBlock9* made = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &made), D3D_OK);
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    EXPECT_EQ(device->BeginStateBlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3DERR_INVALIDCALL);
    EXPECT_EQ(made->Capture(), D3DERR_INVALIDCALL);
    EXPECT_EQ(made->Apply(), D3DERR_INVALIDCALL);
    // A null argument fails but leaves the recording open, which is why the next EndStateBlock
    // still succeeds.
    EXPECT_EQ(device->EndStateBlock(nullptr), D3DERR_INVALIDCALL);
    IDirect3DStateBlock9* recorded = nullptr;
    ASSERT_EQ(device->EndStateBlock(&recorded), D3D_OK);
    EXPECT_EQ(device->EndStateBlock(&block), D3DERR_INVALIDCALL);

    // An empty recording applies nothing and succeeds.
    EXPECT_EQ(recorded->Capture(), D3D_OK);
    EXPECT_EQ(recorded->Apply(), D3D_OK);

    IDirect3DDevice9* owner = nullptr;
    EXPECT_EQ(made->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice added a reference to the device, and this returns it.
    owner->Release();
    EXPECT_EQ(made->GetDevice(nullptr), D3DERR_INVALIDCALL);
    void* same = nullptr;
    EXPECT_EQ(made->QueryInterface(IID_IDirect3DStateBlock9, &same), S_OK);
    EXPECT_EQ(same, made);
    // Drops the reference that the successful QueryInterface added. The failed one must add none,
    // or the final Release would not return 0.
    made->Release();
    EXPECT_EQ(made->QueryInterface(IID_IDirect3DResource9, &same), E_NOINTERFACE);
    EXPECT_EQ(made->Release(), 0u);
    EXPECT_EQ(recorded->Release(), 0u);
}

// Follows a texture whose last outside reference goes while a block still holds it, then binds it
// again through Apply.
TEST_F(StateBlocks, ABlockKeepsWhatItHoldsAliveAndTheDeviceWithIt) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    device->SetTexture(5, texture);
    // AddRef followed by Release is how the current count is read: Release returns it, and the
    // pair leaves it unchanged.
    device->AddRef();
    const ULONG references = device->Release();
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);
    // The block holds the device, as every object made on it does.
    device->AddRef();
    EXPECT_EQ(device->Release(), references + 1);
    // Unbinding first leaves the block as the one thing that still keeps the texture alive.
    device->SetTexture(5, nullptr);
    // Holding it is no reference the program sees.
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(block->Apply(), D3D_OK);
    IDirect3DBaseTexture9* got = nullptr;
    EXPECT_EQ(device->GetTexture(5, &got), D3D_OK);
    // The texture is compared by pointer and not called through, since the test gave up its own
    // reference. The getter's reference in got is the valid one until it is released.
    EXPECT_EQ(got, texture);
    got->Release();
    // Takes away the binding that Apply made, so that releasing the block ends the last hold on
    // the texture.
    device->SetTexture(5, nullptr);
    EXPECT_EQ(block->Release(), 0u);
}

TEST_F(StateBlocks, ARecordingLeftOpenGoesWithTheDevice) {
    device->AddRef();
    const ULONG references = device->Release();
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    // Puts an object into the open recording, so that dropping the recording also has to let go of
    // the texture.
    device->SetTexture(0, textures[1]);
    // The recording holds no reference on the device, so the device still goes; the
    // fixture checks that nothing is left alive.
    device->AddRef();
    EXPECT_EQ(device->Release(), references);
}

}  // namespace
