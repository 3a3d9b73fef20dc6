// The room's faces, each two triangles with one whole copy of its images: u grows to
// the right and v downward as seen from inside, and the tangent points along u. The
// corners run counter-clockwise seen from inside, so the room shows only with culling
// off.
#include "render/room_geometry.h"

#include <string.h>

#include "render/device.h"
#include "render/torus_grid.h"

const RoomVertex wallVertices[18] = {
    // Left wall, x = 0.
    {0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1},
    {0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0},
    {0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0},
    {0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1},
    {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1},
    // Back wall, z = 1.
    {0, 1, 1, 0, 0, -1, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, -1, 1, 0, 0, 0, 1, 0, 1},
    {1, 1, 1, 0, 0, -1, 1, 0, 0, 1, 0, 1, 0},
    {1, 1, 1, 0, 0, -1, 1, 0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 0, -1, 1, 0, 0, 0, 1, 0, 1},
    {1, 0, 1, 0, 0, -1, 1, 0, 0, 1, 1, 1, 1},
    // Right wall, x = 1.
    {1, 1, 1, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0},
    {1, 0, 0, -1, 0, 0, 0, 0, -1, 1, 1, 1, 1},
    {1, 1, 0, -1, 0, 0, 0, 0, -1, 1, 0, 1, 0},
    {1, 0, 0, -1, 0, 0, 0, 0, -1, 1, 1, 1, 1},
    {1, 1, 1, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0},
    {1, 0, 1, -1, 0, 0, 0, 0, -1, 0, 1, 0, 1},
};

const RoomVertex floorVertices[6] = {
    {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1},
    {1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 1},
    {1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1},
    {1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0},
};

IDirect3DVertexBuffer9* wallVertexBuffer = NULL;
IDirect3DVertexBuffer9* floorVertexBuffer = NULL;

// A failed creation is reported; a failed lock ends the stage silently.
static HRESULT CreateFilledBuffer(const void* vertices, UINT length, IDirect3DVertexBuffer9** buffer) {
    if (FAILED(device->CreateVertexBuffer(length, 0, 0, D3DPOOL_MANAGED, buffer, NULL))) {
        MessageBoxA(NULL, "Could not create vertex buffer", "Nimbrel.exe", MB_OK);
        return E_FAIL;
    }
    void* data;
    if (FAILED((*buffer)->Lock(0, length, &data, 0))) return E_FAIL;
    memcpy(data, vertices, length);
    (*buffer)->Unlock();
    return S_OK;
}

HRESULT CreateRoomGeometry() {
    if (FAILED(CreateFilledBuffer(wallVertices, sizeof(wallVertices), &wallVertexBuffer)))
        return E_FAIL;
    if (FAILED(CreateFilledBuffer(floorVertices, sizeof(floorVertices), &floorVertexBuffer)))
        return E_FAIL;
    return BuildTorusGrid(torusGridRows, torusGridColumns);
}
