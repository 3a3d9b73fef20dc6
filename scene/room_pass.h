// The room pass: walls and floor with their decals and normal maps.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

void RenderRoom();

// Binds `texture` to the sampler `name` of the shader that `table` describes. `stage`
// is the running stage of the pass: a sampler's register replaces it, any other
// constant leaves it, and the texture goes to whatever stage results.
void BindSampler(ID3DXConstantTable* table, LPCSTR name, IDirect3DTexture9* texture, UINT& stage);

// Set a uniform by name; a name the shader lacks is skipped.
void SetMatrixConstant(ID3DXConstantTable* table, LPCSTR name, const D3DXMATRIX& value);
void SetVectorConstant(ID3DXConstantTable* table, LPCSTR name, const D3DXVECTOR4& value);
void SetFloatConstant(ID3DXConstantTable* table, LPCSTR name, float value);
