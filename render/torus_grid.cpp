// The grid's values are index × reciprocal in single precision, not index ÷ count: the
// pair that closes strip i is then bit for bit the pair that opens strip i + 1, so
// neighbouring strips meet without cracks.
#include "render/torus_grid.h"

#include "render/device.h"

IDirect3DVertexBuffer9* torusVertexBuffer = NULL;

HRESULT BuildTorusGrid(int rows, int columns) {
    UINT length = rows * (columns + 1) * 2 * sizeof(TorusGridVertex);
    if (FAILED(device->CreateVertexBuffer(length, 0, 0, D3DPOOL_MANAGED, &torusVertexBuffer, NULL))) {
        MessageBoxA(NULL, "Could not create vertex buffer", "Nimbrel.exe", MB_OK);
        return E_FAIL;
    }
    TorusGridVertex* vertex;
    if (FAILED(torusVertexBuffer->Lock(0, 0, (void**)&vertex, 0))) {
        MessageBoxA(NULL, "Could not lock", "Nimbrel.exe", MB_OK);
        return E_FAIL;
    }
    const float rowStep = 1.0f / rows;
    const float columnStep = 1.0f / columns;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            vertex->s = j * columnStep;
            vertex->t = i * rowStep;
            ++vertex;
            vertex->s = j * columnStep;
            vertex->t = (i + 1) * rowStep;
            ++vertex;
        }
    }
    torusVertexBuffer->Unlock();
    return S_OK;
}
