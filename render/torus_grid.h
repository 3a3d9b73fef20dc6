// The torus's parameter grid: one triangle strip of (s, t) pairs per row.
#pragma once

#include <d3d9.h>

struct TorusGridVertex {
    float s;
    float t;
};

// The demo's grid, built by the room geometry's last step and drawn by the torus pass. Each
// row is its own strip: 2 × (columns + 1) vertices, 2 × columns triangles.
const int torusGridRows = 20;
const int torusGridColumns = 30;
const int torusStripVertices = 2 * (torusGridColumns + 1);
const int torusStripTriangles = 2 * torusGridColumns;

extern IDirect3DVertexBuffer9* torusVertexBuffer;

HRESULT BuildTorusGrid(int rows, int columns);
