// Entry points of the device that are not offered yet: each answers D3DERR_INVALIDCALL.
#include "device.h"

namespace d3d9 {

HRESULT Device::CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateVolumeTexture(UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateVolumeTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateCubeTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateVertexBuffer");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateIndexBuffer");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateRenderTarget(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateRenderTarget");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateDepthStencilSurface(UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD, BOOL, IDirect3DSurface9**, HANDLE*) {
    journal::Call call("IDirect3DDevice9::CreateDepthStencilSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::UpdateSurface(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const POINT*) {
    journal::Call call("IDirect3DDevice9::UpdateSurface");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9*, IDirect3DBaseTexture9*) {
    journal::Call call("IDirect3DDevice9::UpdateTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*, D3DTEXTUREFILTERTYPE) {
    journal::Call call("IDirect3DDevice9::StretchRect");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::ColorFill(IDirect3DSurface9*, const RECT*, D3DCOLOR) {
    journal::Call call("IDirect3DDevice9::ColorFill");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetTexture(DWORD, IDirect3DBaseTexture9**) {
    journal::Call call("IDirect3DDevice9::GetTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetTexture(DWORD, IDirect3DBaseTexture9*) {
    journal::Call call("IDirect3DDevice9::SetTexture");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) {
    journal::Call call("IDirect3DDevice9::DrawPrimitive");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) {
    journal::Call call("IDirect3DDevice9::DrawIndexedPrimitive");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) {
    journal::Call call("IDirect3DDevice9::DrawPrimitiveUP");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT) {
    journal::Call call("IDirect3DDevice9::DrawIndexedPrimitiveUP");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) {
    journal::Call call("IDirect3DDevice9::ProcessVertices");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) {
    journal::Call call("IDirect3DDevice9::CreateVertexDeclaration");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9*) {
    journal::Call call("IDirect3DDevice9::SetVertexDeclaration");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9**) {
    journal::Call call("IDirect3DDevice9::GetVertexDeclaration");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) {
    journal::Call call("IDirect3DDevice9::CreateVertexShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9*) {
    journal::Call call("IDirect3DDevice9::SetVertexShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9**) {
    journal::Call call("IDirect3DDevice9::GetVertexShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetVertexShaderConstantF(UINT, const float*, UINT) {
    journal::Call call("IDirect3DDevice9::SetVertexShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetVertexShaderConstantF(UINT, float*, UINT) {
    journal::Call call("IDirect3DDevice9::GetVertexShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetVertexShaderConstantI(UINT, const int*, UINT) {
    journal::Call call("IDirect3DDevice9::SetVertexShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetVertexShaderConstantI(UINT, int*, UINT) {
    journal::Call call("IDirect3DDevice9::GetVertexShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetVertexShaderConstantB(UINT, const BOOL*, UINT) {
    journal::Call call("IDirect3DDevice9::SetVertexShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetVertexShaderConstantB(UINT, BOOL*, UINT) {
    journal::Call call("IDirect3DDevice9::GetVertexShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) {
    journal::Call call("IDirect3DDevice9::SetStreamSource");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) {
    journal::Call call("IDirect3DDevice9::GetStreamSource");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetStreamSourceFreq(UINT, UINT) {
    journal::Call call("IDirect3DDevice9::SetStreamSourceFreq");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetStreamSourceFreq(UINT, UINT*) {
    journal::Call call("IDirect3DDevice9::GetStreamSourceFreq");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9*) {
    journal::Call call("IDirect3DDevice9::SetIndices");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9**) {
    journal::Call call("IDirect3DDevice9::GetIndices");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) {
    journal::Call call("IDirect3DDevice9::CreatePixelShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9*) {
    journal::Call call("IDirect3DDevice9::SetPixelShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9**) {
    journal::Call call("IDirect3DDevice9::GetPixelShader");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetPixelShaderConstantF(UINT, const float*, UINT) {
    journal::Call call("IDirect3DDevice9::SetPixelShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetPixelShaderConstantF(UINT, float*, UINT) {
    journal::Call call("IDirect3DDevice9::GetPixelShaderConstantF");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetPixelShaderConstantI(UINT, const int*, UINT) {
    journal::Call call("IDirect3DDevice9::SetPixelShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetPixelShaderConstantI(UINT, int*, UINT) {
    journal::Call call("IDirect3DDevice9::GetPixelShaderConstantI");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::SetPixelShaderConstantB(UINT, const BOOL*, UINT) {
    journal::Call call("IDirect3DDevice9::SetPixelShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::GetPixelShaderConstantB(UINT, BOOL*, UINT) {
    journal::Call call("IDirect3DDevice9::GetPixelShaderConstantB");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) {
    journal::Call call("IDirect3DDevice9::DrawRectPatch");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) {
    journal::Call call("IDirect3DDevice9::DrawTriPatch");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DeletePatch(UINT) {
    journal::Call call("IDirect3DDevice9::DeletePatch");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::CreateQuery(D3DQUERYTYPE, IDirect3DQuery9**) {
    journal::Call call("IDirect3DDevice9::CreateQuery");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    return call.ret(D3DERR_INVALIDCALL);
}

}  // namespace d3d9
