// The calls that fault injection knows, each with the results it can really return: the one
// table that ORV_FAULTS is checked against. A fault makes a call fail as that call
// documents it can, so that what a test injects is something a program may meet.
//
// A row says how its call fails:
//   CODE        an HRESULT from the listed ones (the documented failures, and E_OUTOFMEMORY
//               where the call allocates);
//   LAST_ERROR  the call's failure value (FALSE, NULL, 0; -1 for GetMessageA) with the
//               fault's code as the thread's last error, which Win32 leaves open: any
//               failure code;
//   VALUE       the one value the call returns when it fails or finds nothing, as written;
//   NEVER       a call that cannot fail. Naming it in a fault is an error, since a fault
//               it can never produce tests nothing.
// A call missing from the table has no fault point, and naming it is an error too.
#include "journal.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cassert>
#include <sstream>

namespace journal {
namespace {

// Decides whether a requested fault, given as a call name and a result name, is one that the call
// could really produce. The knowledge sits in one constant table of rows; this enum is the tag in
// each row that says how a result must be judged. A request goes through find to its row, and
// fault_result then branches on the tag: it refuses the call outright, compares text, accepts any
// failure code, or searches the row's own list. An accepted request yields an HRESULT, a refused
// one a sentence that says why. Nothing here changes after start-up, so the functions can be
// called in any order.
enum class Failure { Code, LastError, Value, Never };

// One row of the table. It is a plain aggregate of pointers to string literals and an enum value,
// so the whole table is built from constants before any dynamic initialisation runs, and code in
// another static initialiser can already look calls up. Members that need a constructor, such as
// std::string, could take that guarantee away. The macros below fill the members by position, so
// their order here must match the order in the macros.
struct FaultPoint {
    // The lookup key, compared exactly and case-sensitively. Methods carry their interface name
    // and Win32 calls stand alone, which keeps equal names apart: "GetDC" is a LAST_ERROR row,
    // "IDirect3DSurface9::GetDC" is a CODE row and "ID3DXFont::GetDC" is a NEVER row. ANSI
    // functions keep their A suffix, so "CreateWindowExA" is found and "CreateWindowEx" is not.
    const char* call;
    // Selects the branch of fault_result that judges the request, and with it how the results
    // member is read: as a list of names, as one literal value, or not at all.
    Failure failure;
    // Must not be null, because the CODE branch builds a string stream from it and the VALUE
    // branch compares a std::string with it. The two kinds that have nothing to list hold an empty
    // string, which their branches never read. The text is also pasted unchanged into error
    // messages, so it should stay readable to the person who wrote the fault.
    const char* results;  // CODE: result names, space-separated; VALUE: the value
};

// The results must be names that hresult_from_name can resolve, since fault_result turns each one
// it visits into a number before comparing. They are separated by whitespace only; a comma would
// become part of a name. Where a long list is split over several literals, each piece has to end
// in a space, or the last name of one piece and the first of the next would join into a single
// unknown word.
#define CODE(call, results) {call, Failure::Code, results}
// No list is kept because fault_result accepts any name that resolves to a failing HRESULT. The
// call's own failure value, such as FALSE or NULL, is not stored in the row either; the request
// names only the error code.
#define LAST_ERROR(call) {call, Failure::LastError, ""}
// The value is matched as text and not as a number. With "NULL" in the row a request for "0" is
// refused, although both mean a null pointer in C++, so the spelling chosen here is the spelling
// that a fault has to use.
#define VALUE(call, value) {call, Failure::Value, value}
// Such a row is not the same as no row. The call is still found, so has_fault_point answers true
// for it, and fault_result can say that the call cannot fail instead of that the name is unknown,
// which tells a misspelt name from a pointless fault.
#define NEVER(call) {call, Failure::Never, ""}

// The list for calls whose one failure is a bad argument or a call made in the wrong state. Asking
// for anything else is refused: IDirect3DDevice9::BeginScene accepts D3DERR_INVALIDCALL but not
// D3DERR_DEVICELOST.
#define INVALID "D3DERR_INVALIDCALL"
// Shared by several device creation calls, so adding or removing a name here changes what can be
// injected into each of them at once. D3DERR_NOTAVAILABLE is left out:
// IDirect3DDevice9::CreateTexture refuses it, while CreateCubeTexture, which uses CREATE_SURFACE,
// accepts it.
#define CREATE "D3DERR_INVALIDCALL D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY D3DERR_DEVICELOST"
// For calls that put work on the device: the draws, and also Clear, ColorFill and StretchRect.
// There is no memory failure in it, so a request for E_OUTOFMEMORY from DrawPrimitive is refused
// with a message that quotes these two names.
#define DRAW "D3DERR_INVALIDCALL D3DERR_DEVICELOST"
// Used by the font creators, the X-file mesh loaders and the mesh clone methods. It holds system
// memory exhaustion but not D3DERR_OUTOFVIDEOMEMORY, so a call that should also be able to run out
// of video memory needs another list.
#define D3DX_CREATE "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"
// E_FAIL is what a compilation or an assembly that finds errors in its source returns.
#define D3DX_COMPILE "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_FAIL E_OUTOFMEMORY"
// The names of CREATE with D3DERR_NOTAVAILABLE added. Beyond surfaces it serves the cube and
// volume texture creators and CreateAdditionalSwapChain, so the macro name is narrower than its
// use.
#define CREATE_SURFACE "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY D3DERR_DEVICELOST"
// Serves the loaders that read from memory as well as those that read from a file, for cube
// textures too. Compared with CREATE_SURFACE it gains D3DXERR_INVALIDDATA, for image data that
// cannot be read, and lacks D3DERR_DEVICELOST: that code is accepted for
// IDirect3DDevice9::CreateCubeTexture and refused for D3DXCreateCubeTextureFromFileA.
#define TEXTURE_FROM_FILE "D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"
// The methods of IDirect3DResource9 beyond IUnknown and GetDevice, which every resource shares.
#define RESOURCE(i)                                                                   \
    CODE(i "::SetPrivateData", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),                   \
    CODE(i "::GetPrivateData", "D3DERR_INVALIDCALL D3DERR_MOREDATA D3DERR_NOTFOUND"), \
    CODE(i "::FreePrivateData", "D3DERR_NOTFOUND"),                                   \
    NEVER(i "::SetPriority"),                                                         \
    NEVER(i "::GetPriority"),                                                         \
    NEVER(i "::PreLoad"),                                                             \
    NEVER(i "::GetType")

// The order of rows does not affect the result as long as each call appears once; with a repeated
// name, find would return the earlier row and the later one would have no effect. Each RESOURCE
// line expands to seven rows, so "IDirect3DTexture9::GetPriority" is in the table although a text
// search does not find it. IDirect3DVolume9 lists its private data methods by hand because that
// interface does not derive from IDirect3DResource9, and RESOURCE would also give it methods it
// does not have, such as PreLoad.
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
    NEVER("IDirect3D9::GetAdapterCount"),
    CODE("IDirect3D9::GetAdapterDisplayMode", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3D9::GetAdapterIdentifier", INVALID),
    NEVER("IDirect3D9::GetAdapterModeCount"),
    NEVER("IDirect3D9::GetAdapterMonitor"),
    CODE("IDirect3D9::GetDeviceCaps", "D3DERR_INVALIDCALL D3DERR_INVALIDDEVICE D3DERR_OUTOFVIDEOMEMORY"),
    CODE("IDirect3D9::RegisterSoftwareDevice", INVALID),
    NEVER("IDirect3DCubeTexture9::AddRef"),
    NEVER("IDirect3DCubeTexture9::Release"),
    CODE("IDirect3DCubeTexture9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("IDirect3DCubeTexture9::AddDirtyRect", INVALID),
    NEVER("IDirect3DCubeTexture9::GenerateMipSubLevels"),
    CODE("IDirect3DCubeTexture9::GetCubeMapSurface", INVALID),
    CODE("IDirect3DCubeTexture9::GetDevice", INVALID),
    NEVER("IDirect3DCubeTexture9::GetLevelCount"),
    NEVER("IDirect3DCubeTexture9::GetLOD"),
    NEVER("IDirect3DCubeTexture9::GetAutoGenFilterType"),
    CODE("IDirect3DCubeTexture9::GetLevelDesc", INVALID),
    CODE("IDirect3DCubeTexture9::LockRect", INVALID),
    CODE("IDirect3DCubeTexture9::SetAutoGenFilterType", INVALID),
    NEVER("IDirect3DCubeTexture9::SetLOD"),
    CODE("IDirect3DCubeTexture9::UnlockRect", INVALID),
    CODE("IDirect3DDevice9::BeginScene", INVALID),
    CODE("IDirect3DDevice9::BeginStateBlock", INVALID),
    CODE("IDirect3DDevice9::Clear", DRAW),
    CODE("IDirect3DDevice9::ColorFill", DRAW),
    CODE("IDirect3DDevice9::CreateAdditionalSwapChain", CREATE_SURFACE),
    CODE("IDirect3DDevice9::CreateCubeTexture", CREATE_SURFACE),
    CODE("IDirect3DDevice9::CreateDepthStencilSurface", CREATE_SURFACE),
    CODE("IDirect3DDevice9::CreateIndexBuffer", CREATE),
    CODE("IDirect3DDevice9::CreateOffscreenPlainSurface", CREATE),
    CODE("IDirect3DDevice9::CreatePixelShader", CREATE),
    CODE("IDirect3DDevice9::CreateQuery", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE E_OUTOFMEMORY"),
    CODE("IDirect3DDevice9::CreateRenderTarget", CREATE_SURFACE),
    CODE("IDirect3DDevice9::CreateStateBlock", CREATE),
    CODE("IDirect3DDevice9::CreateTexture", CREATE),
    CODE("IDirect3DDevice9::CreateVertexBuffer", CREATE),
    CODE("IDirect3DDevice9::CreateVertexDeclaration", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("IDirect3DDevice9::CreateVertexShader", CREATE),
    CODE("IDirect3DDevice9::CreateVolumeTexture", CREATE_SURFACE),
    CODE("IDirect3DDevice9::DeletePatch", INVALID),
    CODE("IDirect3DDevice9::DrawIndexedPrimitive", DRAW),
    CODE("IDirect3DDevice9::DrawIndexedPrimitiveUP", DRAW),
    CODE("IDirect3DDevice9::DrawPrimitive", DRAW),
    CODE("IDirect3DDevice9::DrawPrimitiveUP", DRAW),
    CODE("IDirect3DDevice9::DrawRectPatch", INVALID),
    CODE("IDirect3DDevice9::DrawTriPatch", INVALID),
    CODE("IDirect3DDevice9::EndScene", INVALID),
    CODE("IDirect3DDevice9::EndStateBlock", INVALID),
    CODE("IDirect3DDevice9::EvictManagedResources", "D3DERR_OUTOFVIDEOMEMORY"),
    NEVER("IDirect3DDevice9::GetAvailableTextureMem"),
    CODE("IDirect3DDevice9::GetBackBuffer", INVALID),
    CODE("IDirect3DDevice9::GetClipPlane", INVALID),
    CODE("IDirect3DDevice9::GetClipStatus", INVALID),
    CODE("IDirect3DDevice9::GetCreationParameters", INVALID),
    CODE("IDirect3DDevice9::GetCurrentTexturePalette", INVALID),
    CODE("IDirect3DDevice9::GetDepthStencilSurface", "D3DERR_INVALIDCALL D3DERR_NOTFOUND"),
    CODE("IDirect3DDevice9::GetDeviceCaps", INVALID),
    CODE("IDirect3DDevice9::GetDirect3D", INVALID),
    CODE("IDirect3DDevice9::GetDisplayMode", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("IDirect3DDevice9::GetFVF", INVALID),
    CODE("IDirect3DDevice9::GetFrontBufferData", "D3DERR_DRIVERINTERNALERROR D3DERR_DEVICELOST D3DERR_INVALIDCALL"),
    NEVER("IDirect3DDevice9::GetGammaRamp"),
    CODE("IDirect3DDevice9::GetIndices", INVALID),
    CODE("IDirect3DDevice9::GetLight", INVALID),
    CODE("IDirect3DDevice9::GetLightEnable", INVALID),
    CODE("IDirect3DDevice9::GetMaterial", INVALID),
    NEVER("IDirect3DDevice9::GetNPatchMode"),
    NEVER("IDirect3DDevice9::GetNumberOfSwapChains"),
    CODE("IDirect3DDevice9::GetPaletteEntries", INVALID),
    CODE("IDirect3DDevice9::GetPixelShader", INVALID),
    CODE("IDirect3DDevice9::GetPixelShaderConstantB", INVALID),
    CODE("IDirect3DDevice9::GetPixelShaderConstantF", INVALID),
    CODE("IDirect3DDevice9::GetPixelShaderConstantI", INVALID),
    CODE("IDirect3DDevice9::GetRasterStatus", INVALID),
    CODE("IDirect3DDevice9::GetRenderState", INVALID),
    CODE("IDirect3DDevice9::GetRenderTarget", "D3DERR_INVALIDCALL D3DERR_NOTFOUND"),
    CODE("IDirect3DDevice9::GetRenderTargetData", "D3DERR_DRIVERINTERNALERROR D3DERR_DEVICELOST D3DERR_INVALIDCALL"),
    CODE("IDirect3DDevice9::GetSamplerState", INVALID),
    CODE("IDirect3DDevice9::GetScissorRect", INVALID),
    NEVER("IDirect3DDevice9::GetSoftwareVertexProcessing"),
    CODE("IDirect3DDevice9::GetStreamSource", INVALID),
    CODE("IDirect3DDevice9::GetStreamSourceFreq", INVALID),
    CODE("IDirect3DDevice9::GetSwapChain", INVALID),
    CODE("IDirect3DDevice9::GetTexture", INVALID),
    CODE("IDirect3DDevice9::GetTextureStageState", INVALID),
    CODE("IDirect3DDevice9::GetTransform", INVALID),
    CODE("IDirect3DDevice9::GetVertexDeclaration", INVALID),
    CODE("IDirect3DDevice9::GetVertexShader", INVALID),
    CODE("IDirect3DDevice9::GetVertexShaderConstantB", INVALID),
    CODE("IDirect3DDevice9::GetVertexShaderConstantF", INVALID),
    CODE("IDirect3DDevice9::GetVertexShaderConstantI", INVALID),
    CODE("IDirect3DDevice9::GetViewport", INVALID),
    CODE("IDirect3DDevice9::LightEnable", INVALID),
    CODE("IDirect3DDevice9::MultiplyTransform", INVALID),
    CODE("IDirect3DDevice9::Present",
         "D3DERR_DEVICELOST D3DERR_DRIVERINTERNALERROR D3DERR_INVALIDCALL D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"),
    CODE("IDirect3DDevice9::ProcessVertices", INVALID),
    CODE("IDirect3DDevice9::Reset", "D3DERR_DEVICELOST D3DERR_DRIVERINTERNALERROR D3DERR_INVALIDCALL D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"),
    CODE("IDirect3DDevice9::SetClipPlane", INVALID),
    CODE("IDirect3DDevice9::SetClipStatus", INVALID),
    CODE("IDirect3DDevice9::SetCurrentTexturePalette", INVALID),
    NEVER("IDirect3DDevice9::SetCursorPosition"),
    CODE("IDirect3DDevice9::SetCursorProperties", INVALID),
    CODE("IDirect3DDevice9::SetDepthStencilSurface", INVALID),
    CODE("IDirect3DDevice9::SetDialogBoxMode", INVALID),
    CODE("IDirect3DDevice9::SetFVF", INVALID),
    NEVER("IDirect3DDevice9::SetGammaRamp"),
    CODE("IDirect3DDevice9::SetIndices", INVALID),
    CODE("IDirect3DDevice9::SetLight", INVALID),
    CODE("IDirect3DDevice9::SetMaterial", INVALID),
    CODE("IDirect3DDevice9::SetNPatchMode", INVALID),
    CODE("IDirect3DDevice9::SetPaletteEntries", INVALID),
    CODE("IDirect3DDevice9::SetPixelShader", INVALID),
    CODE("IDirect3DDevice9::SetPixelShaderConstantB", INVALID),
    CODE("IDirect3DDevice9::SetPixelShaderConstantF", INVALID),
    CODE("IDirect3DDevice9::SetPixelShaderConstantI", INVALID),
    CODE("IDirect3DDevice9::SetRenderState", INVALID),
    CODE("IDirect3DDevice9::SetRenderTarget", INVALID),
    CODE("IDirect3DDevice9::SetSamplerState", INVALID),
    CODE("IDirect3DDevice9::SetScissorRect", INVALID),
    CODE("IDirect3DDevice9::SetSoftwareVertexProcessing", INVALID),
    CODE("IDirect3DDevice9::SetStreamSource", INVALID),
    CODE("IDirect3DDevice9::SetStreamSourceFreq", INVALID),
    CODE("IDirect3DDevice9::SetTexture", INVALID),
    CODE("IDirect3DDevice9::SetTextureStageState", INVALID),
    CODE("IDirect3DDevice9::SetTransform", INVALID),
    CODE("IDirect3DDevice9::SetVertexDeclaration", INVALID),
    CODE("IDirect3DDevice9::SetVertexShader", INVALID),
    CODE("IDirect3DDevice9::SetVertexShaderConstantB", INVALID),
    CODE("IDirect3DDevice9::SetVertexShaderConstantF", INVALID),
    CODE("IDirect3DDevice9::SetVertexShaderConstantI", INVALID),
    CODE("IDirect3DDevice9::SetViewport", INVALID),
    NEVER("IDirect3DDevice9::ShowCursor"),
    CODE("IDirect3DDevice9::StretchRect", DRAW),
    CODE("IDirect3DDevice9::TestCooperativeLevel", "D3DERR_DEVICELOST D3DERR_DEVICENOTRESET D3DERR_DRIVERINTERNALERROR"),
    CODE("IDirect3DDevice9::UpdateSurface", INVALID),
    CODE("IDirect3DDevice9::UpdateTexture", INVALID),
    CODE("IDirect3DDevice9::ValidateDevice", "D3DERR_CONFLICTINGTEXTUREFILTER D3DERR_CONFLICTINGTEXTUREPALETTE D3DERR_DEVICELOST "
         "D3DERR_DRIVERINTERNALERROR D3DERR_TOOMANYOPERATIONS D3DERR_UNSUPPORTEDALPHAARG "
         "D3DERR_UNSUPPORTEDALPHAOPERATION D3DERR_UNSUPPORTEDCOLORARG D3DERR_UNSUPPORTEDCOLOROPERATION "
         "D3DERR_UNSUPPORTEDFACTORVALUE D3DERR_UNSUPPORTEDTEXTUREFILTER D3DERR_WRONGTEXTUREFORMAT "
         "D3DERR_INVALIDCALL"),
    CODE("IDirect3DIndexBuffer9::GetDesc", INVALID),
    CODE("IDirect3DIndexBuffer9::GetDevice", INVALID),
    CODE("IDirect3DIndexBuffer9::Lock", INVALID),
    CODE("IDirect3DIndexBuffer9::Unlock", INVALID),
    CODE("IDirect3DPixelShader9::GetDevice", INVALID),
    CODE("IDirect3DPixelShader9::GetFunction", INVALID),
    CODE("IDirect3DSurface9::GetContainer", INVALID),
    CODE("IDirect3DSurface9::GetDC", "D3DERR_INVALIDCALL D3DERR_WASSTILLDRAWING"),
    CODE("IDirect3DSurface9::GetDesc", INVALID),
    CODE("IDirect3DSurface9::GetDevice", INVALID),
    CODE("IDirect3DSurface9::LockRect", "D3DERR_INVALIDCALL D3DERR_WASSTILLDRAWING"),
    CODE("IDirect3DSurface9::ReleaseDC", INVALID),
    CODE("IDirect3DSurface9::UnlockRect", INVALID),
    CODE("IDirect3DTexture9::AddDirtyRect", INVALID),
    NEVER("IDirect3DTexture9::GenerateMipSubLevels"),
    CODE("IDirect3DTexture9::GetDevice", INVALID),
    NEVER("IDirect3DTexture9::GetLevelCount"),
    NEVER("IDirect3DTexture9::GetLOD"),
    NEVER("IDirect3DTexture9::GetAutoGenFilterType"),
    CODE("IDirect3DTexture9::GetLevelDesc", INVALID),
    CODE("IDirect3DTexture9::GetSurfaceLevel", INVALID),
    CODE("IDirect3DTexture9::LockRect", INVALID),
    CODE("IDirect3DTexture9::SetAutoGenFilterType", INVALID),
    NEVER("IDirect3DTexture9::SetLOD"),
    CODE("IDirect3DTexture9::UnlockRect", INVALID),
    NEVER("IDirect3DSwapChain9::AddRef"),
    NEVER("IDirect3DSwapChain9::Release"),
    CODE("IDirect3DSwapChain9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("IDirect3DSwapChain9::GetDevice", INVALID),
    CODE("IDirect3DSwapChain9::Present", "D3DERR_DEVICELOST D3DERR_DRIVERINTERNALERROR D3DERR_INVALIDCALL"),
    CODE("IDirect3DSwapChain9::GetFrontBufferData", INVALID),
    CODE("IDirect3DSwapChain9::GetBackBuffer", INVALID),
    CODE("IDirect3DSwapChain9::GetRasterStatus", INVALID),
    CODE("IDirect3DSwapChain9::GetDisplayMode", INVALID),
    CODE("IDirect3DSwapChain9::GetPresentParameters", INVALID),
    NEVER("IDirect3DQuery9::AddRef"),
    NEVER("IDirect3DQuery9::Release"),
    CODE("IDirect3DQuery9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("IDirect3DQuery9::GetDevice", INVALID),
    NEVER("IDirect3DQuery9::GetType"),
    NEVER("IDirect3DQuery9::GetDataSize"),
    CODE("IDirect3DQuery9::Issue", INVALID),
    CODE("IDirect3DQuery9::GetData", "D3DERR_DEVICELOST D3DERR_INVALIDCALL"),
    NEVER("IDirect3DStateBlock9::AddRef"),
    NEVER("IDirect3DStateBlock9::Release"),
    CODE("IDirect3DStateBlock9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("IDirect3DStateBlock9::GetDevice", INVALID),
    CODE("IDirect3DStateBlock9::Capture", INVALID),
    CODE("IDirect3DStateBlock9::Apply", INVALID),
    NEVER("IDirect3DVolume9::AddRef"),
    NEVER("IDirect3DVolume9::Release"),
    CODE("IDirect3DVolume9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("IDirect3DVolume9::GetContainer", INVALID),
    CODE("IDirect3DVolume9::GetDesc", INVALID),
    CODE("IDirect3DVolume9::GetDevice", INVALID),
    CODE("IDirect3DVolume9::LockBox", INVALID),
    CODE("IDirect3DVolume9::UnlockBox", INVALID),
    CODE("IDirect3DVolume9::SetPrivateData", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("IDirect3DVolume9::GetPrivateData", "D3DERR_INVALIDCALL D3DERR_MOREDATA D3DERR_NOTFOUND"),
    CODE("IDirect3DVolume9::FreePrivateData", "D3DERR_NOTFOUND"),
    NEVER("IDirect3DVolumeTexture9::AddRef"),
    NEVER("IDirect3DVolumeTexture9::Release"),
    CODE("IDirect3DVolumeTexture9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("IDirect3DVolumeTexture9::AddDirtyBox", INVALID),
    NEVER("IDirect3DVolumeTexture9::GenerateMipSubLevels"),
    CODE("IDirect3DVolumeTexture9::GetDevice", INVALID),
    NEVER("IDirect3DVolumeTexture9::GetLevelCount"),
    NEVER("IDirect3DVolumeTexture9::GetLOD"),
    NEVER("IDirect3DVolumeTexture9::GetAutoGenFilterType"),
    CODE("IDirect3DVolumeTexture9::GetLevelDesc", INVALID),
    CODE("IDirect3DVolumeTexture9::GetVolumeLevel", INVALID),
    CODE("IDirect3DVolumeTexture9::LockBox", INVALID),
    CODE("IDirect3DVolumeTexture9::SetAutoGenFilterType", INVALID),
    NEVER("IDirect3DVolumeTexture9::SetLOD"),
    CODE("IDirect3DVolumeTexture9::UnlockBox", INVALID),
    CODE("IDirect3DVertexBuffer9::GetDesc", INVALID),
    CODE("IDirect3DVertexBuffer9::GetDevice", INVALID),
    CODE("IDirect3DVertexBuffer9::Lock", INVALID),
    CODE("IDirect3DVertexBuffer9::Unlock", INVALID),
    CODE("IDirect3DVertexDeclaration9::GetDeclaration", INVALID),
    CODE("IDirect3DVertexDeclaration9::GetDevice", INVALID),
    CODE("IDirect3DVertexShader9::GetDevice", INVALID),
    CODE("IDirect3DVertexShader9::GetFunction", INVALID),
    NEVER("IDirect3D9::AddRef"),
    NEVER("IDirect3D9::Release"),
    CODE("IDirect3D9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DDevice9::AddRef"),
    NEVER("IDirect3DDevice9::Release"),
    CODE("IDirect3DDevice9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DVertexBuffer9::AddRef"),
    NEVER("IDirect3DVertexBuffer9::Release"),
    CODE("IDirect3DVertexBuffer9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DIndexBuffer9::AddRef"),
    NEVER("IDirect3DIndexBuffer9::Release"),
    CODE("IDirect3DIndexBuffer9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DVertexDeclaration9::AddRef"),
    NEVER("IDirect3DVertexDeclaration9::Release"),
    CODE("IDirect3DVertexDeclaration9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DVertexShader9::AddRef"),
    NEVER("IDirect3DVertexShader9::Release"),
    CODE("IDirect3DVertexShader9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DPixelShader9::AddRef"),
    NEVER("IDirect3DPixelShader9::Release"),
    CODE("IDirect3DPixelShader9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DTexture9::AddRef"),
    NEVER("IDirect3DTexture9::Release"),
    CODE("IDirect3DTexture9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("IDirect3DSurface9::AddRef"),
    NEVER("IDirect3DSurface9::Release"),
    CODE("IDirect3DSurface9::QueryInterface", "E_NOINTERFACE E_POINTER"),
    RESOURCE("IDirect3DVertexBuffer9"),
    RESOURCE("IDirect3DIndexBuffer9"),
    RESOURCE("IDirect3DSurface9"),
    RESOURCE("IDirect3DTexture9"),
    RESOURCE("IDirect3DCubeTexture9"),
    RESOURCE("IDirect3DVolumeTexture9"),
    NEVER("ID3DXBuffer::AddRef"),
    NEVER("ID3DXBuffer::Release"),
    CODE("ID3DXBuffer::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("ID3DXConstantTable::AddRef"),
    NEVER("ID3DXConstantTable::Release"),
    CODE("ID3DXConstantTable::QueryInterface", "E_NOINTERFACE E_POINTER"),
    NEVER("ID3DXFont::AddRef"),
    NEVER("ID3DXFont::Release"),
    CODE("ID3DXFont::QueryInterface", "E_NOINTERFACE E_POINTER"),

    // D3DX
    CODE("D3DXAssembleShader", D3DX_COMPILE),
    CODE("D3DXAssembleShaderFromFileA", D3DX_COMPILE),
    CODE("D3DXPreprocessShader", D3DX_COMPILE),
    CODE("D3DXPreprocessShaderFromFileA", D3DX_COMPILE),
    CODE("D3DXCompileShader", D3DX_COMPILE),
    CODE("D3DXCompileShaderFromFileA", D3DX_COMPILE),
    CODE("D3DXCreateBuffer", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXCreateFontA", D3DX_CREATE),
    CODE("D3DXCreateFontIndirectA", D3DX_CREATE),
    CODE("D3DXCreateTextureFromFileA", TEXTURE_FROM_FILE),
    CODE("D3DXCreateTextureFromFileExA", TEXTURE_FROM_FILE),
    CODE("D3DXDisassembleShader", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"),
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
    CODE("D3DXCheckTextureRequirements", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE"),
    CODE("D3DXCreateCubeTextureFromFileA", TEXTURE_FROM_FILE),
    CODE("D3DXCreateCubeTextureFromFileExA", TEXTURE_FROM_FILE),
    CODE("D3DXCreateCubeTextureFromFileInMemory", TEXTURE_FROM_FILE),
    CODE("D3DXCreateRenderToSurface", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXCreateSprite", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXCreateTexture", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"),
    CODE("D3DXFillTexture", "D3DERR_INVALIDCALL"),
    CODE("D3DXFilterTexture", "D3DERR_INVALIDCALL"),
    CODE("D3DXSaveSurfaceToFileA", "D3DERR_INVALIDCALL"),
    CODE("D3DXSaveTextureToFileA", "D3DERR_INVALIDCALL"),
    CODE("D3DXCreateTextureFromFileInMemory", TEXTURE_FROM_FILE),
    CODE("D3DXCreateTextureFromFileInMemoryEx", TEXTURE_FROM_FILE),
    CODE("D3DXGetImageInfoFromFileInMemory", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    NEVER("D3DXGetPixelShaderProfile"),  // the highest profile the device runs
    NEVER("D3DXGetVertexShaderProfile"),
    NEVER("ID3DXRenderToSurface::AddRef"),
    NEVER("ID3DXRenderToSurface::Release"),
    CODE("ID3DXRenderToSurface::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("ID3DXRenderToSurface::BeginScene", INVALID),
    CODE("ID3DXRenderToSurface::EndScene", INVALID),
    CODE("ID3DXRenderToSurface::GetDesc", INVALID),
    CODE("ID3DXRenderToSurface::GetDevice", INVALID),
    CODE("ID3DXRenderToSurface::OnLostDevice", INVALID),
    CODE("ID3DXRenderToSurface::OnResetDevice", INVALID),
    NEVER("ID3DXSprite::AddRef"),
    NEVER("ID3DXSprite::Release"),
    CODE("ID3DXSprite::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("ID3DXSprite::Begin", INVALID),
    CODE("ID3DXSprite::Draw", INVALID),
    CODE("ID3DXSprite::End", INVALID),
    CODE("ID3DXSprite::Flush", INVALID),
    CODE("ID3DXSprite::GetDevice", INVALID),
    CODE("ID3DXSprite::GetTransform", INVALID),
    CODE("ID3DXSprite::OnLostDevice", INVALID),
    CODE("ID3DXSprite::OnResetDevice", INVALID),
    CODE("ID3DXSprite::SetTransform", INVALID),
    CODE("ID3DXSprite::SetWorldViewLH", INVALID),
    CODE("ID3DXSprite::SetWorldViewRH", INVALID),
    CODE("D3DXComputeBoundingBox", INVALID),
    CODE("D3DXComputeBoundingSphere", INVALID),
    // Matrix stacks: only Push allocates.
    CODE("D3DXCreateMatrixStack", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    NEVER("ID3DXMatrixStack::AddRef"),
    NEVER("ID3DXMatrixStack::Release"),
    CODE("ID3DXMatrixStack::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("ID3DXMatrixStack::Pop", INVALID),
    CODE("ID3DXMatrixStack::Push", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("ID3DXMatrixStack::LoadIdentity", INVALID),
    CODE("ID3DXMatrixStack::LoadMatrix", INVALID),
    CODE("ID3DXMatrixStack::MultMatrix", INVALID),
    CODE("ID3DXMatrixStack::MultMatrixLocal", INVALID),
    CODE("ID3DXMatrixStack::RotateAxis", INVALID),
    CODE("ID3DXMatrixStack::RotateAxisLocal", INVALID),
    CODE("ID3DXMatrixStack::RotateYawPitchRoll", INVALID),
    CODE("ID3DXMatrixStack::RotateYawPitchRollLocal", INVALID),
    CODE("ID3DXMatrixStack::Scale", INVALID),
    CODE("ID3DXMatrixStack::ScaleLocal", INVALID),
    CODE("ID3DXMatrixStack::Translate", INVALID),
    CODE("ID3DXMatrixStack::TranslateLocal", INVALID),
    NEVER("ID3DXMatrixStack::GetTop"),
    // Lines.
    CODE("D3DXCreateLine", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    NEVER("ID3DXLine::AddRef"),
    NEVER("ID3DXLine::Release"),
    CODE("ID3DXLine::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("ID3DXLine::GetDevice", INVALID),
    CODE("ID3DXLine::Begin", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXLine::Draw", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXLine::DrawTransform", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXLine::End", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXLine::SetPattern", INVALID),
    CODE("ID3DXLine::SetPatternScale", INVALID),
    CODE("ID3DXLine::SetWidth", INVALID),
    CODE("ID3DXLine::SetAntialias", INVALID),
    CODE("ID3DXLine::SetGLLines", INVALID),
    NEVER("ID3DXLine::GetPattern"),
    NEVER("ID3DXLine::GetPatternScale"),
    NEVER("ID3DXLine::GetWidth"),
    NEVER("ID3DXLine::GetAntialias"),
    NEVER("ID3DXLine::GetGLLines"),
    CODE("ID3DXLine::OnLostDevice", INVALID),
    CODE("ID3DXLine::OnResetDevice", INVALID),
    // Surfaces, image files out, and textures made empty.
    CODE("D3DXLoadSurfaceFromFileA", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("D3DXLoadSurfaceFromFileInMemory", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("D3DXLoadSurfaceFromMemory", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("D3DXLoadSurfaceFromSurface", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("D3DXSaveSurfaceToFileInMemory", INVALID),
    CODE("D3DXSaveTextureToFileInMemory", INVALID),
    CODE("D3DXCreateCubeTexture", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"),
    CODE("D3DXCreateVolumeTexture", "D3DERR_INVALIDCALL D3DERR_NOTAVAILABLE D3DERR_OUTOFVIDEOMEMORY E_OUTOFMEMORY"),
    CODE("D3DXComputeNormals", INVALID),
    CODE("D3DXComputeTangent", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"),
    CODE("D3DXComputeTangentFrame", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"),
    CODE("D3DXComputeTangentFrameEx", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA E_OUTOFMEMORY"),
    CODE("D3DXCreateMesh", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXCreateMeshFVF", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXDeclaratorFromFVF", INVALID),
    CODE("D3DXFVFFromDeclarator", INVALID),
    NEVER("D3DXGetFVFVertexSize"),
    NEVER("D3DXGetDeclLength"),
    NEVER("D3DXGetDeclVertexSize"),
    NEVER("D3DXIntersectTri"),
    NEVER("D3DXSphereBoundProbe"),
    NEVER("D3DXBoxBoundProbe"),
    CODE("D3DXWeldVertices", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXLoadMeshFromXA", D3DX_CREATE),
    CODE("D3DXLoadMeshFromXInMemory", D3DX_CREATE),
    NEVER("ID3DXMesh::AddRef"),
    NEVER("ID3DXMesh::Release"),
    CODE("ID3DXMesh::QueryInterface", "E_NOINTERFACE E_POINTER"),
    CODE("ID3DXMesh::CloneMesh", D3DX_CREATE),
    CODE("ID3DXMesh::CloneMeshFVF", D3DX_CREATE),
    CODE("ID3DXMesh::ConvertAdjacencyToPointReps", "D3DERR_INVALIDCALL D3DXERR_INVALIDMESH"),
    CODE("ID3DXMesh::ConvertPointRepsToAdjacency", "D3DERR_INVALIDCALL D3DXERR_INVALIDMESH"),
    CODE("ID3DXMesh::DrawSubset", INVALID),
    CODE("ID3DXMesh::GenerateAdjacency", INVALID),
    CODE("ID3DXMesh::GetAttributeTable", INVALID),
    CODE("ID3DXMesh::GetDeclaration", INVALID),
    CODE("ID3DXMesh::GetDevice", INVALID),
    NEVER("ID3DXMesh::GetFVF"),
    CODE("ID3DXMesh::GetIndexBuffer", INVALID),
    NEVER("ID3DXMesh::GetNumBytesPerVertex"),
    NEVER("ID3DXMesh::GetNumFaces"),
    NEVER("ID3DXMesh::GetNumVertices"),
    NEVER("ID3DXMesh::GetOptions"),
    CODE("ID3DXMesh::GetVertexBuffer", INVALID),
    CODE("ID3DXMesh::LockAttributeBuffer", INVALID),
    CODE("ID3DXMesh::LockIndexBuffer", INVALID),
    CODE("ID3DXMesh::LockVertexBuffer", INVALID),
    CODE("ID3DXMesh::Optimize", "D3DERR_INVALIDCALL D3DXERR_INVALIDMESH D3DXERR_CANNOTATTRSORT E_OUTOFMEMORY"),
    CODE("ID3DXMesh::OptimizeInplace", "D3DERR_INVALIDCALL D3DXERR_INVALIDMESH D3DXERR_CANNOTATTRSORT E_OUTOFMEMORY"),
    CODE("ID3DXMesh::SetAttributeTable", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("ID3DXMesh::UnlockAttributeBuffer", INVALID),
    CODE("ID3DXMesh::UnlockIndexBuffer", INVALID),
    CODE("ID3DXMesh::UnlockVertexBuffer", INVALID),
    CODE("ID3DXMesh::UpdateSemantics", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    // The shader reflection helpers.
    CODE("D3DXFindShaderComment", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA S_FALSE"),  // S_FALSE: no such comment
    CODE("D3DXGetShaderConstantTableEx", "D3DERR_INVALIDCALL E_OUTOFMEMORY"),
    CODE("D3DXGetShaderInputSemantics", INVALID),
    CODE("D3DXGetShaderOutputSemantics", INVALID),
    CODE("D3DXGetShaderSamplers", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXFont::GetDevice", INVALID),
    CODE("ID3DXFont::GetDescA", INVALID),
    CODE("ID3DXFont::GetGlyphData", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXFont::PreloadCharacters", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXFont::PreloadGlyphs", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXFont::PreloadTextA", "D3DERR_INVALIDCALL D3DXERR_INVALIDDATA"),
    CODE("ID3DXFont::OnLostDevice", INVALID),
    CODE("ID3DXFont::OnResetDevice", INVALID),
    CODE("ID3DXConstantTable::GetDesc", INVALID),
    NEVER("D3DXGetShaderSize"),
    NEVER("D3DXGetShaderVersion"),
    CODE("D3DXMatrixDecompose", INVALID),
    VALUE("D3DXMatrixInverse", "NULL"),  // of a singular matrix
    VALUE("D3DXPlaneIntersectLine", "NULL"),  // a line parallel to the plane
    NEVER("ID3DXConstantTable::GetBufferPointer"),
    NEVER("ID3DXConstantTable::GetBufferSize"),
    VALUE("ID3DXConstantTable::GetConstant", "NULL"),
    VALUE("ID3DXConstantTable::GetConstantElement", "NULL"),
    VALUE("ID3DXConstantTable::GetSamplerIndex", "-1"),  // of a handle that is no sampler
    NEVER("ID3DXFont::GetDC"),
    VALUE("ID3DXFont::GetTextMetricsA", "FALSE"),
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
    NEVER("D3DXQuaternionSquadSetup"),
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
    NEVER("D3DXVec3UnprojectArray"),
    NEVER("D3DXVec3Unproject"),
    NEVER("D3DXVec3ProjectArray"),
    NEVER("D3DXVec3Project"),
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
    VALUE("BeginPaint", "NULL"),
    VALUE("CreateSolidBrush", "NULL"),
    VALUE("DeleteObject", "FALSE"),
    NEVER("EndPaint"),  // always nonzero
    VALUE("FillRect", "0"),
    VALUE("GetStockObject", "NULL"),
    VALUE("GetSystemMetrics", "0"),
    VALUE("InvalidateRect", "FALSE"),
    LAST_ERROR("LoadCursorA"),
    LAST_ERROR("LoadIconA"),
    NEVER("SetCursor"),  // returns the cursor before
    LAST_ERROR("SetCursorPos"),
    NEVER("ShowCursor"),  // returns the display count
    VALUE("ValidateRect", "FALSE"),
    LAST_ERROR("AdjustWindowRect"),
    LAST_ERROR("GetMessageA"),  // -1
    NEVER("GetTickCount"),
    LAST_ERROR("GetWindowTextA"),
    NEVER("IsRectEmpty"),
    NEVER("IsWindow"),
    NEVER("IsWindowVisible"),
    VALUE("OffsetRect", "FALSE"),
    NEVER("OutputDebugStringA"),
    NEVER("SendMessageA"),
    VALUE("SetRectEmpty", "FALSE"),
    NEVER("Sleep"),
    VALUE("timeBeginPeriod", "TIMERR_NOCANDO"),
    VALUE("timeEndPeriod", "TIMERR_NOCANDO"),
};

#undef CODE
#undef LAST_ERROR
#undef VALUE
#undef NEVER

// Returns a pointer into the constant table, so the caller owns nothing, must not free it, and may
// keep it for the life of the program. A null result is the only sign of an unknown call, and both
// public functions rely on it. An empty name matches no row.
const FaultPoint* find(const std::string& call) {
    // A linear scan over a few hundred rows, with no index to keep in step when rows are added.
    // The loop variable has to be a reference: taking the address of a copy would return a pointer
    // to a local that is gone when the function ends.
    for (const FaultPoint& p : kFaultPoints)
        if (call == p.call) return &p;
    // Reached when no row has exactly this name, which includes a method given without its
    // interface: "CreateDevice" ends here, while "IDirect3D9::CreateDevice" does not.
    return nullptr;
}

// Splits a row's result list into names for the CODE branch of fault_result. Empty text gives an
// empty vector; a null pointer is not allowed. The words are copies, so they do not depend on the
// text after the return.
std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    // Formatted extraction from a stream treats any run of whitespace as one separator and skips
    // it at both ends, so a doubled or trailing space in a table row does no harm and yields no
    // empty name.
    std::istringstream in(text);
    // The extraction is the loop condition, so a word is stored only after it has been read
    // successfully. For "D3DERR_INVALIDCALL D3DERR_DEVICELOST" two reads succeed and two words are
    // stored; the third read meets the end of the text, fails and ends the loop without adding a
    // blank entry.
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

// Tells whether the name is in the table, not whether the call can fail. "Sleep" gives true
// because it has a NEVER row, yet fault_result refuses every result for it, so a caller that wants
// to know whether a particular fault is usable has to ask fault_result.
bool has_fault_point(const std::string& call) { return find(call) != nullptr; }

// Checks one requested fault. On true, *code holds the HRESULT to use and *error is untouched. On
// false, *error holds the reason and *code must not be used, since the last-error branch may
// already have written to it. Both pointers are dereferenced without a check, so neither may be
// null. Names are taken as they are, with no trimming or change of case, so the caller has to
// strip any blanks before it calls.
bool fault_result(const std::string& call, const std::string& result, HRESULT* code, std::string* error) {
    // The row stays valid throughout, since it points into the constant table; the branches below
    // read its kind and its text without copying either.
    const FaultPoint* point = find(call);
    // This test has to come before the switch, which dereferences the row. It also gives an
    // unknown name a message of its own, so that a typing error in the call is not reported as a
    // wrong result.
    if (!point) {
        *error = "no call named " + call + " has a fault point";
        // Leaves *code as the caller passed it, because no result has been looked at yet.
        return false;
    }
    // There is no default label on purpose of use: a compiler that checks switches over enums can
    // then point out a Failure kind that has been added without a case here.
    switch (point->failure) {
    // The result is not examined at all, so the answer is the same for a real code, a misspelt one
    // or an empty string.
    case Failure::Never:
        *error = call + " cannot fail";
        // The message names the call but not the requested result, since no other result would
        // have been accepted either.
        return false;
    // Here the result is text such as "NULL", "0", "-1" or "TIMERR_NOCANDO" and not the name of an
    // HRESULT, so hresult_from_name is not consulted.
    case Failure::Value:
        // Compares the characters, because the left side is a std::string. For "MulDiv" the row
        // holds "-1": a request for "-1" passes, while "0" is refused with "MulDiv cannot return
        // 0; when it fails it returns -1".
        if (result != point->results) {
            *error = call + " cannot return " + result + "; when it fails it returns " + point->results;
            // The message already contains the one accepted spelling, so the person who wrote the
            // fault can correct it without looking at the table.
            return false;
        }
        *code = E_FAIL;
        // The value in the row is not an HRESULT, so *code is given the general failure E_FAIL. It
        // tells the caller that the call fails, not what the call returns: for Direct3DCreate9 the
        // failure is NULL, and that is not carried in *code.
        return true;
    // The requested name stands for the thread's last error and not for the return value, so
    // "NULL" or "FALSE" is no valid request for these calls unless hresult_from_name resolves it
    // to a failure code.
    case Failure::LastError:
        // The order of the two tests matters: hresult_from_name fills *code, and only when it
        // succeeds is there a value for FAILED to read. FAILED tests the sign of the HRESULT, so
        // E_OUTOFMEMORY, 0x8007000E, is negative and passes, while S_OK, 0, and S_FALSE, 1, are
        // resolved but refused. A bare Win32 error number such as 5 is positive and counts as
        // success in this test.
        if (!hresult_from_name(result, code) || !FAILED(*code)) {
            *error = call + " needs a failure code for its last error, not " + result;
            // One message covers both an unknown name and a name that means success. In the second
            // case *code has already been overwritten with the success value, which is why a
            // caller must look at the return value first.
            return false;
        }
        // *code was filled by the lookup in the condition above, so there is nothing left to
        // assign.
        return true;
    // The braces give the local variable a scope of its own; without them a case label added after
    // this one would jump into the scope of that variable.
    case Failure::Code: {
        // Held apart from *code so that the caller's variable changes only once the result has
        // been found in the row. It has no value until the lookup on the next line succeeds, and
        // it is read only inside that branch.
        HRESULT wanted;
        // A name that does not resolve skips the search and falls through to the same message as a
        // known code that the row lacks, so both cases show the results that would have been
        // accepted.
        if (hresult_from_name(result, &wanted)) {
            // The vector is a temporary, and the range-based for keeps it alive until the loop
            // ends, so the reference to each name stays valid. The names are tried in the order of
            // the row and the search stops at the first match.
            for (const std::string& name : words(point->results)) {
                // Written only when the lookup of the row's name succeeds, so it may be read only
                // when known is true.
                HRESULT listed;
                // The names in the row are resolved through the same function as the request, so
                // the comparison is between numbers. If two names resolve to the same HRESULT,
                // either one is accepted for a row that lists the other.
                const bool known = hresult_from_name(name, &listed);
                // Catches a misspelt or joined name in the table itself, as opposed to an error in
                // the request. It fires only when a request makes the loop visit that name: names
                // after a match are not visited, so one accepted fault does not prove the whole
                // row. With NDEBUG defined the check disappears and an unresolved name is skipped
                // by the next line.
                assert(known && "a result of the table that results.cpp does not name");
                // Testing known first keeps an unset listed from being read when assertions are
                // off. For DrawPrimitive and D3DERR_DEVICELOST the first name, D3DERR_INVALIDCALL,
                // resolves to a different number, the second one matches, and the loop ends there.
                // FAILED is not applied, so a success code can be accepted when a row lists it, as
                // the row of D3DXFindShaderComment does with S_FALSE.
                if (known && listed == wanted) {
                    *code = wanted;
                    // Leaves the function from inside the loop, so reaching the code after the
                    // loop means that nothing in the row matched.
                    return true;
                }
            }
        }
        *error = call + " cannot return " + result + "; it fails with " + point->results;
        // The message repeats the row's list as written. A request for E_OUTOFMEMORY from
        // IDirect3DDevice9::Clear gives "IDirect3DDevice9::Clear cannot return E_OUTOFMEMORY; it
        // fails with D3DERR_INVALIDCALL D3DERR_DEVICELOST".
        return false;
    }
    }
    // Each of the four cases returns by itself, so this line is reached only with a kind that has
    // no case. It refuses the fault, but it sets no message, so a new kind needs a case of its own
    // that fills *error.
    return false;
}

}  // namespace journal
