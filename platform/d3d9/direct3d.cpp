// Direct3DCreate9 and the Direct3D object.
//
// There is one adapter, whose desktop format is D3DFMT_X8R8G8B8, and one device type,
// D3DDEVTYPE_HAL, backed by whatever OpenGL driver the window's context gets (a GPU, or
// Mesa's llvmpipe where there is none).
#include "direct3d.h"

#include "blocks.h"
#include "device.h"
#include "format.h"
#include "gl_context.h"
#include "volume.h"

#include <sm2_program.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace d3d9 {

namespace {

// Answers a program's questions about the adapter and creates the device, over a single fixed
// description of one hardware adapter. The HRESULT methods follow one path: open a journal call,
// record the arguments, run an injection macro, then validate and send the result out through the
// call object. Format questions rest on the two small predicates here and on the format table
// behind format_info, so the check methods and the mode list agree on what a display format is.
// The Direct3D9 class adds no data members of its own: the desktop mode is read again whenever it
// is needed, and capabilities are filled from constants. Direct3DCreate9 comes first in a
// program's use, and CreateDevice hands the object on to Device::create.
bool is_display_format(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8; }

// Wider than is_display_format by D3DFMT_A8R8G8B8: a back buffer may carry alpha though the
// desktop does not. CheckDeviceFormatConversion uses the same pair for both its source and its
// target.
bool is_back_buffer_format(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8;
}

// The arguments that every adapter query checks first.
HRESULT check_adapter(UINT adapter, D3DDEVTYPE type) {
    // The adapter is judged before the type, so a wrong ordinal gives D3DERR_INVALIDCALL even when
    // the type is one that would be D3DERR_NOTAVAILABLE.
    if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    switch (type) {
    case D3DDEVTYPE_HAL:
        return D3D_OK;
    // Real device types that this runtime does not offer are "not available"; a value outside the
    // enumeration is an invalid call. Programs that fall back from one type to another can tell
    // the two apart.
    case D3DDEVTYPE_REF:
    case D3DDEVTYPE_NULLREF:
    case D3DDEVTYPE_SW:
        return D3DERR_NOTAVAILABLE;
    default:
        return D3DERR_INVALIDCALL;
    }
}

}  // namespace

void fill_caps(D3DCAPS9* caps) {
    // A field that is not assigned below stays zero, which reads as "not supported", so a new
    // feature has to be claimed here explicitly.
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps->Caps = D3DCAPS_READ_SCANLINE;  // worked out from the time (GetRasterStatus)
    // Levels are made by the GL for the formats it can draw into (CheckDeviceFormat says
    // which); no gamma ramp reaches the screen, so full-screen gamma is not claimed.
    caps->Caps2 = D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    caps->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                    D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                    D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                    D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    // The temporary register and the per-stage constant claimed here are the D3DTA_TEMP and
    // D3DTA_CONSTANT cases of the fixed-function pixel shader's arguments; the claim and those
    // cases must stay together.
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                              D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP |
                              D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_TSSARGTEMP |
                              D3DPMISCCAPS_PERSTAGECONSTANT | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                              D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING | D3DPMISCCAPS_INDEPENDENTWRITEMASKS;
    // Each fog flag has its counterpart in the generated shaders: range fog measures length(P)
    // instead of P.z in the vertex shader, and table fog takes either gl_FragCoord.z or 1 /
    // gl_FragCoord.w in the pixel shader.
    caps->RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_SCISSORTEST |
                       D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_ANISOTROPY |
                       D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGRANGE |
                       D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG;
    caps->ZCmpCaps = 0xff;
    caps->AlphaCmpCaps = 0xff;
    caps->SrcBlendCaps = 0x3fff;
    caps->DestBlendCaps = 0x3fff;
    caps->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                      D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    // No power-of-two or square-only flag is set, which tells programs that texture sizes are not
    // restricted in those ways.
    caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                        D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                        D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                              D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    // Copied from the field just filled, so this line and the next must stay below it; moved
    // above, they would copy the zeros left by memset.
    caps->CubeTextureFilterCaps = caps->TextureFilterCaps;
    caps->VolumeTextureFilterCaps = caps->TextureFilterCaps;
    caps->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                               D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV |
                               D3DPTADDRESSCAPS_MIRRORONCE;
    // Also a copy, valid only after TextureAddressCaps has its value.
    caps->VolumeTextureAddressCaps = caps->TextureAddressCaps;
    caps->MaxVolumeExtent = VolumeTexture::kMaxExtent;
    caps->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
    caps->MaxTextureWidth = kMaxTextureSize;
    caps->MaxTextureHeight = kMaxTextureSize;
    caps->MaxTextureRepeat = 8192;
    // Equal to the largest side, so the ratio adds no limit of its own: an 8192 by 1 texture is
    // within it.
    caps->MaxTextureAspectRatio = kMaxTextureSize;
    caps->MaxAnisotropy = 16;
    caps->MaxVertexW = 1e10f;
    caps->GuardBandLeft = -32768.0f;
    caps->GuardBandTop = -32768.0f;
    caps->GuardBandRight = 32768.0f;
    caps->GuardBandBottom = 32768.0f;
    caps->StencilCaps = 0x1ff;
    // The low part is the number of texture coordinate sets a vertex format may have, eight,
    // matching the eight texcoord inputs fixed_vertex_shader can declare; the flag adds a point
    // size per vertex.
    caps->FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    // Eight stages is also the size of the ff_texture and ff_constant arrays and of the orv_T0 to
    // orv_T7 outputs in the fixed-function shaders; raising it means growing those too.
    caps->MaxTextureBlendStages = 8;
    caps->MaxSimultaneousTextures = 8;
    // The shader block holds 56 light vectors and light_code reads seven for each light, so 56 / 7
    // = 8 lights is all it has room for.
    caps->MaxActiveLights = 8;
    // Every stage operation but premodulation and bump mapping.
    caps->TextureOpCaps = 0x03ffffff & ~(D3DTEXOPCAPS_PREMODULATE | D3DTEXOPCAPS_BUMPENVMAP |
                                         D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    // These are backed by the generated vertex shader: material_color picks the material sources,
    // ff_sphere makes the sphere map coordinates, and local_viewer switches between the vertex's
    // own eye direction and a fixed one.
    caps->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                 D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    caps->MaxPointSize = 64.0f;
    // Matches the six entries of ff_clip and of gl_ClipDistance in the fixed-function vertex
    // shader.
    caps->MaxUserClipPlanes = 6;
    // Blending of up to four world matrices, or of four of the first eight by index.
    caps->MaxVertexBlendMatrices = 4;
    // The highest index, not a count: indices 0 to 7 address the eight matrices of ff_blend.
    caps->MaxVertexBlendMatrixIndex = 7;
    caps->MaxPrimitiveCount = 0xfffff;
    caps->MaxVertexIndex = 0xffffff;
    caps->MaxStreams = kStreamCount;
    caps->MaxStreamStride = 255;
    // The version itself stays at 2.0 for both kinds of shader; what goes beyond it is published
    // through VS20Caps and PS20Caps further down.
    caps->VertexShaderVersion = D3DVS_VERSION(2, 0);
    caps->MaxVertexShaderConst = kVertexConstantsF;
    caps->PixelShaderVersion = D3DPS_VERSION(2, 0);
    caps->PixelShader1xMaxValue = 8.0f;
    caps->DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    caps->NumberOfAdaptersInGroup = 1;
    caps->DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N |
                      D3DDTCAPS_USHORT2N | D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N |
                      D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
    // Four targets, of any formats, each blended and with its own write mask.
    caps->NumSimultaneousRTs = 4;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                  D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // vs_2_x and ps_2_x code is checked against these same caps when a shader is created:
    // OpenGL 3.3 runs every 2_x feature, so they are the largest the caps allow.
    const sm2::Caps2x& vs = sm2::kRuntimeVs2x;
    // Both tables are only read here. Changing a limit in them changes what programs are told as
    // well as what shader creation accepts, so the two cannot drift apart as long as no number is
    // written in by hand below.
    const sm2::Caps2x& ps = sm2::kRuntimePs2x;
    caps->VS20Caps.Caps = vs.caps;
    caps->VS20Caps.DynamicFlowControlDepth = vs.dynamic_flow_depth;
    caps->VS20Caps.NumTemps = vs.temps;
    caps->VS20Caps.StaticFlowControlDepth = vs.static_flow_depth;
    caps->PS20Caps.Caps = ps.caps;
    caps->PS20Caps.DynamicFlowControlDepth = ps.dynamic_flow_depth;
    caps->PS20Caps.NumTemps = ps.temps;
    caps->PS20Caps.StaticFlowControlDepth = ps.static_flow_depth;
    // Only the pixel side has a slot count to fill; the vertex caps structure has no such field.
    caps->PS20Caps.NumInstructionSlots = ps.instruction_slots;
    // What a shader can run: every vs_2_0 loop unrolled, and ps_2_x's loops (rep, up to 255
    // passes, four deep) over its 512 slots; OpenGL sets no count of its own.
    caps->MaxVShaderInstructionsExecuted = 65535;
    caps->MaxPShaderInstructionsExecuted = 65535;
}

Direct3D9::Direct3D9() : Object(nullptr, "IDirect3D9::AddRef", "IDirect3D9::Release") {}

// Returns false with *mode untouched when the desktop cannot be read, so callers must test the
// result before using the structure.
bool Direct3D9::desktop_mode(D3DDISPLAYMODE* mode) {
    int width = 0, height = 0, refresh = 0;
    // The namespace has to be spelled out: inside the class the plain name finds this one-argument
    // member and hides the free function that takes three integers.
    if (!d3d9::desktop_mode(&width, &height, &refresh)) return false;
    mode->Width = static_cast<UINT>(width);
    mode->Height = static_cast<UINT>(height);
    mode->RefreshRate = static_cast<UINT>(refresh);
    mode->Format = D3DFMT_X8R8G8B8;
    return true;
}

// The ids in the list are the ones this object answers to, IUnknown and IDirect3D9, both through
// the same interface pointer.
HRESULT Direct3D9::QueryInterface(REFIID riid, void** object) {
    journal::Call call("IDirect3D9::QueryInterface");
    call.obj(this);
    D3D9_INJECT_OUT(call, "IDirect3D9::QueryInterface", object);
    return call.ret(query_interface(static_cast<IDirect3D9*>(this), riid, object, {&IID_IUnknown, &IID_IDirect3D9}));
}

// There is no software device to plug in, so the argument is left unnamed and the answer is a
// refusal whatever is passed.
HRESULT Direct3D9::RegisterSoftwareDevice(void*) {
    journal::Call call("IDirect3D9::RegisterSoftwareDevice");
    call.obj(this);
    D3D9_INJECT(call, "IDirect3D9::RegisterSoftwareDevice");
    return call.ret(D3DERR_INVALIDCALL);
}

// The count of 1 goes with check_adapter, which accepts D3DADAPTER_DEFAULT as the only ordinal.
UINT Direct3D9::GetAdapterCount() {
    journal::Call call("IDirect3D9::GetAdapterCount");
    call.obj(this);
    return static_cast<UINT>(call.ret_value(1));
}

HRESULT Direct3D9::GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) {
    journal::Call call("IDirect3D9::GetAdapterIdentifier");
    call.obj(this).arg(Adapter).arg(Flags);
    D3D9_INJECT(call, "IDirect3D9::GetAdapterIdentifier");
    if (Adapter != D3DADAPTER_DEFAULT || !pIdentifier) return call.ret(D3DERR_INVALIDCALL);
    // Unknown flag bits are refused. The two known ones are accepted, and the identifier is filled
    // in the same way with or without them.
    if (Flags & ~(D3DENUM_WHQL_LEVEL | D3DENUM_NO_DRIVERVERSION)) return call.ret(D3DERR_INVALIDCALL);
    // Clears the fields not set below, such as the vendor and device ids, so no stale memory from
    // the caller is taken for an answer.
    std::memset(pIdentifier, 0, sizeof *pIdentifier);
    // One identifier for the one driver and adapter, the same on every run.
    pIdentifier->DeviceIdentifier = {0x6f727664, 0x3364, 0x3969, {0x9f, 0x6a, 0x4f, 0x70, 0x65, 0x6e, 0x47, 0x4c}};
    // The copies are unbounded, so the texts must fit the structure's fixed arrays; DeviceName is
    // the shortest, with 32 characters.
    std::strcpy(pIdentifier->Driver, "orv_d3d9");
    std::strcpy(pIdentifier->Description, "Direct3D 9 over OpenGL 3.3");
    std::strcpy(pIdentifier->DeviceName, "\\\\.\\DISPLAY1");
    // Read as four 16-bit words from the top, this is 9, 0, 0, 0.
    pIdentifier->DriverVersion.QuadPart = 0x0009000000000000LL;
    pIdentifier->WHQLLevel = 1;
    return call.ret(D3D_OK);
}

// The list is built anew on each call, and comes back empty when the desktop's mode cannot be
// read. Mode indices are positions in it, so they hold only while the desktop stays the same.
std::vector<D3DDISPLAYMODE> Direct3D9::display_modes() {
    std::vector<D3DDISPLAYMODE> modes;
    D3DDISPLAYMODE desktop;
    if (!desktop_mode(&desktop)) return modes;
    // The common sizes that fit the desktop, and the desktop's own, smallest first, all at
    // the desktop's rate: a full-screen device scales its back buffer to the screen.
    static const UINT kSizes[][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},
                                     {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},
                                     {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080},
                                     {1920, 1200}, {2560, 1440}, {2560, 1600}, {3840, 2160}};
    // A size must fit in both directions. On a 1920 by 1080 desktop 1600x1200 is dropped for its
    // height though its width fits, and fourteen sizes remain, from 640x480 to 1920x1080.
    for (const auto& size : kSizes)
        if (size[0] <= desktop.Width && size[1] <= desktop.Height)
            modes.push_back({size[0], size[1], desktop.RefreshRate, D3DFMT_X8R8G8B8});
    // Without this test a desktop whose size is in the table, such as 1920x1080, would be listed
    // twice.
    bool listed = false;
    for (const D3DDISPLAYMODE& mode : modes) listed |= mode.Width == desktop.Width && mode.Height == desktop.Height;
    if (!listed) {
        // An unlisted desktop is placed by width and then by height, the table's own order: a
        // 1536x864 one goes in after 1366x768. If no common size fits, the list is the desktop
        // alone.
        auto at = std::find_if(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
            return m.Width > desktop.Width || (m.Width == desktop.Width && m.Height > desktop.Height);
        });
        modes.insert(at, desktop);
    }
    return modes;
}

// There is no HRESULT to fail with, so a wrong adapter or a format the desktop cannot have counts
// as zero modes. D3DFMT_A8R8G8B8 gives 0 too, being a back buffer format but not a display format.
UINT Direct3D9::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) {
    journal::Call call("IDirect3D9::GetAdapterModeCount");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(Format));
    UINT count = Adapter == D3DADAPTER_DEFAULT && is_display_format(Format) ? display_modes().size() : 0;
    return static_cast<UINT>(call.ret_value(count));
}

HRESULT Direct3D9::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) {
    journal::Call call("IDirect3D9::EnumAdapterModes");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(Format)).arg(Mode);
    D3D9_INJECT(call, "IDirect3D9::EnumAdapterModes");
    if (Adapter != D3DADAPTER_DEFAULT || !pMode) return call.ret(D3DERR_INVALIDCALL);
    // A format without modes is "not available" here, where GetAdapterModeCount answers 0; an
    // index past the end is an invalid call instead.
    if (!is_display_format(Format)) return call.ret(D3DERR_NOTAVAILABLE);
    // One copy serves both the range check and the read, so the index cannot run past a list that
    // changed in between.
    const std::vector<D3DDISPLAYMODE> modes = display_modes();
    if (Mode >= modes.size()) return call.ret(D3DERR_INVALIDCALL);
    *pMode = modes[Mode];
    return call.ret(D3D_OK);
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
    journal::Call call("IDirect3D9::GetAdapterDisplayMode");
    call.obj(this).arg(Adapter);
    D3D9_INJECT(call, "IDirect3D9::GetAdapterDisplayMode");
    if (Adapter != D3DADAPTER_DEFAULT || !pMode) return call.ret(D3DERR_INVALIDCALL);
    // The mode is written straight into the caller's structure, which stays as it was if the
    // desktop cannot be read.
    if (!desktop_mode(pMode)) return call.ret(D3DERR_NOTAVAILABLE);
    return call.ret(D3D_OK);
}

// Asks whether a device can show a given back buffer on a given desktop format. Adapter and type
// errors are reported first, then the formats are judged as a pair.
HRESULT Direct3D9::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT BackBufferFormat, BOOL bWindowed) {
    journal::Call call("IDirect3D9::CheckDeviceType");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DevType)).arg(static_cast<unsigned>(AdapterFormat));
    call.arg(static_cast<unsigned>(BackBufferFormat)).arg(bWindowed);
    D3D9_INJECT(call, "IDirect3D9::CheckDeviceType");
    HRESULT hr = check_adapter(Adapter, DevType);
    if (FAILED(hr)) return call.ret(hr);
    // An unknown back buffer format means "the desktop's" in a window only. Windowed,
    // D3DFMT_UNKNOWN over D3DFMT_X8R8G8B8 becomes X8R8G8B8 and passes; full screen it stays
    // unknown and is refused below.
    if (BackBufferFormat == D3DFMT_UNKNOWN && bWindowed) BackBufferFormat = AdapterFormat;
    if (!is_display_format(AdapterFormat) || !is_back_buffer_format(BackBufferFormat))
        return call.ret(D3DERR_NOTAVAILABLE);
    return call.ret(D3D_OK);
}

// Works as a chain of refusals: the adapter, the format itself, each usage bit, then the resource
// type. Whatever survives is supported, and only the last test can turn that success into the
// milder D3DOK_NOAUTOGEN. A new usage or type needs its refusal before that point.
HRESULT Direct3D9::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                     D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
    journal::Call call("IDirect3D9::CheckDeviceFormat");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DeviceType)).arg(static_cast<unsigned>(AdapterFormat));
    call.arg(Usage).arg(static_cast<unsigned>(RType)).arg(static_cast<unsigned>(CheckFormat));
    D3D9_INJECT(call, "IDirect3D9::CheckDeviceFormat");
    HRESULT hr = check_adapter(Adapter, DeviceType);
    if (FAILED(hr)) return call.ret(hr);
    if (!is_display_format(AdapterFormat)) return call.ret(D3DERR_NOTAVAILABLE);
    const FormatInfo* info = format_info(CheckFormat);
    // The tests below read through this pointer, so an unknown format has to leave here.
    if (!info) return call.ret(D3DERR_NOTAVAILABLE);
    // Runs one way: the usage requires a depth format, but a depth format asked about without the
    // usage goes on to the resource type tests.
    if ((Usage & D3DUSAGE_DEPTHSTENCIL) && !info->depth) return call.ret(D3DERR_NOTAVAILABLE);
    if ((Usage & D3DUSAGE_RENDERTARGET) && !info->render_target) return call.ret(D3DERR_NOTAVAILABLE);
    // What is asked of the format beyond storing it: every format is filtered, wrapped and
    // mipmapped, and what the device draws into is blended; there is no sRGB conversion, no
    // vertex texture fetch in vs_2_0, no bump mapping and no displacement map.
    if (Usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE | D3DUSAGE_QUERY_VERTEXTEXTURE |
                 D3DUSAGE_QUERY_LEGACYBUMPMAP | D3DUSAGE_DMAP))
        return call.ret(D3DERR_NOTAVAILABLE);
    if ((Usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !info->render_target) return call.ret(D3DERR_NOTAVAILABLE);
    if ((Usage & (D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_WRAPANDMIP)) && info->depth)
        return call.ret(D3DERR_NOTAVAILABLE);
    // Compressed formats are textures' only, and have their levels from the program.
    const bool compressed = block_bytes(CheckFormat) != 0;
    // Starts from what the format allows and is lowered for volumes in the switch, which is why it
    // is not const like its neighbour.
    bool makes_levels = generates_levels(*info);
    switch (RType) {
    case D3DRTYPE_SURFACE:
        if (compressed) return call.ret(D3DERR_NOTAVAILABLE);
        break;
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
        // A depth format that passed the usage tests still stops here: it is available as a
        // surface, not as a texture to sample.
        if (info->depth) return call.ret(D3DERR_NOTAVAILABLE);
        break;
    // Volumes are sampled only: no targets, no blocks, and their levels are the program's.
    case D3DRTYPE_VOLUMETEXTURE:
    case D3DRTYPE_VOLUME:
        if (info->depth || compressed || (Usage & D3DUSAGE_RENDERTARGET)) return call.ret(D3DERR_NOTAVAILABLE);
        // Does not refuse the volume; it only makes a request for automatic levels end in
        // D3DOK_NOAUTOGEN.
        makes_levels = false;
        break;
    case D3DRTYPE_VERTEXBUFFER:
    case D3DRTYPE_INDEXBUFFER:
        // Buffers do not have one of these pixel formats to check, so they get the same answer as
        // an unrecognised type.
        return call.ret(D3DERR_NOTAVAILABLE);
    default:
        return call.ret(D3DERR_NOTAVAILABLE);
    }
    // The automatic levels are a hint, never an error: a texture whose levels the GL cannot
    // make (compressed, signed, a volume) is made with its first level alone, and the answer
    // says so.
    if ((Usage & D3DUSAGE_AUTOGENMIPMAP) && !makes_levels) return call.ret(D3DOK_NOAUTOGEN);
    return call.ret(D3D_OK);
}

// Only the plain, single-sample case is offered, for any format in the table.
HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                              BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                              DWORD* pQualityLevels) {
    journal::Call call("IDirect3D9::CheckDeviceMultiSampleType");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DeviceType)).arg(static_cast<unsigned>(SurfaceFormat));
    call.arg(Windowed).arg(static_cast<unsigned>(MultiSampleType));
    D3D9_INJECT(call, "IDirect3D9::CheckDeviceMultiSampleType");
    HRESULT hr = check_adapter(Adapter, DeviceType);
    if (FAILED(hr)) return call.ret(hr);
    // Separates nonsense from the merely unsupported: 4 samples is a real type and ends as
    // D3DERR_NOTAVAILABLE below, while 17 is past the enumeration and is an invalid call.
    if (MultiSampleType > D3DMULTISAMPLE_16_SAMPLES) return call.ret(D3DERR_INVALIDCALL);
    if (MultiSampleType != D3DMULTISAMPLE_NONE || !format_info(SurfaceFormat))
        return call.ret(D3DERR_NOTAVAILABLE);
    // The pointer is optional and is written on success alone. One level means that 0 is the only
    // quality a program may ask for.
    if (pQualityLevels) *pQualityLevels = 1;
    return call.ret(D3D_OK);
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                          D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
    journal::Call call("IDirect3D9::CheckDepthStencilMatch");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DeviceType)).arg(static_cast<unsigned>(AdapterFormat));
    call.arg(static_cast<unsigned>(RenderTargetFormat)).arg(static_cast<unsigned>(DepthStencilFormat));
    D3D9_INJECT(call, "IDirect3D9::CheckDepthStencilMatch");
    HRESULT hr = check_adapter(Adapter, DeviceType);
    if (FAILED(hr)) return call.ret(hr);
    // Any format the device draws into goes with any depth format: the GL attaches them
    // together whatever their sizes.
    const FormatInfo* target = format_info(RenderTargetFormat);
    // The order matters: the null test on target must come before its fields are read. A format
    // that is itself a depth format is turned away as a colour target.
    if (!is_display_format(AdapterFormat) || !target || !target->render_target || target->depth ||
        !is_depth_format(DepthStencilFormat))
        return call.ret(D3DERR_NOTAVAILABLE);
    return call.ret(D3D_OK);
}

HRESULT Direct3D9::CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                               D3DFORMAT TargetFormat) {
    journal::Call call("IDirect3D9::CheckDeviceFormatConversion");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DeviceType)).arg(static_cast<unsigned>(SourceFormat));
    call.arg(static_cast<unsigned>(TargetFormat));
    D3D9_INJECT(call, "IDirect3D9::CheckDeviceFormatConversion");
    HRESULT hr = check_adapter(Adapter, DeviceType);
    if (FAILED(hr)) return call.ret(hr);
    // Both ends come from the same two formats, so all four pairings of X8R8G8B8 and A8R8G8B8 are
    // accepted, in either direction, and nothing else is.
    if (!is_back_buffer_format(SourceFormat) || !is_back_buffer_format(TargetFormat))
        return call.ret(D3DERR_NOTAVAILABLE);
    return call.ret(D3D_OK);
}

// Needs no device or window, since fill_caps works from constants. The structure is left untouched
// when the adapter or the type is refused.
HRESULT Direct3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
    journal::Call call("IDirect3D9::GetDeviceCaps");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DeviceType));
    D3D9_INJECT(call, "IDirect3D9::GetDeviceCaps");
    if (!pCaps) return call.ret(D3DERR_INVALIDCALL);
    HRESULT hr = check_adapter(Adapter, DeviceType);
    if (FAILED(hr)) return call.ret(hr);
    fill_caps(pCaps);
    return call.ret(D3D_OK);
}

HMONITOR Direct3D9::GetAdapterMonitor(UINT Adapter) {
    journal::Call call("IDirect3D9::GetAdapterMonitor");
    call.obj(this).arg(Adapter);
    // The record is finished without being given the handle, which is an address and may differ
    // from run to run. The static's address stays the same for the life of the process, so
    // repeated calls return equal handles.
    call.done();
    // One monitor; its handle is only ever compared, never dereferenced.
    static int monitor;
    return Adapter == D3DADAPTER_DEFAULT ? reinterpret_cast<HMONITOR>(&monitor) : nullptr;
}

// Must cope with a null pointer, because CreateDevice records its arguments before it checks them.
void journal_present_parameters(journal::Call& call, const D3DPRESENT_PARAMETERS* parameters) {
    // Skips the formatting work when no journal is being written.
    if (!journal::recording()) return;
    if (const D3DPRESENT_PARAMETERS* p = parameters) {
        // Every field, in the record's order.
        char fields[256];
        // Seven numbers of at most ten digits, each with its two-character separator, and the
        // opening brace make 85 characters, so 256 leaves ample room. A field added here must be
        // counted in.
        std::snprintf(fields, sizeof fields, "{%u, %u, %u, %u, %u, %u, %u, ", p->BackBufferWidth,
                      p->BackBufferHeight, static_cast<unsigned>(p->BackBufferFormat), p->BackBufferCount,
                      static_cast<unsigned>(p->MultiSampleType), static_cast<unsigned>(p->MultiSampleQuality),
                      static_cast<unsigned>(p->SwapEffect));
        // Copied out at once because the same buffer is used again for the second half of the
        // record.
        std::string text = fields;
        // The window appears as the journal's id for it, not as a raw handle value.
        text += p->hDeviceWindow ? "#" + std::to_string(journal::object_id(p->hDeviceWindow)) : "NULL";
        std::snprintf(fields, sizeof fields, ", %d, %d, %u, %u, %u, %u}", p->Windowed, p->EnableAutoDepthStencil,
                      static_cast<unsigned>(p->AutoDepthStencilFormat), static_cast<unsigned>(p->Flags),
                      p->FullScreen_RefreshRateInHz, p->PresentationInterval);
        call.raw(text + fields);
    } else {
        call.raw("NULL");
    }
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface) {
    journal::Call call("IDirect3D9::CreateDevice");
    call.obj(this).arg(Adapter).arg(static_cast<unsigned>(DeviceType)).obj(hFocusWindow).arg(BehaviorFlags);
    // Recorded before Device::create, which receives the structure through a non-const pointer, so
    // the journal holds the values as the program passed them.
    journal_present_parameters(call, pPresentationParameters);
    D3D9_INJECT(call, "IDirect3D9::CreateDevice");
    // If either pointer is null, nothing is written. Past this point the returned interface is
    // cleared first, so every later failure leaves the program with null rather than an old
    // pointer.
    if (!ppReturnedDeviceInterface || !pPresentationParameters) return call.ret(D3DERR_INVALIDCALL);
    *ppReturnedDeviceInterface = nullptr;
    HRESULT hr = check_adapter(Adapter, DeviceType);
    if (FAILED(hr)) return call.ret(hr);
    Device* device = nullptr;
    // The device is given this object as its first argument. A failure code is passed on
    // unchanged, and the local pointer is then not used.
    hr = Device::create(this, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters, &device);
    if (FAILED(hr)) return call.ret(hr);
    // The cast gives the journal the very interface pointer that the program receives; a Device
    // pointer could have a different address. The object is announced before the return value that
    // names it is recorded.
    journal_new_object(static_cast<IDirect3DDevice9*>(device));
    *ppReturnedDeviceInterface = device;
    return call.ret_made(D3D_OK, static_cast<IDirect3DDevice9*>(device));
}

}  // namespace d3d9

// The exported entry point, outside the namespace and with C linkage so that programs find it by
// its plain name. It has no error code to return: every failure is a null pointer, recorded as
// such.
extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    journal::Call call("Direct3DCreate9");
    call.arg(SDKVersion);
    // Filled by inject but not passed on, as there is no HRESULT to return; an injected failure
    // shows only as null.
    HRESULT injected;
    if (journal::inject("Direct3DCreate9", &injected)) {
        call.ret_obj(nullptr);
        return nullptr;
    }
    // Bit 31 is what the headers add under D3D_DEBUG_INFO; the version is the rest.
    if ((SDKVersion & ~0x80000000u) != D3D_SDK_VERSION) {
        call.ret_obj(nullptr);
        return nullptr;
    }
    // The destructor is private, so the object has to live on the heap and cannot be deleted
    // directly; the program gives it up through Release.
    IDirect3D9* d3d = new d3d9::Direct3D9();
    d3d9::journal_new_object(d3d);
    call.ret_obj(d3d);
    return d3d;
}
