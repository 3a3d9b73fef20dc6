// D3DX9 effects: an effect file's techniques, passes and parameters as one object that sets
// the device's shaders, states and constants for each pass.
#pragma once

#include <d3dx9shader.h>

// Begin's flags: what it leaves unsaved (and End then leaves as the passes set it).
#define D3DXFX_DONOTSAVESTATE (1 << 0)
// Narrower than D3DXFX_DONOTSAVESTATE: it leaves out the shaders and their constants. It is a
// separate bit, so it combines with the sampler flag, 2 | 4 making 6.
#define D3DXFX_DONOTSAVESHADERSTATE (1 << 1)
#define D3DXFX_DONOTSAVESAMPLERSTATE (1 << 2)
// Creation flags, beside the D3DXSHADER_ ones.
#define D3DXFX_NOT_CLONEABLE (1 << 11)
// In D3DX this lets handles use the top half of the address space; the price is that a name can no
// longer stand in for a handle.
#define D3DXFX_LARGEADDRESSAWARE (1 << 17)

// D3DXPARAMETER_DESC::Flags.
#define D3DX_PARAMETER_SHARED (1 << 0)
// Marks a parameter whose value was fixed when the effect was compiled, so it is there to be read
// rather than set.
#define D3DX_PARAMETER_LITERAL (1 << 1)
// Flags is a set of bits, so test it with & rather than ==: bits 0 and 1 together read as 3, which
// equals none of the three constants.
#define D3DX_PARAMETER_ANNOTATION (1 << 2)

// The counts are the exclusive upper limits for Index in GetParameter (with a NULL parent),
// GetTechnique and GetFunction: with Techniques at 3, the valid indices are 0 to 2.
typedef struct _D3DXEFFECT_DESC {
    LPCSTR Creator;
    UINT Parameters;
    UINT Techniques;
    UINT Functions;
} D3DXEFFECT_DESC;

// The record holds pointers to its texts, not copies. They belong to the effect, so a caller must
// not free them, and must copy a name that has to outlive the effect.
typedef struct _D3DXPARAMETER_DESC {
    LPCSTR Name;
    LPCSTR Semantic;  // NULL without one
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    // For numeric types this is the shape of one element: a float3 has 1 row and 3 columns, a
    // float4x4 has 4 of both.
    UINT Rows;
    UINT Columns;
    UINT Elements;  // 0 for a parameter that is not an array
    UINT Annotations;
    // Limits Index when GetParameter is given this parameter as its parent, which is how the
    // members of a struct are reached.
    UINT StructMembers;
    DWORD Flags;
    // A numeric component takes four bytes, so a float4x4 array with Elements at 2 comes to 2 x 4
    // x 4 x 4 = 128.
    UINT Bytes;  // of its value, as GetValue hands it out
} D3DXPARAMETER_DESC;

// Passes limits the Index of GetPass, and matches the count that Begin gives once this technique
// is current.
typedef struct _D3DXTECHNIQUE_DESC {
    LPCSTR Name;
    UINT Passes;
    UINT Annotations;
} D3DXTECHNIQUE_DESC;

typedef struct _D3DXPASS_DESC {
    LPCSTR Name;
    UINT Annotations;
    CONST DWORD* pVertexShaderFunction;  // the pass's compiled code; NULL for none
    // Follows the same NULL rule as the vertex shader. No length comes with either pointer,
    // because Direct3D 9 shader code is a run of DWORD tokens closed by an end token.
    CONST DWORD* pPixelShaderFunction;
} D3DXPASS_DESC;

typedef struct _D3DXFUNCTION_DESC {
    LPCSTR Name;
    UINT Annotations;
} D3DXFUNCTION_DESC;

// With the usual DEFINE_GUID these lines just declare the identifiers; the one source file that
// defines INITGUID before including them gives them storage. QueryInterface compares the values,
// so they must not change.
DEFINE_GUID(IID_ID3DXEffectPool, 0x9537ab04, 0x3250, 0x412e, 0x82, 0x13, 0xfc, 0xd2, 0xf8, 0x67, 0x79, 0x33);
DEFINE_GUID(IID_ID3DXBaseEffect, 0x017c18ac, 0x103f, 0x4417, 0x8c, 0x51, 0x6b, 0xf6, 0xef, 0x1e, 0x56, 0xbe);
DEFINE_GUID(IID_ID3DXEffectStateManager, 0x79aab587, 0x6dbc, 0x4fa7, 0x82, 0xde, 0x37, 0xfa, 0x17, 0x81, 0xc5, 0xce);
DEFINE_GUID(IID_ID3DXEffect, 0xf6ceb4b3, 0x4e4c, 0x40dd, 0xb8, 0x83, 0x8d, 0x8d, 0xe5, 0xea, 0x0c, 0xd5);

// Parameters shared between effects made with the same pool.
struct ID3DXEffectPool : public IUnknown {
protected:
    // Protected so that nobody can delete through the interface: lifetime goes through Release. It
    // is also not virtual, because a virtual destructor would take up vtable entries and move the
    // methods that derived interfaces add.
    ~ID3DXEffectPool() = default;
};
// A pool adds no methods to IUnknown's: a caller can hold it, hand it to effect creation and
// release it, while the shared values are set and read through the effects.
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

// What effects and effect compilers share: descriptions, handles, and the parameters' values.
// A handle may also be given as a name wherever one is taken.
struct ID3DXBaseEffect : public IUnknown {
    // Callers reach these methods by their position in the vtable, this one coming straight after
    // IUnknown's three. Inserting, removing or reordering a method breaks code already built
    // against the interface.
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) = 0;
    virtual HRESULT GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) = 0;
    virtual HRESULT GetFunctionDesc(D3DXHANDLE hShader, D3DXFUNCTION_DESC* pDesc) = 0;

    // A NULL parent means the top level. NULL when there is no such object.
    virtual D3DXHANDLE GetParameter(D3DXHANDLE hParameter, UINT Index) = 0;
    // With a struct parameter as the parent, the search covers that struct's members instead of
    // the top level.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) = 0;
    // Index must be below the array's Elements, so an array of 4 takes 0 to 3. The element's
    // handle then works with the ordinary setters, which lets one entry change without resending
    // the array.
    virtual D3DXHANDLE GetParameterElement(D3DXHANDLE hParameter, UINT Index) = 0;
    // Handles are not reference counted. They belong to the effect that gave them, so they can be
    // looked up once and kept for its lifetime, but not released or used after it is gone.
    virtual D3DXHANDLE GetTechnique(UINT Index) = 0;
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR pName) = 0;
    virtual D3DXHANDLE GetPass(D3DXHANDLE hTechnique, UINT Index) = 0;
    // Takes the technique as well as the name because two techniques may have passes of the same
    // name.
    virtual D3DXHANDLE GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetFunction(UINT Index) = 0;
    virtual D3DXHANDLE GetFunctionByName(LPCSTR pName) = 0;
    // Of a parameter, a technique, a pass or a function.
    virtual D3DXHANDLE GetAnnotation(D3DXHANDLE hObject, UINT Index) = 0;
    // The annotation comes back as an ordinary D3DXHANDLE, and its value is read with the same Get
    // methods as a parameter's.
    virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) = 0;

    // Takes raw bytes in the parameter's own layout, so Bytes should cover
    // D3DXPARAMETER_DESC::Bytes: 64 for a single float4x4. The value is kept in the effect and
    // reaches the device with BeginPass or CommitChanges.
    virtual HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) = 0;
    // The buffer must have room for the whole value; take its size from GetParameterDesc first
    // when the type is not known in advance.
    virtual HRESULT GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE hParameter, BOOL b) = 0;
    virtual HRESULT GetBool(D3DXHANDLE hParameter, BOOL* pb) = 0;
    // Count is in BOOLs, which are four bytes wide, not in bytes or in C++ bools: a Count of 3
    // reads 12 bytes from pb.
    virtual HRESULT SetBoolArray(D3DXHANDLE hParameter, CONST BOOL* pb, UINT Count) = 0;
    virtual HRESULT GetBoolArray(D3DXHANDLE hParameter, BOOL* pb, UINT Count) = 0;
    virtual HRESULT SetInt(D3DXHANDLE hParameter, INT n) = 0;
    virtual HRESULT GetInt(D3DXHANDLE hParameter, INT* pn) = 0;
    virtual HRESULT SetIntArray(D3DXHANDLE hParameter, CONST INT* pn, UINT Count) = 0;
    virtual HRESULT GetIntArray(D3DXHANDLE hParameter, INT* pn, UINT Count) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE hParameter, FLOAT f) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE hParameter, FLOAT* pf) = 0;
    // Count is in single floats, not vectors, so filling a float4 array of 2 elements takes a
    // Count of 8.
    virtual HRESULT SetFloatArray(D3DXHANDLE hParameter, CONST FLOAT* pf, UINT Count) = 0;
    virtual HRESULT GetFloatArray(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) = 0;
    // pVector points at four floats even when the parameter has fewer columns, so a float3 still
    // needs a full 16-byte D3DXVECTOR4 behind it.
    virtual HRESULT SetVector(D3DXHANDLE hParameter, CONST D3DXVECTOR4* pVector) = 0;
    virtual HRESULT GetVector(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) = 0;
    // Here Count is in whole vectors: 3 reads 48 bytes, where SetFloatArray would need 12 for the
    // same data.
    virtual HRESULT SetVectorArray(D3DXHANDLE hParameter, CONST D3DXVECTOR4* pVector, UINT Count) = 0;
    virtual HRESULT GetVectorArray(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) = 0;
    // Takes the matrix as D3DXMATRIX stores it, row by row. The effect arranges it in registers
    // according to the parameter's class, so the caller does not transpose it first.
    virtual HRESULT SetMatrix(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) = 0;
    // Takes Count pointers to matrices that may lie anywhere, where SetMatrixArray needs them side
    // by side in memory.
    virtual HRESULT SetMatrixPointerArray(D3DXHANDLE hParameter, CONST D3DXMATRIX** ppMatrix, UINT Count) = 0;
    // The caller supplies both the pointer array and the matrices it points to; the values are
    // written through the pointers.
    virtual HRESULT GetMatrixPointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) = 0;
    // Swaps rows and columns on the way in: the _12 of pMatrix lands where SetMatrix would put
    // _21. GetMatrixTranspose swaps them back, so a pair of the two returns the original.
    virtual HRESULT SetMatrixTranspose(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT GetMatrixTranspose(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixTransposeArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(D3DXHANDLE hParameter, CONST D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixTransposePointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT SetString(D3DXHANDLE hParameter, LPCSTR pString) = 0;
    // Hands out a pointer to the effect's own text, so the caller neither frees it nor writes
    // through it.
    virtual HRESULT GetString(D3DXHANDLE hParameter, LPCSTR* ppString) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) = 0;
    // By the COM rule the texture comes with a reference that the caller must release; the two
    // shader getters below follow the same rule.
    virtual HRESULT GetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9* ppTexture) = 0;
    virtual HRESULT GetPixelShader(D3DXHANDLE hParameter, LPDIRECT3DPIXELSHADER9* ppPShader) = 0;
    virtual HRESULT GetVertexShader(D3DXHANDLE hParameter, LPDIRECT3DVERTEXSHADER9* ppVShader) = 0;
    // Narrows which elements of an array parameter are sent to the device, which saves uploading
    // entries that a draw does not use.
    virtual HRESULT SetArrayRange(D3DXHANDLE hParameter, UINT uStart, UINT uEnd) = 0;

protected:
    ~ID3DXBaseEffect() = default;
};
typedef ID3DXBaseEffect* LPD3DXBASEEFFECT;

// Takes the device calls an effect makes, when an application sets one.
struct ID3DXEffectStateManager : public IUnknown {
    // With a manager set, the effect calls these methods instead of the device's. An
    // implementation therefore has to forward what it wants to take effect; a call it swallows,
    // say as redundant, never reaches the device.
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetMaterial(CONST D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT SetLight(DWORD Index, CONST D3DLIGHT9* pLight) = 0;
    virtual HRESULT LightEnable(DWORD Index, BOOL Enable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT SetTexture(DWORD Stage, LPDIRECT3DBASETEXTURE9 pTexture) = 0;
    virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT SetNPatchMode(FLOAT NumSegments) = 0;
    virtual HRESULT SetFVF(DWORD FVF) = 0;
    virtual HRESULT SetVertexShader(LPDIRECT3DVERTEXSHADER9 pShader) = 0;
    // RegisterCount is in registers of four floats, so a count of 3 reads 12 floats from
    // pConstantData. The integer form below likewise takes four INTs to a register.
    virtual HRESULT SetVertexShaderConstantF(UINT RegisterIndex, CONST FLOAT* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT SetVertexShaderConstantI(UINT RegisterIndex, CONST INT* pConstantData, UINT RegisterCount) = 0;
    // Boolean registers hold one value, not four: a count of 3 reads just 3 BOOLs.
    virtual HRESULT SetVertexShaderConstantB(UINT RegisterIndex, CONST BOOL* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT SetPixelShader(LPDIRECT3DPIXELSHADER9 pShader) = 0;
    // Pixel shader constants are a register set of their own, so index 0 here does not overlap
    // index 0 of the vertex shader. A manager that caches values must keep the two apart.
    virtual HRESULT SetPixelShaderConstantF(UINT RegisterIndex, CONST FLOAT* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT SetPixelShaderConstantI(UINT RegisterIndex, CONST INT* pConstantData, UINT RegisterCount) = 0;
    virtual HRESULT SetPixelShaderConstantB(UINT RegisterIndex, CONST BOOL* pConstantData, UINT RegisterCount) = 0;

protected:
    ~ID3DXEffectStateManager() = default;
};
typedef ID3DXEffectStateManager* LPD3DXEFFECTSTATEMANAGER;

// Declared ahead of its body so that LPD3DXEFFECT already exists inside the interface, where
// CloneEffect uses it.
struct ID3DXEffect;
typedef ID3DXEffect* LPD3DXEFFECT;

// An effect on one device: a current technique, whose passes Begin … End draw through.
// It declares ID3DXBaseEffect's methods again, in the same places, so that they are its own.
struct ID3DXEffect : public ID3DXBaseEffect {
    // These signatures must match ID3DXBaseEffect's exactly. A match overrides the base's slot; a
    // changed parameter type would instead add a new slot, hide the base method and push GetPool
    // and those after it out of place.
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) = 0;
    virtual HRESULT GetParameterDesc(D3DXHANDLE hParameter, D3DXPARAMETER_DESC* pDesc) = 0;
    virtual HRESULT GetTechniqueDesc(D3DXHANDLE hTechnique, D3DXTECHNIQUE_DESC* pDesc) = 0;
    virtual HRESULT GetPassDesc(D3DXHANDLE hPass, D3DXPASS_DESC* pDesc) = 0;
    virtual HRESULT GetFunctionDesc(D3DXHANDLE hShader, D3DXFUNCTION_DESC* pDesc) = 0;

    // A NULL parent means the top level. NULL when there is no such object.
    virtual D3DXHANDLE GetParameter(D3DXHANDLE hParameter, UINT Index) = 0;
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE hParameter, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE hParameter, LPCSTR pSemantic) = 0;
    virtual D3DXHANDLE GetParameterElement(D3DXHANDLE hParameter, UINT Index) = 0;
    virtual D3DXHANDLE GetTechnique(UINT Index) = 0;
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR pName) = 0;
    virtual D3DXHANDLE GetPass(D3DXHANDLE hTechnique, UINT Index) = 0;
    virtual D3DXHANDLE GetPassByName(D3DXHANDLE hTechnique, LPCSTR pName) = 0;
    virtual D3DXHANDLE GetFunction(UINT Index) = 0;
    virtual D3DXHANDLE GetFunctionByName(LPCSTR pName) = 0;
    // Of a parameter, a technique, a pass or a function.
    virtual D3DXHANDLE GetAnnotation(D3DXHANDLE hObject, UINT Index) = 0;
    virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE hObject, LPCSTR pName) = 0;

    virtual HRESULT SetValue(D3DXHANDLE hParameter, LPCVOID pData, UINT Bytes) = 0;
    virtual HRESULT GetValue(D3DXHANDLE hParameter, LPVOID pData, UINT Bytes) = 0;
    virtual HRESULT SetBool(D3DXHANDLE hParameter, BOOL b) = 0;
    virtual HRESULT GetBool(D3DXHANDLE hParameter, BOOL* pb) = 0;
    virtual HRESULT SetBoolArray(D3DXHANDLE hParameter, CONST BOOL* pb, UINT Count) = 0;
    virtual HRESULT GetBoolArray(D3DXHANDLE hParameter, BOOL* pb, UINT Count) = 0;
    virtual HRESULT SetInt(D3DXHANDLE hParameter, INT n) = 0;
    virtual HRESULT GetInt(D3DXHANDLE hParameter, INT* pn) = 0;
    virtual HRESULT SetIntArray(D3DXHANDLE hParameter, CONST INT* pn, UINT Count) = 0;
    virtual HRESULT GetIntArray(D3DXHANDLE hParameter, INT* pn, UINT Count) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE hParameter, FLOAT f) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE hParameter, FLOAT* pf) = 0;
    virtual HRESULT SetFloatArray(D3DXHANDLE hParameter, CONST FLOAT* pf, UINT Count) = 0;
    virtual HRESULT GetFloatArray(D3DXHANDLE hParameter, FLOAT* pf, UINT Count) = 0;
    virtual HRESULT SetVector(D3DXHANDLE hParameter, CONST D3DXVECTOR4* pVector) = 0;
    virtual HRESULT GetVector(D3DXHANDLE hParameter, D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetVectorArray(D3DXHANDLE hParameter, CONST D3DXVECTOR4* pVector, UINT Count) = 0;
    virtual HRESULT GetVectorArray(D3DXHANDLE hParameter, D3DXVECTOR4* pVector, UINT Count) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT SetMatrixPointerArray(D3DXHANDLE hParameter, CONST D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixPointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT SetMatrixTranspose(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT GetMatrixTranspose(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE hParameter, CONST D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixTransposeArray(D3DXHANDLE hParameter, D3DXMATRIX* pMatrix, UINT Count) = 0;
    virtual HRESULT SetMatrixTransposePointerArray(D3DXHANDLE hParameter, CONST D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT GetMatrixTransposePointerArray(D3DXHANDLE hParameter, D3DXMATRIX** ppMatrix, UINT Count) = 0;
    virtual HRESULT SetString(D3DXHANDLE hParameter, LPCSTR pString) = 0;
    virtual HRESULT GetString(D3DXHANDLE hParameter, LPCSTR* ppString) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9 pTexture) = 0;
    virtual HRESULT GetTexture(D3DXHANDLE hParameter, LPDIRECT3DBASETEXTURE9* ppTexture) = 0;
    virtual HRESULT GetPixelShader(D3DXHANDLE hParameter, LPDIRECT3DPIXELSHADER9* ppPShader) = 0;
    virtual HRESULT GetVertexShader(D3DXHANDLE hParameter, LPDIRECT3DVERTEXSHADER9* ppVShader) = 0;
    virtual HRESULT SetArrayRange(D3DXHANDLE hParameter, UINT uStart, UINT uEnd) = 0;

    virtual HRESULT GetPool(LPD3DXEFFECTPOOL* ppPool) = 0;
    // Chooses the technique that the next Begin works with, so it belongs before Begin and not
    // between Begin and End.
    virtual HRESULT SetTechnique(D3DXHANDLE hTechnique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    virtual HRESULT ValidateTechnique(D3DXHANDLE hTechnique) = 0;
    // A NULL hTechnique starts the search at the first technique. Passing the handle just found
    // continues after it, which is how a caller walks the techniques the device can run.
    virtual HRESULT FindNextValidTechnique(D3DXHANDLE hTechnique, D3DXHANDLE* pTechnique) = 0;
    virtual BOOL IsParameterUsed(D3DXHANDLE hParameter, D3DXHANDLE hTechnique) = 0;

    // Begin saves the state the technique sets (unless the flags say not to) and gives the
    // number of passes; End puts it back.
    virtual HRESULT Begin(UINT* pPasses, DWORD Flags) = 0;
    // Pass runs from 0 to one less than the count from Begin. The order is Begin, then BeginPass,
    // the draws and EndPass for a pass, then End. A parameter set after this call needs
    // CommitChanges before the draw that relies on it.
    virtual HRESULT BeginPass(UINT Pass) = 0;
    // Sends the parameters set since BeginPass to the device.
    virtual HRESULT CommitChanges() = 0;
    // Closes the pass opened by BeginPass, and has to come before the next BeginPass or End.
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;

    virtual HRESULT GetDevice(LPDIRECT3DDEVICE9* ppDevice) = 0;
    // Call this before the device's Reset, which fails while default-pool resources are still
    // held, and OnResetDevice once Reset has succeeded, before the effect is used again.
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    virtual HRESULT SetStateManager(LPD3DXEFFECTSTATEMANAGER pManager) = 0;
    virtual HRESULT GetStateManager(LPD3DXEFFECTSTATEMANAGER* ppManager) = 0;

    // Until EndParameterBlock, the Set calls are recorded into a block instead of changing the
    // effect's values; ApplyParameterBlock later sets them in one go.
    virtual HRESULT BeginParameterBlock() = 0;
    virtual D3DXHANDLE EndParameterBlock() = 0;
    virtual HRESULT ApplyParameterBlock(D3DXHANDLE hParameterBlock) = 0;
    // A block's handle is not reference counted, so a block that is no longer wanted is freed with
    // this call.
    virtual HRESULT DeleteParameterBlock(D3DXHANDLE hParameterBlock) = 0;

    // The copy has handles of its own: look them up again rather than using the source effect's.
    // An effect created with D3DXFX_NOT_CLONEABLE cannot be copied.
    virtual HRESULT CloneEffect(LPDIRECT3DDEVICE9 pDevice, LPD3DXEFFECT* ppEffect) = 0;
    // Writes bytes as they stand, with no type conversion or transposing, so the data must already
    // be in register layout. A register is 16 bytes, so element 2 of a float4 array starts at
    // ByteOffset 32.
    virtual HRESULT SetRawValue(D3DXHANDLE hParameter, LPCVOID pData, UINT ByteOffset, UINT Bytes) = 0;

protected:
    ~ID3DXEffect() = default;
};

extern "C" {

// Compiles an effect's shaders and reads its techniques for the device. On failure the
// result is negative, the effect NULL and the error buffer (when asked for) holds the
// messages; an effect with warnings only is made, with their text in the buffer.
// A pool for effects to share their `shared` parameters through: every effect made with it sees
// the values the others set.
HRESULT WINAPI D3DXCreateEffectPool(LPD3DXEFFECTPOOL* ppPool);
// SrcDataLen is in bytes, so the source needs no terminating zero. The effect and the message
// buffer both come back with a reference for the caller to release; check for the buffer even on
// success, since warnings arrive there too.
HRESULT WINAPI D3DXCreateEffect(LPDIRECT3DDEVICE9 pDevice, LPCVOID pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                LPD3DXBUFFER* ppCompilationErrors);
HRESULT WINAPI D3DXCreateEffectFromFileA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
// As D3DXCreateEffectFromFileA; pSkipConstants names parameters (separated by ';') that the
// effect leaves for the application to set in the shaders' registers itself.
HRESULT WINAPI D3DXCreateEffectFromFileExA(LPDIRECT3DDEVICE9 pDevice, LPCSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                           LPD3DXINCLUDE pInclude, LPCSTR pSkipConstants, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                           LPD3DXBUFFER* ppCompilationErrors);

// Just the path is wide here; the messages still come back in an ordinary D3DXBUFFER.
HRESULT WINAPI D3DXCreateEffectFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors);
// pSkipConstants stays an 8-bit string beside the wide path, because parameter names are 8-bit
// throughout the effect interfaces.
HRESULT WINAPI D3DXCreateEffectFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                           LPD3DXINCLUDE pInclude, LPCSTR pSkipConstants, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                           LPD3DXBUFFER* ppCompilationErrors);

}  // extern "C"

#ifdef UNICODE
// Chosen by UNICODE when the calling file is compiled, so the path's character type must follow
// the same setting, as TCHAR text does.
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileW
#define D3DXCreateEffectFromFileEx D3DXCreateEffectFromFileExW
#else
#define D3DXCreateEffectFromFile D3DXCreateEffectFromFileA
#define D3DXCreateEffectFromFileEx D3DXCreateEffectFromFileExA
#endif
