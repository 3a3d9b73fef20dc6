// A sample framework in the style of the SDK's old application class: CD3DApp owns the
// window and the device, times frames with QueryPerformanceCounter, sleeps while it cannot
// draw, and handles a lost device the documented way (TestCooperativeLevel, then the
// default-pool resources let go in OnLostDevice, Reset, and made again in OnResetDevice).
// The sample derived from it draws a quad from a dynamic default-pool vertex buffer,
// textured by a render target it fills each frame, and a caption; the background turns from
// blue to green once the device has been reset. "-fullscreen" starts it full screen in the
// adapter's display mode.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>
#include <stdio.h>
#include <string.h>

// Sets the pointer to NULL after the release, so a second pass over the same pointer does nothing.
// CD3DApp relies on this, since OnLostDevice may run several times before a Reset succeeds.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

// Create must succeed before Run is called: Run uses the device without testing for it. Run then
// calls Cleanup itself once the message loop ends.
class CD3DApp {
public:
    CD3DApp() : m_hWnd(NULL), m_pD3D(NULL), m_pDevice(NULL), m_bWindowed(TRUE), m_bActive(TRUE),
                m_bDeviceLost(FALSE), m_dwWidth(128), m_dwHeight(128), m_dwResets(0), m_bResetFailed(FALSE),
                m_fTime(0.0), m_fElapsed(0.0f) {
        ZeroMemory(&m_d3dpp, sizeof(m_d3dpp));
        m_llStart.QuadPart = m_llLast.QuadPart = m_llFrequency.QuadPart = 0;
    }
    virtual ~CD3DApp() {}

    HRESULT Create(HINSTANCE hInstance, BOOL bWindowed);
    INT Run();

protected:
    // The hooks run in pairs. OnCreateDevice and OnResetDevice follow device creation, and Cleanup
    // calls OnLostDevice and then OnDestroyDevice. A reset in between calls only OnLostDevice and
    // OnResetDevice, so whatever OnCreateDevice makes must be able to live through a Reset.
    virtual HRESULT OnCreateDevice() { return S_OK; }
    virtual HRESULT OnResetDevice() { return S_OK; }
    virtual VOID OnLostDevice() {}
    virtual VOID OnDestroyDevice() {}
    virtual VOID OnFrameMove(double /* fTime */, float /* fElapsedTime */) {}
    virtual VOID OnFrameRender() {}

    HWND m_hWnd;
    LPDIRECT3D9 m_pD3D;
    LPDIRECT3DDEVICE9 m_pDevice;
    // Kept for the life of the application because Reset is given the same parameters as
    // CreateDevice. In windowed mode the back buffer size goes in as zero and CreateDevice writes
    // the client area's size here, which the sample later reads for its layout.
    D3DPRESENT_PARAMETERS m_d3dpp;
    BOOL m_bWindowed, m_bActive, m_bDeviceLost;
    DWORD m_dwWidth, m_dwHeight, m_dwResets;
    // Set when a Reset fails and not cleared again, even if a later attempt succeeds. Run turns it
    // into exit code 3.
    BOOL m_bResetFailed;

private:
    static LRESULT CALLBACK StaticMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HRESULT InitDevice();
    VOID Render3DEnvironment();
    VOID Cleanup();

    LARGE_INTEGER m_llStart, m_llLast, m_llFrequency;
    double m_fTime;
    float m_fElapsed;
};

// The window comes first because the device needs its handle, and the display mode comes before
// both because a full-screen window takes its size from it.
HRESULT CD3DApp::Create(HINSTANCE hInstance, BOOL bWindowed) {
    m_bWindowed = bWindowed;
    if (NULL == (m_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DDISPLAYMODE mode;
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return E_FAIL;
    if (!m_bWindowed) {
        // The largest mode of the desktop's format, at its fastest refresh rate.
        D3DDISPLAYMODE best = mode;
        // A zero area lets the first mode that can be read replace the starting value, and a width
        // still at zero after the loop means no mode was found.
        best.Width = best.Height = 0;
        UINT count = m_pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
        for (UINT i = 0; i < count; ++i) {
            D3DDISPLAYMODE m;
            if (FAILED(m_pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &m))) continue;
            // A larger area wins, and at equal width and height the higher refresh rate wins. With
            // 1280x720 at 60 Hz, 1920x1080 at 60 Hz and 1920x1080 at 75 Hz, the choice moves
            // through all three and ends on the last.
            if (m.Width * m.Height > best.Width * best.Height ||
                (m.Width == best.Width && m.Height == best.Height && m.RefreshRate > best.RefreshRate))
                best = m;
        }
        if (best.Width == 0) return E_FAIL;
        mode = best;
        m_dwWidth = mode.Width;
        m_dwHeight = mode.Height;
    }

    WNDCLASS wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = StaticMsgProc;
    wc.hInstance = hInstance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszClassName = TEXT("D3D Framework");
    if (!RegisterClass(&wc)) return E_FAIL;
    DWORD dwStyle = m_bWindowed ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_VISIBLE;
    // The rectangle is the wanted client area. AdjustWindowRect grows it by the borders and
    // caption of an overlapped window, so a windowed run gets a 128x128 client area, while a plain
    // popup keeps the size of the display mode.
    RECT rc = {0, 0, (LONG)m_dwWidth, (LONG)m_dwHeight};
    AdjustWindowRect(&rc, dwStyle, FALSE);
    // The last argument hands this object to StaticMsgProc through WM_NCCREATE. Messages reach
    // MsgProc before CreateWindow returns, while m_hWnd is still NULL, which is why MsgProc works
    // with its own hWnd parameter.
    m_hWnd = CreateWindow(TEXT("D3D Framework"), TEXT("D3D Framework"), dwStyle, m_bWindowed ? CW_USEDEFAULT : 0,
                          m_bWindowed ? CW_USEDEFAULT : 0, rc.right - rc.left, rc.bottom - rc.top, NULL, NULL,
                          hInstance, this);
    if (!m_hWnd) return E_FAIL;
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    UpdateWindow(m_hWnd);
    if (!m_bWindowed) ShowCursor(FALSE);

    m_d3dpp.Windowed = m_bWindowed;
    m_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_d3dpp.EnableAutoDepthStencil = TRUE;
    m_d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    m_d3dpp.hDeviceWindow = m_hWnd;
    if (m_bWindowed) {
        // An unknown format makes a windowed device use the desktop's current one. Full screen
        // must instead name an exact size, format and refresh rate that the adapter lists.
        m_d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    } else {
        m_d3dpp.BackBufferWidth = mode.Width;
        m_d3dpp.BackBufferHeight = mode.Height;
        m_d3dpp.BackBufferFormat = mode.Format;
        m_d3dpp.FullScreen_RefreshRateInHz = mode.RefreshRate;
    }
    return InitDevice();
}

HRESULT CD3DApp::InitDevice() {
    D3DCAPS9 caps;
    m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    // Vertices are processed by the hardware only where the adapter reports transform and
    // lighting; otherwise the runtime does it in software.
    DWORD dwBehavior = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                       : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    HRESULT hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, dwBehavior, &m_d3dpp, &m_pDevice);
    // DXTRACE_ERR reports the error and evaluates to the same hr, so the caller still gets the
    // failure code.
    if (FAILED(hr)) return DXTRACE_ERR(TEXT("CreateDevice"), hr);
    if (FAILED(OnCreateDevice())) return E_FAIL;
    // A new device goes through the same hook as one that has been reset, so default-pool
    // resources and render states are set up in one place.
    return OnResetDevice();
}

// Resources go before the device that made them, and the device before the Direct3D object. The
// hooks are skipped without a device, since the sample's versions use the font that was created on
// it.
VOID CD3DApp::Cleanup() {
    if (m_pDevice) {
        OnLostDevice();
        OnDestroyDevice();
    }
    SAFE_RELEASE(m_pDevice);
    SAFE_RELEASE(m_pD3D);
}

VOID CD3DApp::Render3DEnvironment() {
    if (m_bDeviceLost) {
        // TestCooperativeLevel tells a device that cannot be reset yet from one that is ready for
        // Reset. Only the second case goes on to rebuild resources.
        HRESULT hr = m_pDevice->TestCooperativeLevel();
        if (hr == D3DERR_DEVICELOST) {
            // Still lost: wait and try again.
            Sleep(50);
            return;
        }
        if (hr == D3DERR_DEVICENOTRESET) {
            // Reset fails while any default-pool resource is still held, so the hook must let go
            // of them first. After a failed Reset the lost flag stays set, and the next call
            // starts again from the cooperative level test.
            OnLostDevice();
            hr = m_pDevice->Reset(&m_d3dpp);
            if (FAILED(hr)) {
                m_bResetFailed = TRUE;
                Sleep(50);
                return;
            }
            ++m_dwResets;
            if (FAILED(OnResetDevice())) return;
        } else if (FAILED(hr)) {
            return;
        }
        m_bDeviceLost = FALSE;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Ticks divided by ticks per second give seconds: with a frequency of 10,000,000, a difference
    // of 160,000 is 0.016. Both differences are taken as integers before the conversion to double.
    m_fElapsed = (float)((double)(now.QuadPart - m_llLast.QuadPart) / (double)m_llFrequency.QuadPart);
    m_fTime = (double)(now.QuadPart - m_llStart.QuadPart) / (double)m_llFrequency.QuadPart;
    // Moves on only when a frame is drawn, so the first frame after a minimised or lost spell has
    // an elapsed time covering the whole gap.
    m_llLast = now;
    OnFrameMove(m_fTime, m_fElapsed);
    OnFrameRender();
    // A loss noticed here is dealt with at the start of the next call, before anything more is
    // drawn.
    if (m_pDevice->Present(NULL, NULL, NULL, NULL) == D3DERR_DEVICELOST) m_bDeviceLost = TRUE;
}

INT CD3DApp::Run() {
    QueryPerformanceFrequency(&m_llFrequency);
    QueryPerformanceCounter(&m_llStart);
    m_llLast = m_llStart;
    MSG msg;
    // The loop tests msg.message before the first PeekMessage has filled it in.
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        // One message is taken per turn, and a frame is drawn only when the queue is empty, so
        // input and window messages come before rendering.
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else if (m_bActive) {
            Render3DEnvironment();
        } else {
            // Minimised: give the time to others.
            Sleep(20);
        }
    }
    // The window is already destroyed by now, because WM_QUIT is posted from WM_DESTROY. The
    // device is released only here, so no message handler has to allow for it vanishing during the
    // loop.
    Cleanup();
    UnregisterClass(TEXT("D3D Framework"), GetModuleHandle(NULL));
    if (m_bResetFailed) return 3;
    return (INT)msg.wParam;
}

LRESULT CALLBACK CD3DApp::StaticMsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        CREATESTRUCT* pcs = (CREATESTRUCT*)lParam;
        // Stores the object with the window so that later messages can find it. A message that
        // arrives before WM_NCCREATE finds NULL here and goes to DefWindowProc.
        SetWindowLongPtr(hWnd, GWLP_USERDATA, (LONG_PTR)pcs->lpCreateParams);
    }
    CD3DApp* pApp = (CD3DApp*)GetWindowLongPtr(hWnd, GWLP_USERDATA);
    if (pApp) return pApp->MsgProc(hWnd, uMsg, wParam, lParam);
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

LRESULT CD3DApp::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_SIZE:
        // Restoring or resizing the window sends another WM_SIZE with a different wParam, which
        // starts rendering again.
        m_bActive = wParam != SIZE_MINIMIZED;
        break;
    case WM_SETCURSOR:
        if (!m_bWindowed) {
            // Returning TRUE ends the handling of the message; DefWindowProc would put back the
            // arrow of the window class.
            SetCursor(NULL);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        // Escape takes the same path as the close button: WM_CLOSE destroys the window, WM_DESTROY
        // posts WM_QUIT, and Run's loop ends.
        if (wParam == VK_ESCAPE) PostMessage(hWnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

// ---- The sample -----------------------------------------------------------------------

struct QUADVERTEX {
    // The positions are already in screen pixels, so no transform or lighting is applied. The
    // field order must match the flexible vertex format: position with rhw, then one pair of
    // texture coordinates.
    FLOAT x, y, z, rhw;
    FLOAT u, v;
};
#define D3DFVF_QUADVERTEX (D3DFVF_XYZRHW | D3DFVF_TEX1)

class CSample : public CD3DApp {
public:
    CSample() : m_pFont(NULL), m_pVB(NULL), m_pTarget(NULL), m_fAngle(0.0f) {}

protected:
    // The font object is kept across resets and is only told about them, so it is made here and
    // not in OnResetDevice.
    HRESULT OnCreateDevice() {
        return D3DXCreateFont(m_pDevice, 12, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, TEXT("Arial"), &m_pFont);
    }
    HRESULT OnResetDevice() {
        m_pFont->OnResetDevice();
        // Dynamic usage is what permits the discard lock in OnFrameRender. It is not available in
        // the managed pool, so the buffer has to be made again after each reset.
        if (FAILED(m_pDevice->CreateVertexBuffer(4 * sizeof(QUADVERTEX), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                 D3DFVF_QUADVERTEX, D3DPOOL_DEFAULT, &m_pVB, NULL)))
            return E_FAIL;
        if (FAILED(m_pDevice->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                            &m_pTarget, NULL)))
            return E_FAIL;
        // Reset puts every state back as on a new device.
        m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        return S_OK;
    }
    VOID OnLostDevice() {
        m_pFont->OnLostDevice();
        SAFE_RELEASE(m_pVB);
        SAFE_RELEASE(m_pTarget);
    }
    VOID OnDestroyDevice() { SAFE_RELEASE(m_pFont); }
    VOID OnFrameMove(double fTime, float) { m_fAngle = (FLOAT)fTime; }

    VOID OnFrameRender() {
        // Into the target: its top half yellow, its bottom half magenta, by rectangles.
        LPDIRECT3DSURFACE9 pBackBuffer = NULL, pTargetSurface = NULL;
        // GetRenderTarget and GetSurfaceLevel each add a reference. Both are released below; a
        // reference left on either surface would make a later Reset fail.
        m_pDevice->GetRenderTarget(0, &pBackBuffer);
        m_pTarget->GetSurfaceLevel(0, &pTargetSurface);
        m_pDevice->SetRenderTarget(0, pTargetSurface);
        D3DRECT top = {0, 0, 64, 32}, bottom = {0, 32, 64, 64};
        m_pDevice->Clear(1, &top, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 255, 0), 1.0f, 0);
        m_pDevice->Clear(1, &bottom, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0);
        // Setting a render target also sets the viewport to its full size, so this brings back the
        // back buffer's viewport along with its surface.
        m_pDevice->SetRenderTarget(0, pBackBuffer);
        SAFE_RELEASE(pTargetSurface);
        SAFE_RELEASE(pBackBuffer);

        const D3DCOLOR background = m_dwResets ? D3DCOLOR_XRGB(0, 128, 0) : D3DCOLOR_XRGB(0, 0, 128);
        m_pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        if (FAILED(m_pDevice->BeginScene())) return;
        // The quad covers the middle half of the back buffer, turned by the time.
        const FLOAT cx = m_d3dpp.BackBufferWidth * 0.5f, cy = m_d3dpp.BackBufferHeight * 0.5f;
        const FLOAT hx = m_d3dpp.BackBufferWidth * 0.25f, hy = m_d3dpp.BackBufferHeight * 0.25f;
        const FLOAT c = cosf(m_fAngle), s = sinf(m_fAngle);
        const FLOAT corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        QUADVERTEX* v = NULL;
        // Discard hands back fresh memory if the GPU is still reading last frame's vertices, so
        // the old contents are gone and all four corners must be written.
        if (SUCCEEDED(m_pVB->Lock(0, 0, (VOID**)&v, D3DLOCK_DISCARD))) {
            for (int i = 0; i < 4; ++i) {
                const FLOAT x = corners[i][0] * hx, y = corners[i][1] * hy;
                // Rotates the corner about the centre, then moves it half a pixel so that texels
                // line up with pixels in Direct3D 9. With a 128x128 back buffer and angle 0,
                // corner (-1, -1) gives x = 64 - 32 - 0.5 = 31.5.
                v[i].x = cx + x * c - y * s - 0.5f;
                v[i].y = cy + x * s + y * c - 0.5f;
                v[i].z = 0.5f;
                v[i].rhw = 1.0f;
                // Maps corner values -1 and 1 to texture coordinates 0 and 1.
                v[i].u = (corners[i][0] + 1) * 0.5f;
                v[i].v = (corners[i][1] + 1) * 0.5f;
            }
            m_pVB->Unlock();
            m_pDevice->SetTexture(0, m_pTarget);
            m_pDevice->SetStreamSource(0, m_pVB, 0, sizeof(QUADVERTEX));
            m_pDevice->SetFVF(D3DFVF_QUADVERTEX);
            m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
            // Unbinds the texture, because the next frame makes it the render target again and a
            // surface must not be read and written at once.
            m_pDevice->SetTexture(0, NULL);
        }
        char text[64];
        // The longest text, with three ten-digit numbers, is 51 characters and a terminator, which
        // fits the 64 bytes.
        sprintf(text, "%s %lux%lu resets %lu", m_bWindowed ? "windowed" : "full screen",
                (unsigned long)m_d3dpp.BackBufferWidth, (unsigned long)m_d3dpp.BackBufferHeight,
                (unsigned long)m_dwResets);
        // Only the top left corner matters: DT_NOCLIP lets the text run past the empty rectangle.
        RECT rc = {2, 2, 0, 0};
        m_pFont->DrawTextA(NULL, text, -1, &rc, DT_NOCLIP, D3DCOLOR_XRGB(255, 255, 255));
        m_pDevice->EndScene();
    }

private:
    LPD3DXFONT m_pFont;
    LPDIRECT3DVERTEXBUFFER9 m_pVB;
    LPDIRECT3DTEXTURE9 m_pTarget;
    FLOAT m_fAngle;
};

INT WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, INT) {
    CSample sample;
    // The switch is found anywhere in the command line, and the match is case-sensitive.
    const BOOL bWindowed = strstr(lpCmdLine, "-fullscreen") == NULL;
    if (FAILED(sample.Create(hInstance, bWindowed))) return 1;
    return sample.Run();
}
