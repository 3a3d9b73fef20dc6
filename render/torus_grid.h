// The torus's parameter grid: one triangle strip of (s, t) pairs per row.
#pragma once

#include <d3d9.h>

struct TorusGridVertex {
    float s;
    float t;
};

extern IDirect3DVertexBuffer9* torusVertexBuffer;

HRESULT BuildTorusGrid(int rows, int columns);
