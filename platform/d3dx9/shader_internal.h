// Shared between the D3DX shader files: buffers that own a copy of their bytes, and constant
// tables read from a shader's code.
#pragma once

#include <d3dx9.h>

#include <cstddef>
#include <memory>
#include <string>

#include "hlsl.h"

namespace d3dx9 {

// A new buffer holding a copy of `size` bytes (zeros when data is NULL); NULL when out of memory.
ID3DXBuffer* new_buffer(const void* data, size_t size);

// The constant table of a shader's token stream: D3DXERR_INVALIDDATA when it has none or it
// does not read.
HRESULT new_constant_table(const DWORD* code, ID3DXConstantTable** table);

// Compiles one entry of HLSL source as D3DXCompileShader does, for the effects, without a
// journal line of its own; `file` is where #include looks beside (NULL from memory).
HRESULT compile_shader(const std::string& source, const std::string& name, const D3DXMACRO* defines,
                       ID3DXInclude* include, const char* entry, const char* profile, DWORD flags,
                       ID3DXBuffer** code, ID3DXBuffer** errors, const char* file);

// For the effects: the same #include resolution the compile entry points use.
std::unique_ptr<hlsl::IncludeHandler> new_include_handler(ID3DXInclude* include, const char* file);

// The whole of a file; false when it cannot be opened or read.
bool read_whole_file(const char* path, std::string* text);

}  // namespace d3dx9
