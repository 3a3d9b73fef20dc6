// The vertex declarations, the four shaders and their constant tables.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

// All ten start null and stay null past a failed step; ReleaseObjects releases and nulls them
// again.
extern IDirect3DVertexDeclaration9* roomDeclaration;
extern IDirect3DVertexShader9* roomVertexShader;
extern ID3DXConstantTable* roomVertexConstants;
extern IDirect3DPixelShader9* roomPixelShader;
extern ID3DXConstantTable* roomPixelConstants;
extern IDirect3DVertexDeclaration9* torusDeclaration;
extern IDirect3DVertexShader9* torusVertexShader;
extern ID3DXConstantTable* torusVertexConstants;
extern IDirect3DPixelShader9* torusPixelShader;
extern ID3DXConstantTable* torusPixelConstants;

// Needs the device, and ends by calling CreateTorusShaders, so start-up calls only this one.
HRESULT CreateShaderPrograms();
HRESULT CreateTorusShaders();
