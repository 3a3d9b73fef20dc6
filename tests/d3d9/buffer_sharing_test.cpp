// Vertex buffers whose OpenGL storage is shared: whichever buffers, stream offsets, start
// vertices and base vertices draw one after another, each draw reads its own vertices, also
// after buffers are released and others take their place.
#include "fixture.h"
#include "shaders.h"

#include <cstring>

namespace {

// The colour of each vertex, passed on from texture coordinate 0 by the vertex shader.
constexpr const char* kColorPixelShader =
    "ps_2_0\n"
    "dcl v0\n"
    "mov oC0, v0\n";

class BufferSharing : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        std::vector<DWORD> vs = assemble(kPassVertexShader), ps = assemble(kColorPixelShader);
        ASSERT_EQ(device->CreateVertexShader(vs.data(), &vertex_shader), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), &pixel_shader), D3D_OK);
        ASSERT_EQ(device->CreateVertexDeclaration(kClipVertexElements, &declaration), D3D_OK);
        device->SetVertexShader(vertex_shader);
        device->SetPixelShader(pixel_shader);
        device->SetVertexDeclaration(declaration);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    void TearDown() override {
        if (device) {
            device->SetStreamSource(0, nullptr, 0, 0);
            device->SetIndices(nullptr);
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
            device->SetVertexDeclaration(nullptr);
        }
        for (IDirect3DVertexBuffer9* buffer : buffers)
            if (buffer) buffer->Release();
        if (vertex_shader) vertex_shader->Release();
        if (pixel_shader) pixel_shader->Release();
        if (declaration) declaration->Release();
        D3D9::TearDown();
    }

    // A buffer of `length` bytes holding, from vertex `first` on, a triangle over the whole
    // target in one colour, and vertices of black before it.
    IDirect3DVertexBuffer9* make_buffer(UINT length, UINT first, D3DCOLOR color, DWORD usage = 0,
                                        D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(length, usage, 0, pool, &buffer, nullptr), D3D_OK);
        if (buffer) fill(buffer, length, first, color, 0);
        buffers.push_back(buffer);
        return buffer;
    }
    static void fill(IDirect3DVertexBuffer9* buffer, UINT length, UINT first, D3DCOLOR color, DWORD flags) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, flags), D3D_OK);
        std::memset(data, 0, length);
        const float r = ((color >> 16) & 0xff) / 255.0f, g = ((color >> 8) & 0xff) / 255.0f, b = (color & 0xff) / 255.0f;
        ClipVertex* v = static_cast<ClipVertex*>(data);
        for (UINT i = 0; i < first; ++i) v[i] = {0, 0, 0.5f, 1, 0, 0, 0, 1};
        v[first] = {-1, -1, 0.5f, 1, r, g, b, 1};
        v[first + 1] = {-1, 3, 0.5f, 1, r, g, b, 1};
        v[first + 2] = {3, -1, 0.5f, 1, r, g, b, 1};
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
    }
    D3DCOLOR draw(IDirect3DVertexBuffer9* buffer, UINT offset, UINT start, bool indexed = false) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        device->SetStreamSource(0, buffer, offset, sizeof(ClipVertex));
        device->BeginScene();
        if (indexed)
            EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(start), 0, 3, 0, 1), D3D_OK);
        else
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, start, 1), D3D_OK);
        device->EndScene();
        return pixel(read_back(), kWidth / 2, kHeight / 2) & 0xffffff;
    }

    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    std::vector<IDirect3DVertexBuffer9*> buffers;
};

constexpr UINT kStride = sizeof(ClipVertex);

TEST_F(BufferSharing, EachDrawReadsItsOwnBuffersVertices) {
    IDirect3DVertexBuffer9* red = make_buffer(4 * kStride, 1, 0xff0000);
    IDirect3DVertexBuffer9* green = make_buffer(4 * kStride, 1, 0x00ff00);
    // A length of no whole number of vertices puts the next buffer off its stride.
    IDirect3DVertexBuffer9* yellow = make_buffer(3 * kStride + 12, 0, 0xffff00);
    IDirect3DVertexBuffer9* blue = make_buffer(3 * kStride, 0, 0x0000ff);
    IDirect3DVertexBuffer9* dynamic = make_buffer(3 * kStride, 0, 0xff00ff, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                  D3DPOOL_DEFAULT);
    IDirect3DVertexBuffer9* system = make_buffer(5 * kStride, 2, 0x00ffff, 0, D3DPOOL_SYSTEMMEM);
    // Larger than the buffers that share storage.
    IDirect3DVertexBuffer9* large = make_buffer(20000 * kStride, 19000, 0x808080);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(3 * sizeof(WORD), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    const WORD triangle[] = {0, 1, 2};
    std::memcpy(data, triangle, sizeof triangle);
    indices->Unlock();
    device->SetIndices(indices);
    indices->Release();

    struct Case {
        IDirect3DVertexBuffer9* buffer;
        UINT offset, start;  // the stream's offset in bytes; the start vertex or base vertex
        bool indexed;
        D3DCOLOR expected;
    } cases[] = {
        {red, 0, 1, false, 0xff0000},        {green, 0, 1, false, 0x00ff00},
        {red, kStride, 0, false, 0xff0000},  {yellow, 0, 0, false, 0xffff00},
        {blue, 0, 0, false, 0x0000ff},       {green, 0, 1, true, 0x00ff00},
        {green, kStride, 0, true, 0x00ff00}, {dynamic, 0, 0, false, 0xff00ff},
        {system, 2 * kStride, 0, false, 0x00ffff}, {large, 0, 19000, false, 0x808080},
        {blue, 0, 0, true, 0x0000ff},        {red, 0, 1, true, 0xff0000},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases)
            EXPECT_EQ(draw(c.buffer, c.offset, c.start, c.indexed), c.expected)
                << "pass " << pass << ", colour " << std::hex << c.expected << ", offset " << c.offset << ", start "
                << c.start << (c.indexed ? ", indexed" : "");
        // Discarding hands the dynamic buffer fresh storage; the draws after it read that.
        fill(dynamic, 3 * kStride, 0, 0xffffff, D3DLOCK_DISCARD);
        for (Case& c : cases)
            if (c.buffer == dynamic) c.expected = 0xffffff;
    }
}

TEST_F(BufferSharing, ABufferMadeInAReleasedOnesPlaceDrawsItsOwnVertices) {
    for (UINT length : {4 * kStride, 20000 * kStride}) {
        IDirect3DVertexBuffer9* red = make_buffer(length, 1, 0xff0000);
        IDirect3DVertexBuffer9* green = make_buffer(length, 1, 0x00ff00);
        EXPECT_EQ(draw(green, 0, 1), 0x00ff00u) << length;
        EXPECT_EQ(draw(red, 0, 1), 0xff0000u) << length;
        device->SetStreamSource(0, nullptr, 0, 0);
        // Made where the released ones were, in storage or in name.
        green->Release();
        red->Release();
        buffers.clear();
        IDirect3DVertexBuffer9* blue = make_buffer(length, 1, 0x0000ff);
        IDirect3DVertexBuffer9* yellow = make_buffer(length, 1, 0xffff00);
        EXPECT_EQ(draw(yellow, 0, 1), 0xffff00u) << length;
        EXPECT_EQ(draw(blue, 0, 1), 0x0000ffu) << length;
        device->SetStreamSource(0, nullptr, 0, 0);
        blue->Release();
        yellow->Release();
        buffers.clear();
    }
}

}  // namespace
