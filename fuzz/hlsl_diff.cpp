// The compiler's optimisations over arbitrary programs, read as: one byte of options (bit 0:
// ps_2_0 rather than vs_2_0, bit 1: row-major matrices, bit 2: IEEE strictness), then the
// source. What compiles both optimised and unoptimised must give the same outputs in the
// interpreter on the same inputs, as tests/hlsl/differential.h defines "the same".
#include <string>

#include <d3dx9shader.h>

#include "differential.h"
#include "fuzz.h"

ORV_FUZZ_TARGET {
    if (size == 0) return 0;
    const uint8_t options = data[0];
    hlsl::Options o;
    o.profile = options & 1 ? "ps_2_0" : "vs_2_0";
    o.flags = (options & 2 ? D3DXSHADER_PACKMATRIX_ROWMAJOR : 0) | (options & 4 ? D3DXSHADER_IEEE_STRICTNESS : 0);
    std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
    differential::Report r = differential::check(source, o, 4);
    fuzz::check(r.verdict != differential::Verdict::Differ, "optimised and unoptimised differ: " + r.text);
    return 0;
}
