// D3DX9 meshes: triangle lists in a vertex and an index buffer with one attribute (subset
// id) per face, the shapes D3DX builds, normals, and meshes read from text .x files.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9core.h>
#include <d3dx9math.h>

// Where and how a mesh keeps its buffers, for D3DXCreateMesh* and CloneMesh*.
enum _D3DXMESH {
    D3DXMESH_32BIT = 0x001,
    D3DXMESH_DONOTCLIP = 0x002,
    D3DXMESH_POINTS = 0x004,
    D3DXMESH_RTPATCHES = 0x008,
    D3DXMESH_NPATCHES = 0x4000,
    D3DXMESH_VB_SYSTEMMEM = 0x010,
    D3DXMESH_VB_MANAGED = 0x020,
    D3DXMESH_VB_WRITEONLY = 0x040,
    D3DXMESH_VB_DYNAMIC = 0x080,
    D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000,
    D3DXMESH_IB_SYSTEMMEM = 0x100,
    D3DXMESH_IB_MANAGED = 0x200,
    D3DXMESH_IB_WRITEONLY = 0x400,
    D3DXMESH_IB_DYNAMIC = 0x800,
    D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
    D3DXMESH_VB_SHARE = 0x1000,
    D3DXMESH_USEHWONLY = 0x2000,
    D3DXMESH_SYSTEMMEM = 0x110,
    D3DXMESH_MANAGED = 0x220,
    D3DXMESH_WRITEONLY = 0x440,
    D3DXMESH_DYNAMIC = 0x880,
    D3DXMESH_SOFTWAREPROCESSING = 0x18000,
};

// What ID3DXMesh::Optimize and OptimizeInplace do. VERTEXCACHE and STRIPREORDER also sort by
// attribute; the two exclude each other.
enum _D3DXMESHOPT {
    D3DXMESHOPT_COMPACT = 0x01000000,
    D3DXMESHOPT_ATTRSORT = 0x02000000,
    D3DXMESHOPT_VERTEXCACHE = 0x04000000,
    D3DXMESHOPT_STRIPREORDER = 0x08000000,
    D3DXMESHOPT_IGNOREVERTS = 0x10000000,
    D3DXMESHOPT_DONOTSPLIT = 0x20000000,
    D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000,
};

// The declaration arrays of GetDeclaration and D3DXDeclaratorFromFVF: up to
// MAXD3DDECLLENGTH elements and the end marker.
#define MAX_FVF_DECL_SIZE (MAXD3DDECLLENGTH + 1)

// One subset: the faces and the vertices its faces use.
typedef struct _D3DXATTRIBUTERANGE {
    DWORD AttribId;
    DWORD FaceStart;
    DWORD FaceCount;
    DWORD VertexStart;
    DWORD VertexCount;
} D3DXATTRIBUTERANGE, *LPD3DXATTRIBUTERANGE;

// A material of a loaded mesh; the texture's file name is NULL when it has none.
typedef struct _D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
} D3DXMATERIAL, *LPD3DXMATERIAL;

// The default values an effect instance of a loaded mesh gives its effect's parameters.
typedef enum _D3DXEFFECTDEFAULTTYPE {
    D3DXEDT_STRING = 0x1,
    D3DXEDT_FLOATS = 0x2,
    D3DXEDT_DWORD = 0x3,
    D3DXEDT_FORCEDWORD = 0x7fffffff,
} D3DXEFFECTDEFAULTTYPE;

typedef struct _D3DXEFFECTDEFAULT {
    LPSTR pParamName;
    D3DXEFFECTDEFAULTTYPE Type;
    DWORD NumBytes;
    LPVOID pValue;
} D3DXEFFECTDEFAULT, *LPD3DXEFFECTDEFAULT;

// One a material of a loaded mesh; the file name is NULL when the material names no effect.
typedef struct _D3DXEFFECTINSTANCE {
    LPSTR pEffectFilename;
    DWORD NumDefaults;
    LPD3DXEFFECTDEFAULT pDefaults;
} D3DXEFFECTINSTANCE, *LPD3DXEFFECTINSTANCE;

struct ID3DXMesh;
typedef ID3DXMesh* LPD3DXMESH;

DEFINE_GUID(IID_ID3DXBaseMesh, 0x7ed943dd, 0x52e8, 0x40b5, 0xa8, 0xd8, 0x76, 0x68, 0x5c, 0x40, 0x63, 0x30);
DEFINE_GUID(IID_ID3DXMesh, 0x4020e5c2, 0x1403, 0x4929, 0x88, 0x3f, 0xe2, 0xe8, 0x49, 0xfa, 0xc1, 0x95);

struct ID3DXBaseMesh : public IUnknown {
    // Draws the faces of one attribute id as an indexed triangle list through the device,
    // with the mesh's buffers and FVF.
    virtual HRESULT DrawSubset(DWORD AttribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    // A copy with other options and vertex format: components both formats have are copied,
    // the others are zero.
    virtual HRESULT CloneMeshFVF(DWORD Options, DWORD FVF, LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppCloneMesh) = 0;
    // Into a declaration: elements of the same usage and usage index are copied (as many
    // floats as both have, between float types); the others are zero.
    virtual HRESULT CloneMesh(DWORD Options, CONST D3DVERTEXELEMENT9* pDeclaration, LPDIRECT3DDEVICE9 pD3DDevice,
                              LPD3DXMESH* ppCloneMesh) = 0;
    virtual HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) = 0;
    virtual HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) = 0;
    virtual HRESULT LockVertexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD Flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    // With pAttribTable NULL, only the number of ranges.
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* pAttribTable, DWORD* pAttribTableSize) = 0;
    virtual HRESULT ConvertPointRepsToAdjacency(CONST DWORD* pPRep, DWORD* pAdjacency) = 0;
    virtual HRESULT ConvertAdjacencyToPointReps(CONST DWORD* pAdjacency, DWORD* pPRep) = 0;
    // Three entries a face: the face across each edge (vertex 0-1, 1-2, 2-0), or 0xFFFFFFFF.
    // Vertices within Epsilon of each other count as one.
    virtual HRESULT GenerateAdjacency(FLOAT Epsilon, DWORD* pAdjacency) = 0;
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9 Declaration[MAX_FVF_DECL_SIZE]) = 0;

protected:
    ~ID3DXBaseMesh() = default;
};
typedef ID3DXBaseMesh* LPD3DXBASEMESH;

struct ID3DXMesh : public ID3DXBaseMesh {
    // One attribute id a face.
    virtual HRESULT LockAttributeBuffer(DWORD Flags, DWORD** ppData) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    // Faces reordered (and, unless IGNOREVERTS, vertices renumbered in the order the faces
    // first use them; COMPACT drops the vertices no face uses). pFaceRemap receives the old
    // face of each new one, *ppVertexRemap the old vertex of each new one. Optimize's Flags
    // may also carry the D3DXMESH options of the copy it makes.
    virtual HRESULT Optimize(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                             LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) = 0;
    virtual HRESULT OptimizeInplace(DWORD Flags, CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                                    LPD3DXBUFFER* ppVertexRemap) = 0;
    virtual HRESULT SetAttributeTable(CONST D3DXATTRIBUTERANGE* pAttribTable, DWORD cAttribTableSize) = 0;

protected:
    ~ID3DXMesh() = default;
};

// How D3DXComputeTangentFrameEx computes: wrapping coordinates, partials left at their
// length, which partial the other is made perpendicular to (by default neither), how faces
// are weighted at a vertex (by default by their angle there), the winding, normals from the
// faces, and whether the mesh itself is written.
typedef enum D3DXTANGENT {
    D3DXTANGENT_WRAP_U = 0x01,
    D3DXTANGENT_WRAP_V = 0x02,
    D3DXTANGENT_WRAP_UV = 0x03,
    D3DXTANGENT_DONT_NORMALIZE_PARTIALS = 0x04,
    D3DXTANGENT_DONT_ORTHOGONALIZE = 0x08,
    D3DXTANGENT_ORTHOGONALIZE_FROM_V = 0x010,
    D3DXTANGENT_ORTHOGONALIZE_FROM_U = 0x020,
    D3DXTANGENT_WEIGHT_BY_AREA = 0x040,
    D3DXTANGENT_WEIGHT_EQUAL = 0x080,
    D3DXTANGENT_WIND_CW = 0x0100,
    D3DXTANGENT_CALCULATE_NORMALS = 0x0200,
    D3DXTANGENT_GENERATE_IN_PLACE = 0x0400,
} D3DXTANGENT, *LPD3DXTANGENT;

// How D3DXWeldVertices welds.
enum _D3DXWELDEPSILONSFLAGS {
    D3DXWELDEPSILONS_WELDALL = 0x1,
    D3DXWELDEPSILONS_WELDPARTIALMATCHES = 0x2,
    D3DXWELDEPSILONS_DONOTREMOVEVERTICES = 0x4,
    D3DXWELDEPSILONS_DONOTSPLIT = 0x8,
};

// How far apart the elements of two vertices may be and still be welded.
typedef struct _D3DXWELDEPSILONS {
    FLOAT Position;
    FLOAT BlendWeights;
    FLOAT Normal;
    FLOAT PSize;
    FLOAT Specular;
    FLOAT Diffuse;
    FLOAT Texcoord[8];
    FLOAT Tangent;
    FLOAT Binormal;
    FLOAT TessFactor;
} D3DXWELDEPSILONS, *LPD3DXWELDEPSILONS;

// One face that a ray meets, as D3DXIntersect lists them.
typedef struct _D3DXINTERSECTINFO {
    DWORD FaceIndex;
    FLOAT U;
    FLOAT V;
    FLOAT Dist;
} D3DXINTERSECTINFO, *LPD3DXINTERSECTINFO;

typedef enum _D3DXCLEANTYPE {
    D3DXCLEAN_BACKFACING = 0x00000001,
    D3DXCLEAN_BOWTIES = 0x00000002,
    D3DXCLEAN_SKINNING = D3DXCLEAN_BACKFACING,
    D3DXCLEAN_OPTIMIZATION = D3DXCLEAN_BACKFACING,
    D3DXCLEAN_SIMPLIFICATION = D3DXCLEAN_BACKFACING | D3DXCLEAN_BOWTIES,
} D3DXCLEANTYPE;

extern "C" {

HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh);
// A declaration no FVF can say is kept as the mesh's (GetFVF is then 0) when it has one
// stream and its position as three or four floats at offset 0.
HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options, CONST D3DVERTEXELEMENT9* pDeclaration,
                              LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh);

UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF);
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE]);
HRESULT WINAPI D3DXFVFFromDeclarator(CONST D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF);
// The elements before D3DDECL_END; and the bytes a vertex of the stream takes, up to the end
// of its furthest element.
UINT WINAPI D3DXGetDeclLength(CONST D3DVERTEXELEMENT9* pDecl);
UINT WINAPI D3DXGetDeclVertexSize(CONST D3DVERTEXELEMENT9* pDecl, DWORD Stream);

// Bounds of NumVertices positions dwStride bytes apart; the sphere's centre is their mean.
HRESULT WINAPI D3DXComputeBoundingBox(CONST D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                      D3DXVECTOR3* pMin, D3DXVECTOR3* pMax);
HRESULT WINAPI D3DXComputeBoundingSphere(CONST D3DXVECTOR3* pFirstPosition, DWORD NumVertices, DWORD dwStride,
                                         D3DXVECTOR3* pCenter, FLOAT* pRadius);
// Whether a ray from pRayPos along pRayDir meets the triangle (either side), the sphere or
// the box; the triangle's hit is p0 + U (p1 - p0) + V (p2 - p0) at Dist lengths of pRayDir.
BOOL WINAPI D3DXIntersectTri(CONST D3DXVECTOR3* p0, CONST D3DXVECTOR3* p1, CONST D3DXVECTOR3* p2,
                             CONST D3DXVECTOR3* pRayPos, CONST D3DXVECTOR3* pRayDir, FLOAT* pU, FLOAT* pV,
                             FLOAT* pDist);
BOOL WINAPI D3DXSphereBoundProbe(CONST D3DXVECTOR3* pCenter, FLOAT Radius, CONST D3DXVECTOR3* pRayPosition,
                                 CONST D3DXVECTOR3* pRayDirection);
BOOL WINAPI D3DXBoxBoundProbe(CONST D3DXVECTOR3* pMin, CONST D3DXVECTOR3* pMax, CONST D3DXVECTOR3* pRayPosition,
                              CONST D3DXVECTOR3* pRayDirection);
// The face of the mesh (or of its subset AttribId) that the ray meets nearest its start, and
// every face it meets, in face order, in ppAllHits (NULL when it meets none).
HRESULT WINAPI D3DXIntersect(LPD3DXBASEMESH pMesh, CONST D3DXVECTOR3* pRayPos, CONST D3DXVECTOR3* pRayDir, BOOL* pHit,
                             DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV, FLOAT* pDist, LPD3DXBUFFER* ppAllHits,
                             DWORD* pCountOfHits);
HRESULT WINAPI D3DXIntersectSubset(LPD3DXBASEMESH pMesh, DWORD AttribId, CONST D3DXVECTOR3* pRayPos,
                                   CONST D3DXVECTOR3* pRayDir, BOOL* pHit, DWORD* pFaceIndex, FLOAT* pU, FLOAT* pV,
                                   FLOAT* pDist, LPD3DXBUFFER* ppAllHits, DWORD* pCountOfHits);
// D3DXERR_INVALIDMESH for indices past the vertices, a face naming a vertex twice, neighbours
// out of range or not naming the face back, and bowties; the reasons, one a line, in
// ppErrorsAndWarnings (NULL when there are none).
HRESULT WINAPI D3DXValidMesh(LPD3DXMESH pMeshIn, CONST DWORD* pAdjacency, LPD3DXBUFFER* ppErrorsAndWarnings);
// Splits bowtie vertices (D3DXCLEAN_BOWTIES) and gives the second of two faces over the same
// three vertices vertices of its own (D3DXCLEAN_BACKFACING); the mesh itself, with a
// reference more, when nothing needs it.
HRESULT WINAPI D3DXCleanMesh(D3DXCLEANTYPE CleanType, LPD3DXMESH pMeshIn, CONST DWORD* pAdjacencyIn,
                             LPD3DXMESH* ppMeshOut, DWORD* pAdjacencyOut, LPD3DXBUFFER* ppErrorsAndWarnings);

// The shapes, each of D3DFVF_XYZ | D3DFVF_NORMAL vertices in the managed pool, centred on the
// origin, with clockwise front faces; ppAdjacency (may be NULL) receives three DWORDs a face.
// A box of the three sizes along x, y and z.
HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 pDevice, FLOAT Width, FLOAT Height, FLOAT Depth, LPD3DXMESH* ppMesh,
                             LPD3DXBUFFER* ppAdjacency);
// About the z axis: Slices around it, Stacks from +z to -z.
HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius, UINT Slices, UINT Stacks,
                                LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
// Along z, Radius1 at the -z end and Radius2 at the +z end, with both ends closed.
HRESULT WINAPI D3DXCreateCylinder(LPDIRECT3DDEVICE9 pDevice, FLOAT Radius1, FLOAT Radius2, FLOAT Length,
                                  UINT Slices, UINT Stacks, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
// In the xy plane: a tube of radius InnerRadius whose centre runs on a circle of radius
// OuterRadius; Sides around the tube, Rings around the z axis.
HRESULT WINAPI D3DXCreateTorus(LPDIRECT3DDEVICE9 pDevice, FLOAT InnerRadius, FLOAT OuterRadius, UINT Sides,
                               UINT Rings, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);
// A regular polygon in the xy plane facing +z, Sides sides of the given length, as a fan
// around a centre vertex.
HRESULT WINAPI D3DXCreatePolygon(LPDIRECT3DDEVICE9 pDevice, FLOAT Length, UINT Sides, LPD3DXMESH* ppMesh,
                                 LPD3DXBUFFER* ppAdjacency);
// The Utah teapot, lid up along +y and spout towards +x, 3.2625 long.
HRESULT WINAPI D3DXCreateTeapot(LPDIRECT3DDEVICE9 pDevice, LPD3DXMESH* ppMesh, LPD3DXBUFFER* ppAdjacency);

// Each vertex normal becomes the normalised sum of the normals of the faces around it, the
// faces weighted by their angle at the vertex; with no adjacency, vertices at one position
// share their normal.
HRESULT WINAPI D3DXComputeNormals(LPD3DXBASEMESH pMesh, CONST DWORD* pAdjacency);

// Vertices at one point whose elements all lie within their epsilons (NULL: 1e-6 each) become
// the earliest of them; the others leave the buffer. pAdjacencyIn NULL: from the positions.
// Faces keep their order (pFaceRemap is the identity).
HRESULT WINAPI D3DXWeldVertices(LPD3DXMESH pMesh, DWORD Flags, CONST D3DXWELDEPSILONS* pEpsilons,
                                CONST DWORD* pAdjacencyIn, DWORD* pAdjacencyOut, DWORD* pFaceRemap,
                                LPD3DXBUFFER* ppVertexRemap);

// The tangent frame: the directions position grows in with u (the U partial) and with v
// (the V partial), made perpendicular to the vertex normal, written to the elements of the
// given usages and indices (D3DX_DEFAULT: not written), each three floats. With
// GENERATE_IN_PLACE the mesh itself is written; otherwise *ppMeshOut receives a copy. No
// vertex is split, so the thresholds are not used and *ppVertexMapping is the identity.
HRESULT WINAPI D3DXComputeTangentFrameEx(ID3DXMesh* pMesh, DWORD dwTextureInSemantic, DWORD dwTextureInIndex,
                                         DWORD dwUPartialOutSemantic, DWORD dwUPartialOutIndex,
                                         DWORD dwVPartialOutSemantic, DWORD dwVPartialOutIndex,
                                         DWORD dwNormalOutSemantic, DWORD dwNormalOutIndex, DWORD dwOptions,
                                         CONST DWORD* pdwAdjacency, FLOAT fPartialEdgeThreshold,
                                         FLOAT fSingularPointThreshold, FLOAT fNormalEdgeThreshold,
                                         ID3DXMesh** ppMeshOut, ID3DXBuffer** ppVertexMapping);
// In place from TEXCOORD 0: the U partial to BINORMAL 0, the V partial to TANGENT 0, the
// normal to NORMAL 0, as the reference pages define it.
HRESULT WINAPI D3DXComputeTangentFrame(ID3DXMesh* pMesh, DWORD dwOptions);
// In place from TEXCOORD TexStageIndex, orthogonalised from u: the U partial to BINORMAL
// BinormIndex and the V partial to TANGENT TangentIndex (as the reference pages define it),
// either D3DX_DEFAULT to leave it. Wrap 1 takes coordinates as repeating in u and v.
HRESULT WINAPI D3DXComputeTangent(LPD3DXMESH Mesh, DWORD TexStageIndex, DWORD TangentIndex, DWORD BinormIndex,
                                  DWORD Wrap, CONST DWORD* pAdjacency);

// Text .x files: the first Mesh with its normals, texture coordinates and material list.
// ppMaterials receives *pNumMaterials D3DXMATERIAL records followed by their texture names;
// ppEffectInstances as many D3DXEFFECTINSTANCE records, from the materials' EffectInstance
// objects, with their defaults and strings in the same buffer.
HRESULT WINAPI D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                  LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials, LPD3DXMESH* ppMesh);
HRESULT WINAPI D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options,
                                         LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXBUFFER* ppAdjacency,
                                         LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                         DWORD* pNumMaterials, LPD3DXMESH* ppMesh);

}  // extern "C"

extern "C" HRESULT WINAPI D3DXLoadMeshFromXW(LPCWSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                             LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials,
                                             LPD3DXBUFFER* ppEffectInstances, DWORD* pNumMaterials,
                                             LPD3DXMESH* ppMesh);

#ifdef UNICODE
#define D3DXLoadMeshFromX D3DXLoadMeshFromXW
#else
#define D3DXLoadMeshFromX D3DXLoadMeshFromXA
#endif
