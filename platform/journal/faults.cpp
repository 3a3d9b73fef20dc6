// The calls that fault injection knows, each with the results it can really return: the one
// table that ORV_FAULTS is checked against. A fault makes a call fail as that call
// documents it can, so that what a test injects is something a program may meet.
//
// A row says how its call fails:
//   CODE        an HRESULT from the listed ones (the documented failures, and E_OUTOFMEMORY
//               where the call allocates);
//   LAST_ERROR  the call's failure value (FALSE, NULL or 0) with the fault's code as the
//               thread's last error, which Win32 leaves open: any failure code;
//   VALUE       the one value the call returns when it fails or finds nothing, as written;
//   NEVER       a call that cannot fail. Naming it in a fault is an error, since a fault
//               it can never produce tests nothing.
// A call missing from the table has no fault point, and naming it is an error too.
#include "journal.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cstring>
#include <sstream>

namespace journal {
namespace {

enum class Failure { Code, Win32, Value, Never };

struct FaultPoint {
    const char* call;
    Failure failure;
    const char* results;  // CODE: result names, space-separated; VALUE: the value
};

#define CODE(call, results) {call, Failure::Code, results}
#define LAST_ERROR(call) {call, Failure::Win32, ""}
#define VALUE(call, value) {call, Failure::Value, value}
#define NEVER(call) {call, Failure::Never, ""}

#define INVALID "D3DERR_INVALIDCALL"
#define CREATE "D3DERR_INVALIDCALL D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"
#define D3DX_CREATE "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"
#define TEXTURE_FROM_FILE "D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"

const FaultPoint kFaultPoints[] = {
    // Direct3D 9
    VALUE("Direct3DCreate9", "NULL"),
    CODE("IDirect3D9::CheckDepthStencilMatch", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3D9::CheckDeviceFormat", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3D9::CheckDeviceFormatConversion", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3D9::CheckDeviceMultiSampleType", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE D3DERR_INVALIDDEVICE"),
    CODE("IDirect3D9::CheckDeviceType", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3D9::CreateDevice", "D3DERR_DEVICELOST D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY"),
    CODE("IDirect3D9::EnumAdapterModes", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3D9::GetAdapterDisplayMode", INVALID),
    CODE("IDirect3D9::GetAdapterIdentifier", INVALID),
    CODE("IDirect3D9::GetDeviceCaps", "D3DERR_INVALIDCALL D3DERR_INVALIDDEVICE D3DERR_OUTOFVIDEOMEMORY"),
    CODE("IDirect3DDevice9::BeginScene", INVALID),
    CODE("IDirect3DDevice9::Clear", INVALID),
    CODE("IDirect3DDevice9::CreateIndexBuffer", CREATE),
    CODE("IDirect3DDevice9::CreateOffscreenPlainSurface", CREATE),
    CODE("IDirect3DDevice9::CreatePixelShader", CREATE),
    CODE("IDirect3DDevice9::CreateTexture", CREATE),
    CODE("IDirect3DDevice9::CreateVertexBuffer", CREATE),
    CODE("IDirect3DDevice9::CreateVertexDeclaration", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("IDirect3DDevice9::CreateVertexShader", CREATE),
    CODE("IDirect3DDevice9::DrawIndexedPrimitive", INVALID),
    CODE("IDirect3DDevice9::DrawIndexedPrimitiveUP", INVALID),
    CODE("IDirect3DDevice9::DrawPrimitive", INVALID),
    CODE("IDirect3DDevice9::DrawPrimitiveUP", INVALID),
    CODE("IDirect3DDevice9::EndScene", INVALID),
    CODE("IDirect3DDevice9::GetBackBuffer", INVALID),
    CODE("IDirect3DDevice9::GetRenderTargetData", "D3DERR_DRIVERINTERNALERROR D3DERR_DEVICELOST D3DERR_INVALIDCALL"),
    CODE("IDirect3DDevice9::Present",
         "D3DERR_DEVICELOST D3DERR_DRIVERINTERNALERROR D3DERR_INVALIDCALL D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"),
    CODE("IDirect3DDevice9::SetFVF", INVALID),
    CODE("IDirect3DDevice9::SetIndices", INVALID),
    CODE("IDirect3DDevice9::SetPixelShader", INVALID),
    CODE("IDirect3DDevice9::SetPixelShaderConstantB", INVALID),
    CODE("IDirect3DDevice9::SetPixelShaderConstantF", INVALID),
    CODE("IDirect3DDevice9::SetPixelShaderConstantI", INVALID),
    CODE("IDirect3DDevice9::SetRenderState", INVALID),
    CODE("IDirect3DDevice9::SetSamplerState", INVALID),
    CODE("IDirect3DDevice9::SetScissorRect", INVALID),
    CODE("IDirect3DDevice9::SetStreamSource", INVALID),
    CODE("IDirect3DDevice9::SetTexture", INVALID),
    CODE("IDirect3DDevice9::SetTextureStageState", INVALID),
    CODE("IDirect3DDevice9::SetVertexDeclaration", INVALID),
    CODE("IDirect3DDevice9::SetVertexShader", INVALID),
    CODE("IDirect3DDevice9::SetVertexShaderConstantB", INVALID),
    CODE("IDirect3DDevice9::SetVertexShaderConstantF", INVALID),
    CODE("IDirect3DDevice9::SetVertexShaderConstantI", INVALID),
    CODE("IDirect3DDevice9::SetViewport", INVALID),
    CODE("IDirect3DDevice9::TestCooperativeLevel", "D3DERR_DEVICELOST D3DERR_DEVICENOTRESET D3DERR_DRIVERINTERNALERROR"),
    CODE("IDirect3DDevice9::UpdateTexture", INVALID),
    CODE("IDirect3DIndexBuffer9::Lock", INVALID),
    CODE("IDirect3DIndexBuffer9::Unlock", INVALID),
    CODE("IDirect3DSurface9::LockRect", "D3DERR_INVALIDCALL D3DERR_WASSTILLDRAWING"),
    CODE("IDirect3DSurface9::UnlockRect", INVALID),
    NEVER("IDirect3DTexture9::GetLevelCount"),
    CODE("IDirect3DTexture9::GetLevelDesc", INVALID),
    CODE("IDirect3DTexture9::GetSurfaceLevel", INVALID),
    CODE("IDirect3DTexture9::LockRect", INVALID),
    CODE("IDirect3DTexture9::UnlockRect", INVALID),
    CODE("IDirect3DVertexBuffer9::Lock", INVALID),
    CODE("IDirect3DVertexBuffer9::Unlock", INVALID),
    NEVER("IDirect3D9::AddRef"),
    NEVER("IDirect3D9::Release"),
    NEVER("IDirect3DDevice9::AddRef"),
    NEVER("IDirect3DDevice9::Release"),
    NEVER("IDirect3DVertexBuffer9::AddRef"),
    NEVER("IDirect3DVertexBuffer9::Release"),
    NEVER("IDirect3DIndexBuffer9::AddRef"),
    NEVER("IDirect3DIndexBuffer9::Release"),
    NEVER("IDirect3DVertexDeclaration9::AddRef"),
    NEVER("IDirect3DVertexDeclaration9::Release"),
    NEVER("IDirect3DVertexShader9::AddRef"),
    NEVER("IDirect3DVertexShader9::Release"),
    NEVER("IDirect3DPixelShader9::AddRef"),
    NEVER("IDirect3DPixelShader9::Release"),
    NEVER("IDirect3DTexture9::AddRef"),
    NEVER("IDirect3DTexture9::Release"),
    NEVER("IDirect3DSurface9::AddRef"),
    NEVER("IDirect3DSurface9::Release"),
    NEVER("ID3DXBuffer::AddRef"),
    NEVER("ID3DXBuffer::Release"),
    NEVER("ID3DXConstantTable::AddRef"),
    NEVER("ID3DXConstantTable::Release"),
    NEVER("ID3DXFont::AddRef"),
    NEVER("ID3DXFont::Release"),

    // D3DX
    CODE("D3DXAssembleShader", D3DX_CREATE),
    CODE("D3DXCompileShader", D3DX_CREATE),
    CODE("D3DXCompileShaderFromFileA", D3DX_CREATE),
    CODE("D3DXCreateBuffer", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXCreateFontA", D3DX_CREATE),
    CODE("D3DXCreateFontIndirectA", D3DX_CREATE),
    CODE("D3DXCreateTextureFromFileA", TEXTURE_FROM_FILE),
    CODE("D3DXCreateTextureFromFileExA", TEXTURE_FROM_FILE),
    CODE("D3DXDisassembleShader", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXGetImageInfoFromFileA", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("D3DXGetShaderConstantTable", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    NEVER("ID3DXBuffer::GetBufferPointer"),
    NEVER("ID3DXBuffer::GetBufferSize"),
    // GetConstantByName documents no failure; NULL is what it returns for a name it lacks.
    VALUE("ID3DXConstantTable::GetConstantByName", "NULL"),
    CODE("ID3DXConstantTable::GetConstantDesc", INVALID),
    CODE("ID3DXConstantTable::SetBool", INVALID),
    CODE("ID3DXConstantTable::SetBoolArray", INVALID),
    CODE("ID3DXConstantTable::SetDefaults", INVALID),
    CODE("ID3DXConstantTable::SetFloat", INVALID),
    CODE("ID3DXConstantTable::SetFloatArray", INVALID),
    CODE("ID3DXConstantTable::SetInt", INVALID),
    CODE("ID3DXConstantTable::SetIntArray", INVALID),
    CODE("ID3DXConstantTable::SetMatrix", INVALID),
    CODE("ID3DXConstantTable::SetMatrixArray", INVALID),
    CODE("ID3DXConstantTable::SetMatrixPointerArray", INVALID),
    CODE("ID3DXConstantTable::SetMatrixTranspose", INVALID),
    CODE("ID3DXConstantTable::SetMatrixTransposeArray", INVALID),
    CODE("ID3DXConstantTable::SetMatrixTransposePointerArray", INVALID),
    CODE("ID3DXConstantTable::SetValue", INVALID),
    CODE("ID3DXConstantTable::SetVector", INVALID),
    CODE("ID3DXConstantTable::SetVectorArray", INVALID),
    VALUE("ID3DXFont::DrawTextA", "0"),
    // The math functions return their output pointer; only the ones that can return NULL
    // (an inverse of a singular matrix, a line parallel to a plane) could fail.
    NEVER("D3DXColorAdjustContrast"),
    NEVER("D3DXColorAdjustSaturation"),
    NEVER("D3DXFloat16To32Array"),
    NEVER("D3DXFloat32To16Array"),
    NEVER("D3DXFresnelTerm"),
    NEVER("D3DXMatrixAffineTransformation"),
    NEVER("D3DXMatrixAffineTransformation2D"),
    NEVER("D3DXMatrixDeterminant"),
    NEVER("D3DXMatrixLookAtLH"),
    NEVER("D3DXMatrixLookAtRH"),
    NEVER("D3DXMatrixMultiply"),
    NEVER("D3DXMatrixMultiplyTranspose"),
    NEVER("D3DXMatrixOrthoLH"),
    NEVER("D3DXMatrixOrthoOffCenterLH"),
    NEVER("D3DXMatrixOrthoOffCenterRH"),
    NEVER("D3DXMatrixOrthoRH"),
    NEVER("D3DXMatrixPerspectiveFovLH"),
    NEVER("D3DXMatrixPerspectiveFovRH"),
    NEVER("D3DXMatrixPerspectiveLH"),
    NEVER("D3DXMatrixPerspectiveOffCenterLH"),
    NEVER("D3DXMatrixPerspectiveOffCenterRH"),
    NEVER("D3DXMatrixPerspectiveRH"),
    NEVER("D3DXMatrixReflect"),
    NEVER("D3DXMatrixRotationAxis"),
    NEVER("D3DXMatrixRotationQuaternion"),
    NEVER("D3DXMatrixRotationX"),
    NEVER("D3DXMatrixRotationY"),
    NEVER("D3DXMatrixRotationYawPitchRoll"),
    NEVER("D3DXMatrixRotationZ"),
    NEVER("D3DXMatrixScaling"),
    NEVER("D3DXMatrixShadow"),
    NEVER("D3DXMatrixTransformation"),
    NEVER("D3DXMatrixTransformation2D"),
    NEVER("D3DXMatrixTranslation"),
    NEVER("D3DXMatrixTranspose"),
    NEVER("D3DXPlaneFromPointNormal"),
    NEVER("D3DXPlaneFromPoints"),
    NEVER("D3DXPlaneNormalize"),
    NEVER("D3DXPlaneTransform"),
    NEVER("D3DXPlaneTransformArray"),
    NEVER("D3DXQuaternionBaryCentric"),
    NEVER("D3DXQuaternionExp"),
    NEVER("D3DXQuaternionInverse"),
    NEVER("D3DXQuaternionLn"),
    NEVER("D3DXQuaternionMultiply"),
    NEVER("D3DXQuaternionNormalize"),
    NEVER("D3DXQuaternionRotationAxis"),
    NEVER("D3DXQuaternionRotationMatrix"),
    NEVER("D3DXQuaternionRotationYawPitchRoll"),
    NEVER("D3DXQuaternionSlerp"),
    NEVER("D3DXQuaternionSquad"),
    NEVER("D3DXQuaternionToAxisAngle"),
    NEVER("D3DXVec2BaryCentric"),
    NEVER("D3DXVec2CatmullRom"),
    NEVER("D3DXVec2Hermite"),
    NEVER("D3DXVec2Normalize"),
    NEVER("D3DXVec2Transform"),
    NEVER("D3DXVec2TransformArray"),
    NEVER("D3DXVec2TransformCoord"),
    NEVER("D3DXVec2TransformCoordArray"),
    NEVER("D3DXVec2TransformNormal"),
    NEVER("D3DXVec2TransformNormalArray"),
    NEVER("D3DXVec3BaryCentric"),
    NEVER("D3DXVec3CatmullRom"),
    NEVER("D3DXVec3Hermite"),
    NEVER("D3DXVec3Normalize"),
    NEVER("D3DXVec3Transform"),
    NEVER("D3DXVec3TransformArray"),
    NEVER("D3DXVec3TransformCoord"),
    NEVER("D3DXVec3TransformCoordArray"),
    NEVER("D3DXVec3TransformNormal"),
    NEVER("D3DXVec3TransformNormalArray"),
    NEVER("D3DXVec4BaryCentric"),
    NEVER("D3DXVec4CatmullRom"),
    NEVER("D3DXVec4Cross"),
    NEVER("D3DXVec4Hermite"),
    NEVER("D3DXVec4Normalize"),
    NEVER("D3DXVec4Transform"),
    NEVER("D3DXVec4TransformArray"),

    // Win32
    NEVER("DefWindowProcA"),
    LAST_ERROR("CreateWindowExA"),
    LAST_ERROR("DestroyWindow"),
    NEVER("DispatchMessageA"),
    LAST_ERROR("GetClientRect"),
    LAST_ERROR("GetDC"),
    NEVER("GetDesktopWindow"),
    NEVER("GetDeviceCaps"),
    LAST_ERROR("GetModuleHandleA"),
    LAST_ERROR("GetWindowRect"),
    LAST_ERROR("MessageBoxA"),
    LAST_ERROR("MoveWindow"),
    VALUE("MulDiv", "-1"),
    VALUE("PeekMessageA", "FALSE"),  // no message waiting
    LAST_ERROR("PostMessageA"),
    NEVER("PostQuitMessage"),
    LAST_ERROR("QueryPerformanceCounter"),
    LAST_ERROR("QueryPerformanceFrequency"),
    LAST_ERROR("RegisterClassExA"),
    VALUE("ReleaseDC", "0"),
    VALUE("SetRect", "FALSE"),
    LAST_ERROR("SetWindowPos"),
    LAST_ERROR("SetWindowTextA"),
    NEVER("ShowWindow"),
    NEVER("timeGetTime"),
    NEVER("TranslateMessage"),
    LAST_ERROR("UnregisterClassA"),
    LAST_ERROR("UpdateWindow"),
};

#undef CODE
#undef LAST_ERROR
#undef VALUE
#undef NEVER

const FaultPoint* find(const std::string& call) {
    for (const FaultPoint& p : kFaultPoints)
        if (call == p.call) return &p;
    return nullptr;
}

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

bool has_fault_point(const std::string& call) { return find(call) != nullptr; }

bool fault_result(const std::string& call, const std::string& result, HRESULT* code, std::string* error) {
    const FaultPoint* point = find(call);
    if (!point) {
        *error = "no call named " + call + " has a fault point";
        return false;
    }
    switch (point->failure) {
    case Failure::Never:
        *error = call + " cannot fail";
        return false;
    case Failure::Value:
        if (result != point->results) {
            *error = call + " cannot return " + result + "; when it fails it returns " + point->results;
            return false;
        }
        *code = E_FAIL;
        return true;
    case Failure::Win32:
        if (!hresult_from_name(result, code) || !FAILED(*code)) {
            *error = call + " needs a failure code for its last error, not " + result;
            return false;
        }
        return true;
    case Failure::Code: {
        HRESULT wanted;
        if (hresult_from_name(result, &wanted)) {
            for (const std::string& name : words(point->results)) {
                HRESULT listed;
                if (hresult_from_name(name, &listed) && listed == wanted) {
                    *code = wanted;
                    return true;
                }
            }
        }
        *error = call + " cannot return " + result + "; it fails with " + point->results;
        return false;
    }
    }
    return false;
}

}  // namespace journal
