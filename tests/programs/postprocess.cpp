// Render-to-texture post-processing as the post-effect tutorials do it: the scene (a red
// background with a green quad) is drawn into a render-target texture, then a full-screen
// quad draws that texture to the back buffer through a pixel shader compiled from HLSL at
// start-up that turns it to grey, by an amount set through the shader's constant table.
// Started with "/shots" it also saves the scene texture and, as a screenshot key would,
// the back buffer after its first frame. When its window is resized it resets the device
// to the new client size, letting go of its render target first and making it again after.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <stdio.h>
#include <string.h>

// Each frame takes two passes over one device held in globals: RenderScene fills the scene texture
// through its surface, then Render binds that texture as the source of a full-screen quad on the
// back buffer. WinMain runs InitD3D, then InitPostProcess, then the message loop, and ends in
// Cleanup whether set-up worked or not. MsgProc never touches the device: it records a new size
// and raises a flag, which Render acts on before its next frame. The size-dependent objects go
// through InvalidateDeviceObjects and RestoreDeviceObjects, in that order around Reset.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

const UINT kWidth = 128;
const UINT kHeight = 128;
// The real back buffer size, read back by RestoreDeviceObjects. Both passes lay out their quads
// from it and MsgProc compares new client sizes with it.
UINT g_width = kWidth;
UINT g_height = kHeight;
// Kept after CreateDevice because each Reset passes it again, with the size MsgProc stored in it.
D3DPRESENT_PARAMETERS g_d3dpp;
BOOL g_bResized = FALSE;

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DTEXTURE9 g_pSceneTexture = NULL;
LPDIRECT3DSURFACE9 g_pSceneSurface = NULL;
LPDIRECT3DSURFACE9 g_pBackBuffer = NULL;
LPDIRECT3DPIXELSHADER9 g_pGreyShader = NULL;
LPD3DXCONSTANTTABLE g_pGreyConstants = NULL;
BOOL g_bSaveShots = FALSE;

// Positions are already in pixels (XYZRHW), so no matrices apply. The field order must match the
// FVF code below, since the device reads the vertices by that layout.
struct SCENEVERTEX {
    FLOAT x, y, z, rhw;
    DWORD color;
};
#define D3DFVF_SCENEVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

struct QUADVERTEX {
    FLOAT x, y, z, rhw;
    FLOAT tu, tv;
};
#define D3DFVF_QUADVERTEX (D3DFVF_XYZRHW | D3DFVF_TEX1)

// Amount blends from the original colour at 0 to its luminance at 1. At 1, pure red gives 0.299 *
// 255 = 76 in each channel and pure green 0.587 * 255 = 150.
const char g_szGreyShader[] =
    "sampler2D SceneSampler : register(s0);\n"
    "float Amount;\n"
    "\n"
    "float4 GreyPS(float2 uv : TEXCOORD0) : COLOR0\n"
    "{\n"
    "    float4 color = tex2D(SceneSampler, uv);\n"
    "    float luminance = dot(color.rgb, float3(0.299, 0.587, 0.114));\n"
    "    return float4(lerp(color.rgb, luminance.xxx, Amount), 1.0);\n"
    "}\n";

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    ZeroMemory(&g_d3dpp, sizeof(g_d3dpp));
    // The back buffer width and height stay zero, which in windowed mode makes the device take the
    // window's client size.
    g_d3dpp.Windowed = TRUE;
    g_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    g_d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &g_d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    if (caps.PixelShaderVersion < D3DPS_VERSION(2, 0)) return E_FAIL;
    return S_OK;
}

// What lives in D3DPOOL_DEFAULT, made at the back buffer's size and let go of before a reset.
HRESULT RestoreDeviceObjects() {
    // GetRenderTarget adds a reference, which has to be released before Reset can succeed.
    if (FAILED(g_pd3dDevice->GetRenderTarget(0, &g_pBackBuffer))) return E_FAIL;
    D3DSURFACE_DESC desc;
    g_pBackBuffer->GetDesc(&desc);
    g_width = desc.Width;
    g_height = desc.Height;
    if (FAILED(g_pd3dDevice->CreateTexture(g_width, g_height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                           D3DPOOL_DEFAULT, &g_pSceneTexture, NULL)))
        return E_FAIL;
    return g_pSceneTexture->GetSurfaceLevel(0, &g_pSceneSurface);
}

// Reset fails while default-pool resources or back buffer references are still held. The macro
// skips and clears null pointers, so this also works after a partly failed restore and again from
// Cleanup.
VOID InvalidateDeviceObjects() {
    SAFE_RELEASE(g_pBackBuffer);
    SAFE_RELEASE(g_pSceneSurface);
    SAFE_RELEASE(g_pSceneTexture);
}

HRESULT InitPostProcess() {
    if (FAILED(RestoreDeviceObjects())) return E_FAIL;

    LPD3DXBUFFER pCode = NULL;
    LPD3DXBUFFER pErrors = NULL;
    HRESULT hr = D3DXCompileShader(g_szGreyShader, (UINT)strlen(g_szGreyShader), NULL, NULL, "GreyPS",
                                   D3DXGetPixelShaderProfile(g_pd3dDevice), 0, &pCode, &pErrors, &g_pGreyConstants);
    if (FAILED(hr)) {
        // A compile can fail without giving any message text, so the buffer is checked first.
        if (pErrors) MessageBox(NULL, (LPCSTR)pErrors->GetBufferPointer(), "Shader error", MB_OK);
        SAFE_RELEASE(pErrors);
        return hr;
    }
    hr = g_pd3dDevice->CreatePixelShader((DWORD*)pCode->GetBufferPointer(), &g_pGreyShader);
    SAFE_RELEASE(pCode);
    SAFE_RELEASE(pErrors);
    return hr;
}

VOID Cleanup() {
    SAFE_RELEASE(g_pGreyConstants);
    SAFE_RELEASE(g_pGreyShader);
    InvalidateDeviceObjects();
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

VOID RenderScene() {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
    const DWORD green = D3DCOLOR_XRGB(0, 255, 0);
    const FLOAT w = (FLOAT)g_width, h = (FLOAT)g_height;
    // A strip over the right half: at 128 wide it runs from x = 64 to 128, leaving the red clear
    // colour on the left. The corners go clockwise, so default culling keeps both triangles.
    SCENEVERTEX quad[] = {
        {w / 2, 0.0f, 0.5f, 1.0f, green},
        {w, 0.0f, 0.5f, 1.0f, green},
        {w / 2, h, 0.5f, 1.0f, green},
        {w, h, 0.5f, 1.0f, green},
    };
    // From the second frame on, the grey pass's shader and texture are still bound. The texture
    // must be unbound because it is now the render target.
    g_pd3dDevice->SetPixelShader(NULL);
    g_pd3dDevice->SetTexture(0, NULL);
    g_pd3dDevice->SetFVF(D3DFVF_SCENEVERTEX);
    g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SCENEVERTEX));
}

VOID Render() {
    if (g_bResized || g_pd3dDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET) {
        g_bResized = FALSE;
        InvalidateDeviceObjects();
        if (FAILED(g_pd3dDevice->Reset(&g_d3dpp)) || FAILED(RestoreDeviceObjects())) {
            MessageBox(NULL, "Could not reset the device", "Post-processing", MB_OK);
            PostQuitMessage(1);
            return;
        }
    }
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        // Reset puts render states back to their defaults, so they are set again every frame.
        g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        g_pd3dDevice->SetRenderTarget(0, g_pSceneSurface);
        RenderScene();

        // Changing the target also sets the viewport to the whole of the new one.
        g_pd3dDevice->SetRenderTarget(0, g_pBackBuffer);
        g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        // Texel centres on pixel centres: the quad's corners half a pixel up and left.
        QUADVERTEX quad[] = {
            {-0.5f, -0.5f, 0.5f, 1.0f, 0.0f, 0.0f},
            {g_width - 0.5f, -0.5f, 0.5f, 1.0f, 1.0f, 0.0f},
            {-0.5f, g_height - 0.5f, 0.5f, 1.0f, 0.0f, 1.0f},
            {g_width - 0.5f, g_height - 0.5f, 0.5f, 1.0f, 1.0f, 1.0f},
        };
        // The table finds the shader register by name and writes the value to the device.
        g_pGreyConstants->SetFloat(g_pd3dDevice, "Amount", 1.0f);
        g_pd3dDevice->SetPixelShader(g_pGreyShader);
        g_pd3dDevice->SetTexture(0, g_pSceneTexture);
        // Texels and pixels match one to one, so point sampling copies them without blurring the
        // red and green edge.
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetFVF(D3DFVF_QUADVERTEX);
        g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QUADVERTEX));
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);

    if (g_bSaveShots) {
        g_bSaveShots = FALSE;
        D3DXSaveTextureToFile("scene.bmp", D3DXIFF_BMP, g_pSceneTexture, NULL);
        LPDIRECT3DSURFACE9 pBackBuffer = NULL;
        if (SUCCEEDED(g_pd3dDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
            // Right and bottom are exclusive, so the saved picture is 96 by 64 and the colour edge
            // at x = 64 falls at its column 48.
            RECT rc = {16, 0, 112, 64};
            D3DXSaveSurfaceToFile("screenshot.png", D3DXIFF_PNG, pBackBuffer, NULL, &rc);
            pBackBuffer->Release();
        }
    }
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // The first WM_SIZE comes before there is a device.
        if (g_pd3dDevice && wParam != SIZE_MINIMIZED &&
            (LOWORD(lParam) != g_width || HIWORD(lParam) != g_height)) {
            g_d3dpp.BackBufferWidth = LOWORD(lParam);
            g_d3dpp.BackBufferHeight = HIWORD(lParam);
            g_bResized = TRUE;
        }
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR lpCmdLine, INT) {
    g_bSaveShots = strstr(lpCmdLine, "/shots") != NULL;
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "PostProcess",
                     NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, (LONG)kWidth, (LONG)kHeight};
    // Grows the rectangle by the frame and caption, so that the client area, not the whole window,
    // is 128 by 128.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("PostProcess", "Post-processing", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    INT result = 1;
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitPostProcess())) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        // The loop tests msg before PeekMessage has filled it, so it must start as something other
        // than WM_QUIT.
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            // Waiting messages are handled first; a frame is drawn only when the queue is empty.
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else
                Render();
        }
        // The value given to PostQuitMessage: 0 when the window is destroyed, 1 when a reset
        // failed.
        result = (INT)msg.wParam;
    } else {
        char text[128];
        sprintf(text, "Could not set up the post-processing pass");
        MessageBox(hWnd, text, "Post-processing", MB_OK);
    }
    Cleanup();
    UnregisterClass("PostProcess", wc.hInstance);
    return result;
}
