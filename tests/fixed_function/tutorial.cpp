// A whole program in the style of the Direct3D 9 lighting tutorials, written for Windows
// with the generic Win32 names: a window class with the system icon, cursor and a black
// brush, a device, a lit quad through the fixed-function pipeline and a pre-transformed
// overlay. Like many such programs it never releases its device, so its picture is
// written when ORV_EXIT_AFTER_FRAMES closes it.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <strsafe.h>

// InitD3D fills the first two globals and InitGeometry the third; Render uses the device and the
// buffer without checking them, so both must have succeeded first.
LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pVB = NULL;
UINT g_frames = 0;

// Two vectors of three floats make 24 bytes, in the position and normal order that
// D3DFVF_CUSTOMVERTEX declares.
struct CUSTOMVERTEX {
    D3DXVECTOR3 position;
    D3DXVECTOR3 normal;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZ | D3DFVF_NORMAL)

// x and y are window pixels. Vertices with rhw skip the transforms and the lighting, so the
// overlay keeps its own colour while D3DRS_LIGHTING is on.
struct OVERLAYVERTEX {
    FLOAT x, y, z, rhw;
    DWORD color;
};
#define D3DFVF_OVERLAYVERTEX (D3DFVF_XYZRHW | D3DFVF_DIFFUSE)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    // Zeroed sizes make a windowed device take its back buffer size from the client area of hWnd,
    // and an unknown format means the desktop's.
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    // The automatic depth buffer is what D3DRS_ZENABLE and the depth clear in Render work on.
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    g_pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    return S_OK;
}

// Needs the device from InitD3D. The quad never changes, so it is written once here and only drawn
// afterwards.
HRESULT InitGeometry() {
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(4 * sizeof(CUSTOMVERTEX), 0, D3DFVF_CUSTOMVERTEX, D3DPOOL_DEFAULT,
                                                 &g_pVB, NULL)))
        return E_FAIL;
    CUSTOMVERTEX* pVertices;
    if (FAILED(g_pVB->Lock(0, 0, (void**)&pVertices, 0))) return E_FAIL;
    const FLOAT corners[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (DWORD i = 0; i < 4; i++) {
        pVertices[i].position = D3DXVECTOR3(corners[i][0], corners[i][1], 0.0f);
        // The normals point to -z, towards the eye and against the light, which gives full diffuse
        // light.
        pVertices[i].normal = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
    }
    g_pVB->Unlock();
    return S_OK;
}

// The quad's edges at ±1, seen from 2 units away at 90°, project to ±0.5, so it covers pixels 32
// to 95 of the 128-pixel window. The aspect ratio of 1 fits the square client area.
VOID SetupMatrices() {
    D3DXMATRIX matWorld;
    D3DXMatrixIdentity(&matWorld);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    D3DXVECTOR3 vEyePt(0.0f, 0.0f, -2.0f);
    D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEyePt, &vLookatPt, &vUpVec);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMATRIX matProj;
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

// The light runs along +z and the normal along -z, so their diffuse factor is 1 and the quad shows
// the material's diffuse colour: (1, 0.5, 0.25) is about 0xff8040. The ambient state of 0 cancels
// the material's ambient part.
VOID SetupLights() {
    D3DMATERIAL9 mtrl;
    ZeroMemory(&mtrl, sizeof(D3DMATERIAL9));
    mtrl.Diffuse.r = mtrl.Ambient.r = 1.0f;
    mtrl.Diffuse.g = mtrl.Ambient.g = 0.5f;
    mtrl.Diffuse.b = mtrl.Ambient.b = 0.25f;
    mtrl.Diffuse.a = mtrl.Ambient.a = 1.0f;
    g_pd3dDevice->SetMaterial(&mtrl);

    D3DLIGHT9 light;
    // Zeroing leaves the light's own ambient and specular colours black.
    ZeroMemory(&light, sizeof(D3DLIGHT9));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
    D3DXVECTOR3 vecDir(0.0f, 0.0f, 1.0f);
    D3DXVec3Normalize((D3DXVECTOR3*)&light.Direction, &vecDir);
    // Range has no effect on a directional light.
    light.Range = 1000.0f;
    g_pd3dDevice->SetLight(0, &light);
    g_pd3dDevice->LightEnable(0, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, 0x00000000);
}

// Draws one frame. Present and the title update run even when BeginScene fails, so the frame count
// still goes up.
VOID Render(HWND hWnd) {
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        SetupLights();
        SetupMatrices();
        // The stream has to be bound again each frame, because DrawPrimitiveUP below leaves stream
        // 0 unset.
        g_pd3dDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUSTOMVERTEX));
        g_pd3dDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
        g_pd3dDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

        // The square spans pixels 10 to 30, clear of the quad that starts at 32, and its z of 0 is
        // the nearest depth.
        OVERLAYVERTEX overlay[] = {{10.0f, 10.0f, 0.0f, 1.0f, 0xffffffff}, {30.0f, 10.0f, 0.0f, 1.0f, 0xffffffff},
                                   {10.0f, 30.0f, 0.0f, 1.0f, 0xffffffff}, {30.0f, 30.0f, 0.0f, 1.0f, 0xffffffff}};
        g_pd3dDevice->SetFVF(D3DFVF_OVERLAYVERTEX);
        g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, overlay, sizeof(OVERLAYVERTEX));
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);

    TCHAR title[64];
    // The limit of 64 counts characters, not bytes, so it holds for wide builds too. The count
    // rises first, so the first title says frame 1.
    StringCchPrintf(title, 64, TEXT("Lights: frame %u"), ++g_frames);
    SetWindowText(hWnd, title);
}

// Escape destroys the window, which sends WM_DESTROY, which posts the WM_QUIT that ends the loop
// in WinMain. Other keys are swallowed.
LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, LoadIcon(NULL, IDI_APPLICATION),
                     LoadCursor(NULL, IDC_ARROW), (HBRUSH)GetStockObject(BLACK_BRUSH), NULL, TEXT("D3D Tutorial"),
                     NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    // Adds borders and title bar around the 128 × 128 client area, which in turn sets the back
    // buffer size.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(TEXT("D3D Tutorial"), TEXT("Lights"), WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    // The && order matters: InitGeometry uses the device that InitD3D creates.
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitGeometry())) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        // The loop tests msg before the first PeekMessage may have filled it, so it must not start
        // out undefined.
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            // PeekMessage returns at once, so a frame is drawn whenever the queue is empty and
            // waiting messages go first.
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else {
                Render(hWnd);
            }
        }
        return 0;
    }
    MessageBox(NULL, TEXT("Could not initialise Direct3D"), TEXT("Lights"), MB_OK);
    UnregisterClass(TEXT("D3D Tutorial"), wc.hInstance);
    return 1;
}
