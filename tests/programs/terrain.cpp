// A terrain from a height map, as the terrain tutorials build one: heightmap.raw holds a
// 257 by 257 grid of 8-bit heights, read with fopen, made into one vertex a sample (coloured
// from green to white by height) and two triangles a cell. At that size the indices pass
// 65535, so they are 32-bit (D3DFMT_INDEX32). A box drives over it and a chase camera
// follows it, placed behind and above with D3DXMatrixLookAtLH every frame.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <stdio.h>

// Builds a static terrain mesh once, then on each idle pass of the message loop places a box on it
// and draws both. The height array feeds two users: InitTerrain turns it into vertices, and
// GroundHeight reads it every frame to set the box on the surface, so it has to stay loaded and
// unchanged. One grid step is one world unit, which lets world x and z serve directly as column
// and row. InitD3D must come before InitTerrain, which needs the device, and Cleanup handles a
// failure in either.
#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

const int MAP_SIZE = 257;
// Maps a byte to a height from 0 to 8 units: 255 gives 8.0 and 51 gives 1.6.
const FLOAT HEIGHT_SCALE = 8.0f / 255.0f;

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pTerrainVB = NULL;
LPDIRECT3DINDEXBUFFER9 g_pTerrainIB = NULL;
LPD3DXMESH g_pCarMesh = NULL;
BYTE g_heights[MAP_SIZE * MAP_SIZE];

// The field order and the 16-byte size have to match D3DFVF_TERRAINVERTEX: position first, then
// diffuse colour.
struct TERRAINVERTEX {
    FLOAT x, y, z;
    D3DCOLOR color;
};
#define D3DFVF_TERRAINVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24X8;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    // The grid has 257 * 257 = 66049 vertices, with 66048 as the highest index. A device limited
    // to 16-bit indices reports 65535 and is turned down here.
    if (caps.MaxVertexIndex < (DWORD)(MAP_SIZE * MAP_SIZE)) return E_FAIL;
    return S_OK;
}

// Reads one byte a sample, row by row. A short file fails, while bytes beyond the 66049 needed are
// ignored.
HRESULT LoadHeightMap(const char* filename) {
    // Binary mode matters: in text mode the runtime would translate line endings and could stop at
    // a byte of 26.
    FILE* file = fopen(filename, "rb");
    if (!file) return E_FAIL;
    const size_t read = fread(g_heights, 1, sizeof(g_heights), file);
    fclose(file);
    return read == sizeof(g_heights) ? S_OK : E_FAIL;
}

// On failure, buffers already created stay in the globals for Cleanup to release.
HRESULT InitTerrain() {
    if (FAILED(LoadHeightMap("heightmap.raw"))) return E_FAIL;
    const UINT numVertices = MAP_SIZE * MAP_SIZE;
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(numVertices * sizeof(TERRAINVERTEX), D3DUSAGE_WRITEONLY,
                                                D3DFVF_TERRAINVERTEX, D3DPOOL_MANAGED, &g_pTerrainVB, NULL)))
        return E_FAIL;
    TERRAINVERTEX* pVertices;
    if (FAILED(g_pTerrainVB->Lock(0, 0, (void**)&pVertices, 0))) return E_FAIL;
    for (int z = 0; z < MAP_SIZE; z++)
        for (int x = 0; x < MAP_SIZE; x++) {
            const BYTE h = g_heights[z * MAP_SIZE + x];
            TERRAINVERTEX& v = pVertices[z * MAP_SIZE + x];
            v.x = (FLOAT)x;
            v.y = h * HEIGHT_SCALE;
            v.z = (FLOAT)z;
            // Stays within a byte for each height: 0 gives (0, 128, 0), and 255 gives (255, 128 +
            // 127, 255), which is white.
            v.color = D3DCOLOR_XRGB(h, 128 + h / 2, h);
        }
    g_pTerrainVB->Unlock();

    // 256 * 256 cells of six indices make 393216, or 1572864 bytes at four bytes each. The loop
    // below has to write exactly that many.
    const UINT numIndices = (MAP_SIZE - 1) * (MAP_SIZE - 1) * 6;
    if (FAILED(g_pd3dDevice->CreateIndexBuffer(numIndices * sizeof(DWORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                               D3DPOOL_MANAGED, &g_pTerrainIB, NULL)))
        return E_FAIL;
    DWORD* pIndices;
    if (FAILED(g_pTerrainIB->Lock(0, 0, (void**)&pIndices, 0))) return E_FAIL;
    for (int z = 0; z < MAP_SIZE - 1; z++)
        for (int x = 0; x < MAP_SIZE - 1; x++) {
            // Clockwise seen from above: z grows away from the viewer.
            const DWORD corner = z * MAP_SIZE + x;
            *pIndices++ = corner;
            *pIndices++ = corner + MAP_SIZE;
            *pIndices++ = corner + 1;
            *pIndices++ = corner + 1;
            *pIndices++ = corner + MAP_SIZE;
            *pIndices++ = corner + MAP_SIZE + 1;
        }
    g_pTerrainIB->Unlock();

    // Width, height and depth: the long side lies along z, the direction of travel.
    if (FAILED(D3DXCreateBox(g_pd3dDevice, 1.0f, 1.0f, 2.0f, &g_pCarMesh, NULL))) return E_FAIL;
    return S_OK;
}

void Cleanup() {
    SAFE_RELEASE(g_pCarMesh);
    SAFE_RELEASE(g_pTerrainIB);
    SAFE_RELEASE(g_pTerrainVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

// Takes the sample at the truncated coordinates without interpolating, so the height changes in
// steps: z = 243.7 reads row 243. Positions off the map give 0.
FLOAT GroundHeight(FLOAT x, FLOAT z) {
    const int ix = (int)x, iz = (int)z;
    if (ix < 0 || iz < 0 || ix >= MAP_SIZE || iz >= MAP_SIZE) return 0.0f;
    return g_heights[iz * MAP_SIZE + ix] * HEIGHT_SCALE;
}

void Render() {
    // The box drives north along the middle of the map at five units a second.
    const FLOAT t = timeGetTime() * 0.001f;
    // Starts from z = 240 at a timer reading of zero. The last row, z = 256, is reached at 3.2
    // seconds, and from z = 257 on GroundHeight returns 0.
    D3DXVECTOR3 vCar(128.0f, 0.0f, 240.0f + 5.0f * t);
    // The box is one unit high and centred on its origin, so half a unit rests its underside on
    // the ground.
    vCar.y = GroundHeight(vCar.x, vCar.z) + 0.5f;

    // Both camera points are offsets from the box, so the view rises and falls with the ground
    // under it. The line of sight runs 12 down over 20 forward.
    D3DXVECTOR3 vEye = vCar + D3DXVECTOR3(0.0f, 12.0f, -10.0f);
    D3DXVECTOR3 vAt = vCar + D3DXVECTOR3(0.0f, 0.0f, 10.0f);
    D3DXVECTOR3 vUp(0.0f, 1.0f, 0.0f);
    D3DXMATRIX matView, matProj, matWorld;
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 3, 1.0f, 0.5f, 500.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);

    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(100, 150, 255), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;

    // The terrain vertices carry colours but no normals, so lighting must be off for those colours
    // to show. It has to be reset every frame because the box leaves it on.
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    D3DXMatrixIdentity(&matWorld);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    // Drawing the box mesh binds its own buffers and vertex format, so the terrain's are bound
    // again each frame.
    g_pd3dDevice->SetStreamSource(0, g_pTerrainVB, 0, sizeof(TERRAINVERTEX));
    g_pd3dDevice->SetIndices(g_pTerrainIB);
    g_pd3dDevice->SetFVF(D3DFVF_TERRAINVERTEX);
    // Declares the full vertex range, 0 to 66048, and draws 131072 triangles, two for each cell.
    g_pd3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, MAP_SIZE * MAP_SIZE, 0,
                                       (MAP_SIZE - 1) * (MAP_SIZE - 1) * 2);

    // The box glows red through its emissive colour.
    D3DMATERIAL9 mtrl;
    ZeroMemory(&mtrl, sizeof(mtrl));
    mtrl.Emissive = D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f);
    g_pd3dDevice->SetMaterial(&mtrl);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // With no ambient light and no light enabled, the emissive colour is all that remains, so
    // every face is the same flat red.
    g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, 0);
    D3DXMatrixTranslation(&matWorld, vCar.x, vCar.y, vCar.z);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    g_pCarMesh->DrawSubset(0);

    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, LoadCursor(NULL, IDC_ARROW),
                     NULL, NULL, "Terrain", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Terrain", "Height map terrain", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    // InitTerrain runs only if InitD3D succeeded, since it uses the device straight away.
    if (FAILED(InitD3D(hWnd)) || FAILED(InitTerrain())) {
        MessageBox(hWnd, "Could not set up the terrain", "Terrain", MB_ICONERROR);
        Cleanup();
        return 1;
    }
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
    // The loop has ended, so no further Render can touch the pointers released here.
    Cleanup();
    UnregisterClass("Terrain", hInst);
    return 0;
}
