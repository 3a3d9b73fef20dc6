// Entry points of the device that this runtime does not offer: patches and vertex
// processing into buffers. Each answers D3DERR_INVALIDCALL,
// as for a call the device cannot make.
#include "device.h"

namespace d3d9 {

HRESULT Device::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*, DWORD) {
    journal::Call call("IDirect3DDevice9::ProcessVertices");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::ProcessVertices");
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawRectPatch(UINT, const float*, const D3DRECTPATCH_INFO*) {
    journal::Call call("IDirect3DDevice9::DrawRectPatch");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::DrawRectPatch");
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DrawTriPatch(UINT, const float*, const D3DTRIPATCH_INFO*) {
    journal::Call call("IDirect3DDevice9::DrawTriPatch");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::DrawTriPatch");
    return call.ret(D3DERR_INVALIDCALL);
}

HRESULT Device::DeletePatch(UINT) {
    journal::Call call("IDirect3DDevice9::DeletePatch");
    call.obj(static_cast<IDirect3DDevice9*>(this));
    D3D9_INJECT(call, "IDirect3DDevice9::DeletePatch");
    return call.ret(D3DERR_INVALIDCALL);
}

}  // namespace d3d9
