// The Direct3D object: the one adapter, its formats and capabilities, and device creation.
#pragma once

#include "object.h"

#include <vector>

namespace d3d9 {

// The largest width and height of a texture, a surface and a back buffer: the caps'
// MaxTextureWidth and MaxTextureHeight.
constexpr UINT kMaxTextureSize = 8192;

// The capabilities of the one device type the runtime offers, the hardware one.
void fill_caps(D3DCAPS9* caps);

// Every field of presentation parameters as a journal argument, in the record's order, or NULL.
void journal_present_parameters(journal::Call& call, const D3DPRESENT_PARAMETERS* parameters);

class Direct3D9 final : public Object<IDirect3D9> {
public:
    Direct3D9();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT RegisterSoftwareDevice(void* initializeFunction) override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
    HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                            BOOL bWindowed) override;
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                       D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
    HRESULT CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                        D3DFORMAT TargetFormat) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HMONITOR GetAdapterMonitor(UINT Adapter) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;

    // The desktop's mode; the desktop format is always D3DFMT_X8R8G8B8.
    static bool desktop_mode(D3DDISPLAYMODE* mode);
    // The modes EnumAdapterModes lists, in its order.
    static std::vector<D3DDISPLAYMODE> display_modes();

private:
    ~Direct3D9() override = default;
};

}  // namespace d3d9
