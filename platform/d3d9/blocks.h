// DXT1 to DXT5 blocks: the compressed formats a texture may have. Their texels reach
// OpenGL decompressed (as D3DFMT_A8R8G8B8), so that every driver samples them alike.
#pragma once

#include <d3d9.h>

#include <cstdint>

namespace d3d9 {

// The bytes of one 4 × 4 block of a compressed format, 0 for any other format.
unsigned block_bytes(D3DFORMAT format);

// Decompresses the blocks of `rect` (whose corners are on block boundaries, or on the
// level's edge) of a level laid out in rows of blocks `pitch` bytes apart, into
// A8R8G8B8 texels, the rectangle's rows one after the other.
void decode_blocks(D3DFORMAT format, const BYTE* level, INT pitch, const RECT& rect, uint32_t* out);

}  // namespace d3d9
