// Mouse picking in the style of the picking tutorials: a box, a sphere and a teapot in a
// row; a left click casts a ray from the camera through the cursor (D3DXVec3Unproject into
// each mesh's own space) and D3DXIntersect finds the nearest mesh it meets, which is drawn
// highlighted, with the face the ray met in red on top of it.
#include <windows.h>
#include <windowsx.h>
#include <d3d9.h>
#include <d3dx9.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

// Laid out as D3DFVF_XYZ | D3DFVF_NORMAL, so that a vertex can be copied whole out of a mesh's
// buffer. DrawPickedFace checks that the mesh's vertex size agrees.
struct PICKVERTEX {
    D3DXVECTOR3 p;
    D3DXVECTOR3 n;
};

// The mesh pointer is NULL until InitGeometry fills it, and Cleanup releases it.
struct Object {
    LPD3DXMESH mesh;
    D3DXVECTOR3 position;
    FLOAT scale;
    D3DXCOLOR color;
};

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
Object g_objects[3] = {
    {NULL, D3DXVECTOR3(-1.8f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f)},
    {NULL, D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f, D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f)},
    {NULL, D3DXVECTOR3(1.8f, 0.0f, 0.0f), 0.5f, D3DXCOLOR(0.0f, 0.0f, 1.0f, 1.0f)},
};
// An index into g_objects, or -1 when nothing is picked; g_dwPickedFace has a meaning only when
// this is not negative.
int g_iPicked = -1;
DWORD g_dwPickedFace = 0;
// Set by MsgProc and cleared by Render, which does the picking. Several clicks before one frame
// count as one, at the last position.
BOOL g_bClicked = FALSE;
POINT g_ptClick = {0, 0};
// Filled once by InitGeometry and used both for drawing and for unprojecting the cursor. The ray
// agrees with the picture only while both use the same matrices.
D3DXMATRIX g_matView, g_matProj;

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    // A depth buffer is needed both to sort the meshes and for the comparison in DrawPickedFace.
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    return S_OK;
}

HRESULT InitGeometry() {
    if (FAILED(D3DXCreateBox(g_pd3dDevice, 1.0f, 1.0f, 1.0f, &g_objects[0].mesh, NULL))) return E_FAIL;
    if (FAILED(D3DXCreateSphere(g_pd3dDevice, 0.6f, 24, 12, &g_objects[1].mesh, NULL))) return E_FAIL;
    if (FAILED(D3DXCreateTeapot(g_pd3dDevice, &g_objects[2].mesh, NULL))) return E_FAIL;
    D3DXVECTOR3 vEyePt(0.0f, 0.0f, -8.0f), vLookatPt(0.0f, 0.0f, 0.0f), vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&g_matView, &vEyePt, &vLookatPt, &vUpVec);
    D3DXMatrixPerspectiveFovLH(&g_matProj, D3DX_PI / 4, 1.0f, 1.0f, 100.0f);
    return S_OK;
}

VOID Cleanup() {
    for (int i = 0; i < 3; ++i) SAFE_RELEASE(g_objects[i].mesh);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

D3DXMATRIX WorldOf(const Object& o) {
    D3DXMATRIX matScale, matTrans;
    D3DXMatrixScaling(&matScale, o.scale, o.scale, o.scale);
    D3DXMatrixTranslation(&matTrans, o.position.x, o.position.y, o.position.z);
    // The scale comes first, so the position is not scaled: the third object stands at x = 1.8,
    // not at 0.9.
    return matScale * matTrans;
}

// The ray through the click, in each mesh's own space: the cursor unprojected onto the near
// and far planes. Its parameter along (far - near) is the same in every space, so the
// distances D3DXIntersect gives compare across the meshes.
VOID Pick() {
    D3DVIEWPORT9 vp;
    // Unprojecting needs the viewport to turn the cursor's pixels into the range the projection
    // works in.
    g_pd3dDevice->GetViewport(&vp);
    // Cleared before the search, so a click beside the meshes takes the highlight away.
    g_iPicked = -1;
    // The starting value is not compared with anything: the test below accepts the first hit
    // because g_iPicked is still negative.
    FLOAT fNearest = 0.0f;
    for (int i = 0; i < 3; ++i) {
        D3DXMATRIX matWorld = WorldOf(g_objects[i]);
        // A depth of 0 is the near plane and 1 the far plane.
        D3DXVECTOR3 vNear((FLOAT)g_ptClick.x, (FLOAT)g_ptClick.y, 0.0f);
        D3DXVECTOR3 vFar((FLOAT)g_ptClick.x, (FLOAT)g_ptClick.y, 1.0f);
        // Including the world matrix brings the point back into the mesh's own space, where its
        // vertices are, so the mesh need not be transformed.
        D3DXVec3Unproject(&vNear, &vNear, &vp, &g_matProj, &g_matView, &matWorld);
        D3DXVec3Unproject(&vFar, &vFar, &vp, &g_matProj, &g_matView, &matWorld);
        // Must not be normalised. At a scale of 0.5 the ray is twice as long in the mesh's space
        // as in the world, and only as a fraction of this vector do the distances compare. For a
        // ray through the middle, from z = -7 to 92, a hit at z = -0.6 is 6.4 / 99, about 0.065.
        D3DXVECTOR3 vDir = vFar - vNear;
        BOOL bHit = FALSE;
        DWORD dwFace = 0, dwHits = 0;
        FLOAT fU, fV, fDist;
        LPD3DXBUFFER pAllHits = NULL;
        if (FAILED(D3DXIntersect(g_objects[i].mesh, &vNear, &vDir, &bHit, &dwFace, &fU, &fV, &fDist, &pAllHits,
                                 &dwHits)))
            continue;
        // A closed mesh is met where the ray enters and where it leaves.
        if (bHit && pAllHits && dwHits >= 2 && (g_iPicked < 0 || fDist < fNearest)) {
            // The index, face and distance change together, so the face always belongs to the
            // picked mesh.
            g_iPicked = i;
            g_dwPickedFace = dwFace;
            fNearest = fDist;
        }
        // D3DXIntersect allocates a list of hits for each mesh, so it is released on every round;
        // the macro passes over a NULL list.
        SAFE_RELEASE(pAllHits);
    }
}

// The picked face again, in red, over the mesh.
VOID DrawPickedFace() {
    // The caller must have made sure that g_iPicked is not -1, as it is used as an index at once.
    LPD3DXMESH pMesh = g_objects[g_iPicked].mesh;
    PICKVERTEX* pVertices = NULL;
    WORD* pIndices = NULL;
    // The code below reads vertices as PICKVERTEX and indices as 16-bit words. For a mesh stored
    // otherwise the red face is left out.
    if (pMesh->GetNumBytesPerVertex() != sizeof(PICKVERTEX) || (pMesh->GetOptions() & D3DXMESH_32BIT)) return;
    if (FAILED(pMesh->LockVertexBuffer(D3DLOCK_READONLY, (LPVOID*)&pVertices))) return;
    if (SUCCEEDED(pMesh->LockIndexBuffer(D3DLOCK_READONLY, (LPVOID*)&pIndices))) {
        PICKVERTEX face[3];
        // A face has three indices in a row: face 5 uses entries 15, 16 and 17. The vertices are
        // copied, so the draw does not use the locked buffers.
        for (int k = 0; k < 3; ++k) face[k] = pVertices[pIndices[g_dwPickedFace * 3 + k]];
        pMesh->UnlockIndexBuffer();
        D3DMATERIAL9 mtrl;
        ZeroMemory(&mtrl, sizeof(mtrl));
        mtrl.Emissive = D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f);
        g_pd3dDevice->SetMaterial(&mtrl);
        // The face has the same vertices and matrices as the mesh just drawn, so its depths are
        // equal. A strict comparison would reject all of it.
        g_pd3dDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        g_pd3dDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, face, sizeof(PICKVERTEX));
        g_pd3dDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    }
    // Reached whether or not the index buffer could be locked, as the vertex buffer is locked by
    // now in both cases.
    pMesh->UnlockVertexBuffer();
}

VOID Render() {
    if (g_bClicked) {
        // Done before anything is drawn, so the highlight shows in the same frame.
        Pick();
        g_bClicked = FALSE;
    }
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(32, 32, 32), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        g_pd3dDevice->SetTransform(D3DTS_VIEW, &g_matView);
        g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &g_matProj);
        // No lights: each mesh shows its material's emissive colour, flat.
        g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
        // With neither lights nor ambient light the emissive colour is the only term left, so the
        // normals have no effect on the shade.
        g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, 0);
        g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        for (int i = 0; i < 3; ++i) {
            D3DXMATRIX matWorld = WorldOf(g_objects[i]);
            g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
            D3DMATERIAL9 mtrl;
            ZeroMemory(&mtrl, sizeof(mtrl));
            // Yellow marks the picked mesh; the others keep the colour from the table.
            mtrl.Emissive = i == g_iPicked ? D3DXCOLOR(1.0f, 1.0f, 0.0f, 1.0f) : g_objects[i].color;
            g_pd3dDevice->SetMaterial(&mtrl);
            g_objects[i].mesh->DrawSubset(0);
            // Must follow its mesh directly, while that mesh's world matrix is still set and its
            // depths are in the buffer.
            if (i == g_iPicked) DrawPickedFace();
        }
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_LBUTTONDOWN:
        // The message gives the position in client coordinates, which Pick uses as viewport
        // pixels.
        g_ptClick.x = GET_X_LPARAM(lParam);
        g_ptClick.y = GET_Y_LPARAM(lParam);
        g_bClicked = TRUE;
        // Capturing the mouse brings the button's release to this window even when it happens
        // outside it.
        SetCapture(hWnd);
        return 0;
    case WM_LBUTTONUP:
        ReleaseCapture();
        return 0;
    case WM_DESTROY:
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, GetModuleHandle(NULL), NULL,
                     LoadCursor(NULL, IDC_ARROW), NULL, NULL, "D3D Picking", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("D3D Picking", "D3D Picking", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    INT result = 1;
    // InitGeometry creates its meshes with the device, so it runs only when InitD3D has succeeded.
    if (SUCCEEDED(InitD3D(hWnd)) && SUCCEEDED(InitGeometry())) {
        ShowWindow(hWnd, SW_SHOWDEFAULT);
        UpdateWindow(hWnd);
        MSG msg;
        ZeroMemory(&msg, sizeof(msg));
        while (msg.message != WM_QUIT) {
            if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            } else
                Render();
        }
        result = 0;
    } else {
        // In the other branch WM_DESTROY has already released everything; here the window was not
        // destroyed, so a partial start is undone directly.
        Cleanup();
    }
    UnregisterClass("D3D Picking", wc.hInstance);
    return result;
}
