// Shared between the D3DX shader files: buffers that own a copy of their bytes, and constant
// tables read from a shader's code.
#pragma once

#include <d3dx9.h>

#include <cstddef>

namespace d3dx9 {

// A new buffer holding a copy of `size` bytes (zeros when data is NULL); NULL when out of memory.
ID3DXBuffer* new_buffer(const void* data, size_t size);

// The constant table of a shader's token stream: D3DXERR_INVALIDDATA when it has none or it
// does not read.
HRESULT new_constant_table(const DWORD* code, ID3DXConstantTable** table);

}  // namespace d3dx9
