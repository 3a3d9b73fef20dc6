// Vertex formats with blend weights and indices, as skinned meshes use them: the size, the
// declaration D3DXDeclaratorFromFVF gives and D3DXFVFFromDeclarator takes back, and a mesh
// made in such a format.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <vector>

#include "../d3d9/fixture.h"

namespace {

// One element a row expects. Stream, method and usage index have no field here, and the test wants
// usage index 0 for every element it compares.
struct Element {
    WORD offset;
    BYTE type, usage;
};

// Each row goes round in full: the format gives a size and a declaration, the declaration gives
// the same size, and turning it back must give the same bits. No device is needed for this.
TEST(BlendFormats, TheLastBetaHoldsTheBlendIndices) {
    struct Row {
        DWORD fvf;
        UINT size;
        std::vector<Element> elements;  // after the position
    };
    // Betas are four bytes each and follow the 12 bytes of position. With XYZB4 and a last beta of
    // UBYTE4, three float weights sit at 12, the indices at 24, the normal at 28 and the texture
    // coordinates at 40, which ends at 48.
    const Row rows[] = {
        {D3DFVF_XYZB1, 16, {{12, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT}}},
        {D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4, 16, {{12, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES}}},
        {D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, 20,
         {{12, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT}, {16, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES}}},
        {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 48,
         {{12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BLENDWEIGHT},
          {24, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES},
          {28, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL},
          {40, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD}}},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_D3DCOLOR, 24,
         {{12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_BLENDWEIGHT}, {20, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES}}},
        // Chosen: five betas without a flag are four weights and indices as a float.
        {D3DFVF_XYZB5, 32,
         {{12, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT}, {28, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDINDICES}}},
        {D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4, 32,
         {{12, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT}, {28, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES}}},
        {D3DFVF_XYZW | D3DFVF_PSIZE, 20, {{16, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.fvf);
        EXPECT_EQ(D3DXGetFVFVertexSize(row.fvf), row.size);
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        ASSERT_EQ(D3DXDeclaratorFromFVF(row.fvf, decl), D3D_OK);
        EXPECT_EQ(decl[0].Offset, 0);
        EXPECT_EQ(decl[0].Usage, D3DDECLUSAGE_POSITION);
        // Declared outside the loop because its final value finds the end marker. The + 1
        // throughout skips the position, which the rows leave out.
        size_t i = 0;
        for (; i < row.elements.size(); ++i) {
            EXPECT_EQ(decl[i + 1].Offset, row.elements[i].offset) << i;
            EXPECT_EQ(decl[i + 1].Type, row.elements[i].type) << i;
            EXPECT_EQ(decl[i + 1].Usage, row.elements[i].usage) << i;
            EXPECT_EQ(decl[i + 1].UsageIndex, 0) << i;
        }
        EXPECT_EQ(decl[i + 1].Stream, 0xFF);
        EXPECT_EQ(D3DXGetDeclVertexSize(decl, 0), row.size);
        DWORD back = 0;
        ASSERT_EQ(D3DXFVFFromDeclarator(decl, &back), D3D_OK);
        // The type of the blend indices has to carry the flag: XYZB5 comes back bare from a FLOAT1
        // and with D3DFVF_LASTBETA_UBYTE4 from a UBYTE4.
        EXPECT_EQ(back, row.fvf);
    }
    // Indices need betas to be in, and one form of them.
    for (DWORD fvf : {D3DFVF_XYZ | D3DFVF_LASTBETA_UBYTE4, D3DFVF_XYZRHW | D3DFVF_LASTBETA_D3DCOLOR,
                      D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR}) {
        SCOPED_TRACE(testing::Message() << std::hex << fvf);
        // The size function has no error code to return, so a size of 0 stands for a refused
        // format.
        EXPECT_EQ(D3DXGetFVFVertexSize(fvf), 0u);
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        EXPECT_EQ(D3DXDeclaratorFromFVF(fvf, decl), D3DERR_INVALIDCALL);
    }
    // Blend indices of a type no last beta has are no FVF.
    const D3DVERTEXELEMENT9 shorts[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_SHORT2, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                        D3DDECL_END()};
    DWORD fvf = 1;
    EXPECT_EQ(D3DXFVFFromDeclarator(shorts, &fvf), D3DERR_INVALIDCALL);
}

// Adds no SetUp of its own, so a test here has to call make_device() before it uses the device.
class SkinnedMesh : public D3D9 {};

TEST_F(SkinnedMesh, AMeshTakesAnIndexedBlendFormat) {
    make_device();
    const DWORD fvf = D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_MANAGED, fvf, device, &mesh), D3D_OK);
    EXPECT_EQ(mesh->GetFVF(), fvf);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 48u);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(decl), D3D_OK);
    // Element 0 is the position and 1 the three weights, so the indices come third.
    EXPECT_EQ(decl[2].Usage, D3DDECLUSAGE_BLENDINDICES);
    // A count of 0 shows that nothing else still holds the mesh.
    EXPECT_EQ(mesh->Release(), 0u);
}

}  // namespace
