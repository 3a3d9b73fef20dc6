// The wide forms of the D3DX functions that read files: each converts the file's name to
// UTF-8, the file system's encoding, and hands the work to its narrow form.
#include <d3dx9.h>
#include <wide_text.h>

#include <string>

namespace {

// The narrow name, or NULL for NULL, so that the narrow form reports a missing name itself.
class Path {
public:
    // For a null name text_ stays empty and the conversion is not called.
    explicit Path(LPCWSTR name) : null_(!name) {
        if (name) text_ = win32::utf8_from_wide(name);
    }
    // The pointer belongs to this object and is valid only while it lives. The functions below use
    // a temporary Path inside the call's argument list; it is destroyed at the end of the full
    // expression, after the narrow form has returned. Storing the result of get() from such a
    // temporary in a variable first would leave it dangling.
    LPCSTR get() const { return null_ ? nullptr : text_.c_str(); }

private:
    // Kept apart from text_ because c_str() is never null: without the flag a missing name would
    // reach the narrow form as an empty one.
    bool null_;
    std::string text_;
};

}  // namespace

extern "C" {

// The wide form checks nothing and journals nothing itself; the narrow form's HRESULT is returned
// unchanged, and the output pointer goes straight through to it.
HRESULT WINAPI D3DXCreateVolumeTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile,
                                                LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    return D3DXCreateVolumeTextureFromFileA(pDevice, Path(pSrcFile).get(), ppVolumeTexture);
}

// Only the name is converted. The sizes, filters and optional pointers are passed on as given, so
// their defaults and null cases are decided by the narrow form.
HRESULT WINAPI D3DXCreateVolumeTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Width,
                                                  UINT Height, UINT Depth, UINT MipLevels, DWORD Usage,
                                                  D3DFORMAT Format, D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                                  D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                  PALETTEENTRY* pPalette, LPDIRECT3DVOLUMETEXTURE9* ppVolumeTexture) {
    return D3DXCreateVolumeTextureFromFileExA(pDevice, Path(pSrcFile).get(), Width, Height, Depth, MipLevels, Usage,
                                              Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                              ppVolumeTexture);
}

// The one image function here that takes no device, so the name comes first.
HRESULT WINAPI D3DXGetImageInfoFromFileW(LPCWSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    return D3DXGetImageInfoFromFileA(Path(pSrcFile).get(), pSrcInfo);
}

HRESULT WINAPI D3DXCreateTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, LPDIRECT3DTEXTURE9* ppTexture) {
    return D3DXCreateTextureFromFileA(pDevice, Path(pSrcFile).get(), ppTexture);
}

// Width and Height are separate here, and there is no Depth as in the volume form; the order must
// follow the narrow prototype, since neighbouring UINT and DWORD arguments could be swapped
// without a compile error.
HRESULT WINAPI D3DXCreateTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Width, UINT Height,
                                            UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                            DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, LPDIRECT3DTEXTURE9* ppTexture) {
    return D3DXCreateTextureFromFileExA(pDevice, Path(pSrcFile).get(), Width, Height, MipLevels, Usage, Format, Pool,
                                        Filter, MipFilter, ColorKey, pSrcInfo, pPalette, ppTexture);
}

HRESULT WINAPI D3DXCreateCubeTextureFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile,
                                              LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    return D3DXCreateCubeTextureFromFileA(pDevice, Path(pSrcFile).get(), ppCubeTexture);
}

// A cube texture's faces are square, so a single Size stands where the flat form has Width and
// Height.
HRESULT WINAPI D3DXCreateCubeTextureFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, UINT Size, UINT MipLevels,
                                                DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                                DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                                PALETTEENTRY* pPalette, LPDIRECT3DCUBETEXTURE9* ppCubeTexture) {
    return D3DXCreateCubeTextureFromFileExA(pDevice, Path(pSrcFile).get(), Size, MipLevels, Usage, Format, Pool, Filter,
                                            MipFilter, ColorKey, pSrcInfo, pPalette, ppCubeTexture);
}

// The function name, profile and macros are narrow strings in both forms, so the file name alone
// needs converting. The caller's include handler is passed on as it is and also receives narrow
// names.
HRESULT WINAPI D3DXCompileShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
    return D3DXCompileShaderFromFileA(Path(pSrcFile).get(), pDefines, pInclude, pFunctionName, pProfile, Flags,
                                      ppShader, ppErrorMsgs, ppConstantTable);
}

// The file name leads and the device comes third, unlike in the texture and effect functions. Only
// the name passed in is converted: texture names inside the returned materials stay narrow, as
// D3DXMATERIAL has no wide form.
HRESULT WINAPI D3DXLoadMeshFromXW(LPCWSTR pFilename, DWORD Options, LPDIRECT3DDEVICE9 pD3DDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, LPD3DXBUFFER* ppEffectInstances,
                                  DWORD* pNumMaterials, LPD3DXMESH* ppMesh) {
    return D3DXLoadMeshFromXA(Path(pFilename).get(), Options, pD3DDevice, ppAdjacency, ppMaterials, ppEffectInstances,
                              pNumMaterials, ppMesh);
}

// The compilation errors come back in the narrow form's buffer, untouched, so they are narrow text
// for wide callers too.
HRESULT WINAPI D3DXCreateEffectFromFileW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                         LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXEFFECTPOOL pPool,
                                         LPD3DXEFFECT* ppEffect, LPD3DXBUFFER* ppCompilationErrors) {
    return D3DXCreateEffectFromFileA(pDevice, Path(pSrcFile).get(), pDefines, pInclude, Flags, pPool, ppEffect,
                                     ppCompilationErrors);
}

// Differs from the shorter form by pSkipConstants, a narrow string passed on unconverted between
// the include handler and the flags.
HRESULT WINAPI D3DXCreateEffectFromFileExW(LPDIRECT3DDEVICE9 pDevice, LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                           LPD3DXINCLUDE pInclude, LPCSTR pSkipConstants, DWORD Flags,
                                           LPD3DXEFFECTPOOL pPool, LPD3DXEFFECT* ppEffect,
                                           LPD3DXBUFFER* ppCompilationErrors) {
    return D3DXCreateEffectFromFileExA(pDevice, Path(pSrcFile).get(), pDefines, pInclude, pSkipConstants, Flags, pPool,
                                       ppEffect, ppCompilationErrors);
}

}  // extern "C"
