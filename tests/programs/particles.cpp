// A particle system drawn as point sprites, as the particle tutorials draw one: two rings of
// glowing particles turning about the view axis, each a textured point sprite whose size
// follows its distance (D3DRS_POINTSCALEENABLE, the sizes given as a float's bits), added
// onto the background. The particles are streamed through a small dynamic vertex buffer a
// batch at a time: appended with D3DLOCK_NOOVERWRITE, and begun again with D3DLOCK_DISCARD
// when the next batch does not fit. Two sparks carry their own sizes (D3DFVF_PSIZE).
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <string.h>

#define SAFE_RELEASE(p) { if (p) { (p)->Release(); (p) = NULL; } }

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pParticleVB = NULL;
LPDIRECT3DVERTEXBUFFER9 g_pSparkVB = NULL;
LPDIRECT3DTEXTURE9 g_pParticleTexture = NULL;

// Two rings of eight; InitParticles relies on that split when it compares i with 8.
const DWORD NUM_PARTICLES = 16;
// Smaller than the particles of a frame, so that every frame wraps round it.
const DWORD VB_SIZE = 8;
// Must not exceed VB_SIZE, or a full batch would run past the end of the buffer even after
// starting again at 0.
const DWORD BATCH_SIZE = 4;
// Where the next batch goes, counted in vertices and not bytes. It carries over from one frame to
// the next.
DWORD g_dwVBOffset = 0;

struct POINTVERTEX {
    D3DXVECTOR3 v;
    D3DCOLOR color;
};
#define D3DFVF_POINTVERTEX (D3DFVF_XYZ | D3DFVF_DIFFUSE)

// The size stands between position and colour because the flexible vertex format fixes that order;
// moving it would make the device read the wrong bytes.
struct SPARKVERTEX {
    D3DXVECTOR3 v;
    FLOAT size;
    D3DCOLOR color;
};
#define D3DFVF_SPARKVERTEX (D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE)

// Kept in polar form on the program's side: only the angle changes, and RenderParticles works out
// the position afresh each frame.
struct PARTICLE {
    FLOAT fRadius;
    FLOAT fAngle;
    FLOAT fSpeed;
    D3DCOLOR color;
};
PARTICLE g_particles[NUM_PARTICLES];

// SetRenderState takes a DWORD but reads some states as a float's bits. A cast would convert the
// value, turning 0.5f into 0, whereas copying the bytes gives 0x3F000000.
inline DWORD FtoDW(FLOAT f) {
    DWORD d;
    memcpy(&d, &f, sizeof(d));
    return d;
}

HRESULT InitD3D(HWND hWnd) {
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &d3dpp, &g_pd3dDevice)))
        return E_FAIL;
    D3DCAPS9 caps;
    g_pd3dDevice->GetDeviceCaps(&caps);
    // A limit of 1 means the device cannot draw points larger than a pixel, so the sprites would
    // not show.
    if (caps.MaxPointSize <= 1.0f) return E_FAIL;
    return S_OK;
}

HRESULT InitParticles() {
    if (FAILED(D3DXCreateTextureFromFile(g_pd3dDevice, "particle.bmp", &g_pParticleTexture))) return E_FAIL;
    // Dynamic buffers live in the default pool.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(VB_SIZE * sizeof(POINTVERTEX),
                                                D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                                D3DFVF_POINTVERTEX, D3DPOOL_DEFAULT, &g_pParticleVB, NULL)))
        return E_FAIL;
    // Written once and only drawn afterwards, so unlike the particles' buffer it needs no dynamic
    // usage and can be managed.
    if (FAILED(g_pd3dDevice->CreateVertexBuffer(2 * sizeof(SPARKVERTEX), D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                                D3DFVF_SPARKVERTEX, D3DPOOL_MANAGED, &g_pSparkVB, NULL)))
        return E_FAIL;
    SPARKVERTEX* pSparks;
    if (FAILED(g_pSparkVB->Lock(0, 0, (void**)&pSparks, 0))) return E_FAIL;
    // One spark in the middle, twice the particles' size; one far off at the corner, as small as they are.
    pSparks[0].v = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    pSparks[0].size = 1.0f;
    pSparks[0].color = D3DCOLOR_XRGB(255, 255, 255);
    pSparks[1].v = D3DXVECTOR3(3.0f, 3.0f, 0.0f);
    pSparks[1].size = 0.5f;
    pSparks[1].color = D3DCOLOR_XRGB(255, 255, 0);
    g_pSparkVB->Unlock();

    for (DWORD i = 0; i < NUM_PARTICLES; i++) {
        // The outer ring of red and green particles, the inner of blue ones.
        g_particles[i].fRadius = i < 8 ? 2.0f : 1.0f;
        // Eight particles stand 45 degrees apart, and the inner ring is turned by a further 22.5
        // so that its particles face the gaps of the outer one. For i = 9 this is 45 + 22.5 = 67.5
        // degrees.
        g_particles[i].fAngle = (i % 8) * D3DX_PI / 4.0f + (i < 8 ? 0.0f : D3DX_PI / 8.0f);
        // Radians a second; a full turn takes about 12.6 seconds.
        g_particles[i].fSpeed = 0.5f;
        g_particles[i].color = i >= 8 ? D3DCOLOR_XRGB(0, 0, 255)
                               : (i % 2) ? D3DCOLOR_XRGB(0, 255, 0)
                                         : D3DCOLOR_XRGB(255, 0, 0);
    }
    return S_OK;
}

void Cleanup() {
    SAFE_RELEASE(g_pParticleTexture);
    SAFE_RELEASE(g_pSparkVB);
    SAFE_RELEASE(g_pParticleVB);
    SAFE_RELEASE(g_pd3dDevice);
    SAFE_RELEASE(g_pD3D);
}

void UpdateParticles(FLOAT fElapsed) {
    // Scaling by the elapsed seconds keeps the speed the same at any frame rate.
    for (DWORD i = 0; i < NUM_PARTICLES; i++) g_particles[i].fAngle += g_particles[i].fSpeed * fElapsed;
}

// Expects the scene begun and the sprite states set by Render. With 16 particles in batches of 4
// and room for 8, the first frame writes at 0, 4, 0 and 4 and leaves the offset at 8, so the next
// frame opens with a discard.
HRESULT RenderParticles() {
    g_pd3dDevice->SetStreamSource(0, g_pParticleVB, 0, sizeof(POINTVERTEX));
    g_pd3dDevice->SetFVF(D3DFVF_POINTVERTEX);
    DWORD i = 0;
    while (i < NUM_PARTICLES) {
        // The last batch shrinks to what is left when the particles do not divide evenly.
        const DWORD count = NUM_PARTICLES - i < BATCH_SIZE ? NUM_PARTICLES - i : BATCH_SIZE;
        // Promises the driver that vertices already handed to a draw are left alone, so it need
        // not wait for the device. That holds because each batch starts where the previous one
        // ended.
        DWORD flags = D3DLOCK_NOOVERWRITE;
        if (g_dwVBOffset + count > VB_SIZE) {
            g_dwVBOffset = 0;
            // Going back to 0 would overwrite vertices that may still be in use; the discard lets
            // the driver supply other memory while the old contents are drawn.
            flags = D3DLOCK_DISCARD;
        }
        POINTVERTEX* pVertices;
        if (FAILED(g_pParticleVB->Lock(g_dwVBOffset * sizeof(POINTVERTEX), count * sizeof(POINTVERTEX),
                                       (void**)&pVertices, flags)))
            return E_FAIL;
        // Both counters advance here: j within the locked range, i through all the particles,
        // which is also what ends the outer loop.
        for (DWORD j = 0; j < count; j++, i++) {
            const PARTICLE& p = g_particles[i];
            pVertices[j].v = D3DXVECTOR3(p.fRadius * cosf(p.fAngle), p.fRadius * sinf(p.fAngle), 0.0f);
            pVertices[j].color = p.color;
        }
        g_pParticleVB->Unlock();
        // The first vertex is the batch's own offset, so the offset may be advanced only after the
        // draw.
        if (FAILED(g_pd3dDevice->DrawPrimitive(D3DPT_POINTLIST, g_dwVBOffset, count))) return E_FAIL;
        g_dwVBOffset += count;
    }
    return S_OK;
}

void Render() {
    // Set on the first call only, so the first frame sees almost no elapsed time and not the time
    // since the system started.
    static DWORD dwLastTime = timeGetTime();
    const DWORD dwNow = timeGetTime();
    // The difference is taken in unsigned arithmetic and stays right when the millisecond counter
    // wraps: from 0xFFFFFFF0 to 0x10 is 32.
    UpdateParticles((dwNow - dwLastTime) * 0.001f);
    dwLastTime = dwNow;

    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(16, 16, 16), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;

    D3DXMATRIX matWorld, matView, matProj;
    D3DXMatrixIdentity(&matWorld);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &matWorld);
    D3DXVECTOR3 vEye(0.0f, 0.0f, -4.0f), vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);

    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The sprites overlap and are summed, so none should hide another through the depth buffer.
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // Source and destination are added in full and clamp at 255. The sum does not depend on the
    // order of drawing, so the particles need no sorting.
    g_pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Stretches the whole texture over each point; otherwise a point would take a single texture
    // coordinate for all its pixels.
    g_pd3dDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    // With scaling enabled this is in world units, not pixels. It applies to vertices without a
    // size of their own, which here means the rings.
    g_pd3dDevice->SetRenderState(D3DRS_POINTSIZE, FtoDW(0.5f));
    g_pd3dDevice->SetRenderState(D3DRS_POINTSIZE_MIN, FtoDW(0.0f));
    g_pd3dDevice->SetRenderState(D3DRS_POINTSCALE_A, FtoDW(0.0f));
    g_pd3dDevice->SetRenderState(D3DRS_POINTSCALE_B, FtoDW(0.0f));
    // The size on screen is the viewport's height times the size, divided by the root of A + B*d +
    // C*d*d. With only C set that is height * size / d: in a 128-pixel viewport the middle spark,
    // 4 away, is 128 * 1 / 4 = 32 pixels across.
    g_pd3dDevice->SetRenderState(D3DRS_POINTSCALE_C, FtoDW(1.0f));
    g_pd3dDevice->SetTexture(0, g_pParticleTexture);
    // The texture's colour is multiplied by the vertex colour, so one texture serves red, green,
    // blue and the sparks.
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);

    RenderParticles();
    g_pd3dDevice->SetStreamSource(0, g_pSparkVB, 0, sizeof(SPARKVERTEX));
    // This format includes D3DFVF_PSIZE, so the size in each vertex replaces D3DRS_POINTSIZE; the
    // blending and scaling set above still apply.
    g_pd3dDevice->SetFVF(D3DFVF_SPARKVERTEX);
    g_pd3dDevice->DrawPrimitive(D3DPT_POINTLIST, 0, 2);

    g_pd3dDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    g_pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

INT WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, INT) {
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, hInst, NULL, NULL, NULL, NULL, "Particles", NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 128, 128};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("Particles", "Point sprite particles", WS_OVERLAPPEDWINDOW, 100, 100, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    if (FAILED(InitD3D(hWnd)) || FAILED(InitParticles())) {
        // The failed step may have left some objects created and others NULL, and Cleanup copes
        // with both.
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
    // MsgProc only posts the quit message, so everything is released here, after the last call of
    // Render.
    Cleanup();
    UnregisterClass("Particles", hInst);
    return 0;
}
