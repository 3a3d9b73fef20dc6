// The room: three walls and a floor of the unit cube, as two static vertex buffers.
#pragma once

#include <d3d9.h>

// Position, normal, tangent and two texture coordinate sets: 52 bytes.
struct RoomVertex {
    float x, y, z;
    float nx, ny, nz;
    float tx, ty, tz;
    float u1, v1;
    float u2, v2;
};

extern const RoomVertex wallVertices[18];
extern const RoomVertex floorVertices[6];
extern IDirect3DVertexBuffer9* wallVertexBuffer;
extern IDirect3DVertexBuffer9* floorVertexBuffer;

// Fills both room buffers, then builds the torus grid.
HRESULT CreateRoomGeometry();
