// Shared between the mesh files: building a mesh from vertices and faces held on the CPU,
// the layout of an FVF vertex, and adjacency from positions.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <vector>

namespace d3dx9 {

// Byte offsets of the parts of an FVF vertex; -1 where the format has none.
struct FvfLayout {
    UINT size = 0;
    UINT position_bytes = 0;  // x, y, z and what follows them (rhw, w or blend weights)
    // The type of the blend indices in the last beta (D3DFVF_LASTBETA_…, or the fifth of
    // D3DFVF_XYZB5), or D3DDECLTYPE_UNUSED.
    int blend_indices = D3DDECLTYPE_UNUSED;
    int normal = -1;
    int psize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT textures = 0;
    int texture[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    UINT texture_floats[8] = {};
};

// False for a format D3DX cannot lay out (no position, or bits it does not know).
bool fvf_layout(DWORD fvf, FvfLayout* layout);

// The bytes a vertex element of the type takes (0 for D3DDECLTYPE_UNUSED).
UINT decl_type_size(BYTE type);

// Whether the ray from pos along dir meets the triangle, from either side; the hit is
// p0 + u (p1 - p0) + v (p2 - p0), at dist lengths of dir.
bool ray_meets_triangle(const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& pos,
                        const D3DXVECTOR3& dir, float* u, float* v, float* dist);

// What a mesh is made of before it has buffers: `vertices` holds whole vertices of the FVF,
// three indices a face, one attribute a face. A mesh whose vertices no FVF can say has an FVF
// of 0 and its `declaration` (ending in D3DDECL_END) instead.
struct MeshData {
    DWORD fvf = 0;
    std::vector<D3DVERTEXELEMENT9> declaration;
    std::vector<unsigned char> vertices;
    std::vector<uint32_t> indices;
    std::vector<DWORD> attributes;
};

// A mesh with these contents and an attribute table of the runs of equal attributes.
HRESULT make_mesh(IDirect3DDevice9* device, DWORD options, const MeshData& data, ID3DXMesh** mesh);

// Gives a mesh made here new vertices (`count` whole vertices of its layout) and indices
// into them, keeping its faces' order and attributes.
HRESULT replace_vertices(ID3DXMesh* mesh, const std::vector<unsigned char>& vertices, DWORD count,
                         const std::vector<uint32_t>& indices);

// Three entries a face, as ID3DXBaseMesh::GenerateAdjacency gives them, for positions read
// `stride` bytes apart.
std::vector<DWORD> adjacency_of(const unsigned char* vertices, UINT stride, DWORD vertex_count,
                                const std::vector<uint32_t>& indices, float epsilon);

// The same for vertices already given their point representatives (the lowest vertex at
// their position).
std::vector<DWORD> adjacency_of_reps(const std::vector<uint32_t>& rep, const std::vector<uint32_t>& indices);

// An ID3DXBuffer holding the adjacency, or NULL when out of memory.
ID3DXBuffer* adjacency_buffer(const std::vector<DWORD>& adjacency);

}  // namespace d3dx9

namespace d3dx9 {

// The order ID3DXMesh::Optimize leaves a mesh in, for flags already checked: the old face of
// each new face and the old vertex of each new vertex. `adjacency` (three entries a face)
// guides STRIPREORDER and may be NULL otherwise.
struct MeshOrder {
    std::vector<DWORD> face_remap;
    std::vector<DWORD> vertex_remap;
};
MeshOrder optimized_order(DWORD flags, const std::vector<uint32_t>& indices, const std::vector<DWORD>& attributes,
                          DWORD vertex_count, const DWORD* adjacency);

}  // namespace d3dx9
