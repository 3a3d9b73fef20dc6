// A mesh loaded from an .x file, as the meshes tutorial loads one: D3DXLoadMeshFromX gives
// the mesh and a buffer of D3DXMATERIALs; each material's colours are kept (its ambient
// made its diffuse) and its texture, when it names one, loaded by that name; each subset is
// then drawn with its material and texture under a directional light.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

// The NULL left behind marks the object as gone, which Cleanup and the check at the top of Render
// both rely on.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPD3DXMESH g_pMesh = NULL;
// This array and g_pMeshTextures run in parallel: entry i of each belongs to mesh subset i, and
// both have g_dwNumMaterials entries. InitGeometry allocates them and Cleanup frees them.
D3DMATERIAL9* g_pMeshMaterials = NULL;
LPDIRECT3DTEXTURE9* g_pMeshTextures = NULL;
DWORD g_dwNumMaterials = 0L;

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    // The device creates and binds a depth buffer itself; the depth test below and the
    // D3DCLEAR_ZBUFFER in Render depend on it.
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    // With no scene ambient, and the light's own ambient zeroed in SetupLights, the ambient
    // colours kept by InitGeometry add nothing to the picture until one of these is raised.
    g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, 0x00000000);
    return S_OK;
}

// Needs the device from InitD3D. On failure it leaves what it has built in the globals, and
// WinMain calls Cleanup.
HRESULT InitGeometry() {
    LPD3DXBUFFER pD3DXMtrlBuffer;
    if (FAILED(D3DXLoadMeshFromX("twotone.x", D3DXMESH_SYSTEMMEM, g_pd3dDevice, NULL, &pD3DXMtrlBuffer, NULL,
                                 &g_dwNumMaterials, &g_pMesh))) {
        MessageBox(NULL, "Could not find twotone.x", "Meshes", MB_OK);
        return E_FAIL;
    }
    // This points into the buffer itself, file names included, so everything needed must be copied
    // or used before the buffer is released below.
    D3DXMATERIAL* d3dxMaterials = (D3DXMATERIAL*)pD3DXMtrlBuffer->GetBufferPointer();
    g_pMeshMaterials = new D3DMATERIAL9[g_dwNumMaterials];
    g_pMeshTextures = new LPDIRECT3DTEXTURE9[g_dwNumMaterials];
    for (DWORD i = 0; i < g_dwNumMaterials; i++) {
        g_pMeshMaterials[i] = d3dxMaterials[i].MatD3D;
        // The file gives no ambient colour.
        g_pMeshMaterials[i].Ambient = g_pMeshMaterials[i].Diffuse;
        // new[] leaves the pointers unset, so a material that names no texture needs this NULL:
        // Render passes it to SetTexture and Cleanup tests it.
        g_pMeshTextures[i] = NULL;
        // The name may be missing or empty; the NULL test must come first because lstrlenA reads
        // the string.
        if (d3dxMaterials[i].pTextureFilename != NULL && lstrlenA(d3dxMaterials[i].pTextureFilename) > 0) {
            if (FAILED(D3DXCreateTextureFromFileA(g_pd3dDevice, d3dxMaterials[i].pTextureFilename,
                                                  &g_pMeshTextures[i]))) {
                // A texture that fails to load is reported but does not stop the loop; the return
                // below decides whether the whole load counts.
                MessageBox(NULL, "Could not find a texture map", "Meshes", MB_OK);
            }
        }
    }
    pD3DXMtrlBuffer->Release();
    // Success takes exactly two materials and a texture on the first; the second may have none.
    // The count is tested first, so entry 0 is not read when there are no materials.
    return g_dwNumMaterials == 2 && g_pMeshTextures[0] != NULL ? S_OK : E_FAIL;
}

// The textures are released before their array is deleted, with g_dwNumMaterials as its length.
// Clearing both array pointers makes another call harmless.
void Cleanup() {
    if (g_pMeshMaterials != NULL) delete[] g_pMeshMaterials;
    if (g_pMeshTextures) {
        for (DWORD i = 0; i < g_dwNumMaterials; i++) SAFE_RELEASE(g_pMeshTextures[i]);
        delete[] g_pMeshTextures;
    }
    g_pMeshMaterials = NULL;
    g_pMeshTextures = NULL;
    SAFE_RELEASE(g_pMesh);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

void SetupMatrices() {
    D3DXMATRIX matWorld;
    // Milliseconds divided by 1000 serve as radians, so the mesh turns one radian a second, a full
    // turn in about 6.3 seconds, whatever the frame rate.
    D3DXMatrixRotationY(&matWorld, timeGetTime() / 1000.0f);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    D3DXVECTOR3 vEyePt(0.0f, 0.0f, -4.0f), vLookatPt(0.0f, 0.0f, 0.0f), vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView;
    D3DXMatrixLookAtLH(&matView, &vEyePt, &vLookatPt, &vUpVec);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMATRIX matProj;
    // A 90-degree view with aspect 1 suits the square client area. At the mesh's centre, 4 units
    // from the eye, it shows 4 units to each side.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);
}

void SetupLights() {
    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof(D3DLIGHT9));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
    // The light shines along +z, the way the camera looks from z = -4, so surfaces facing the
    // viewer are the brightest.
    D3DXVECTOR3 vecDir(0.0f, 0.0f, 1.0f);
    D3DXVec3Normalize((D3DXVECTOR3*)&light.Direction, &vecDir);
    // Range has no effect on a directional light.
    light.Range = 1000.0f;
    g_pd3dDevice->SetLight(0, &light);
    g_pd3dDevice->LightEnable(0, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void Render() {
    if (!g_pd3dDevice) return;
    // Depth is reset to 1.0, the farthest value, so the new frame is not tested against the last
    // one.
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        SetupLights();
        SetupMatrices();
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        for (DWORD i = 0; i < g_dwNumMaterials; i++) {
            g_pd3dDevice->SetMaterial(&g_pMeshMaterials[i]);
            // Setting NULL matters too: it unbinds the previous subset's texture, which an
            // untextured subset would otherwise be drawn with.
            g_pd3dDevice->SetTexture(0, g_pMeshTextures[i]);
            g_pMesh->DrawSubset(i);
        }
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "Meshes", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    // Enlarges the rectangle so the client area itself is 128 by 128, in keeping with the
    // projection's aspect of 1.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Meshes", "Meshes from an .x file", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    INT result = 1;
    // InitGeometry is skipped when InitD3D fails, as it loads the mesh and textures through the
    // device.
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitGeometry())) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else {
                Render();
            }
        }
        result = 0;
    } else {
        // Only the failure path cleans up here; otherwise WM_DESTROY does it before the loop ends.
        Cleanup();
    }
    UnregisterClass("Meshes", wc.hInstance);
    return result;
}
