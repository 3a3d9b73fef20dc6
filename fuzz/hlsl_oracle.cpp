// The compiler's values against the oracle of tests/hlsl/oracle.h: the input is a seed (its
// first eight bytes, little-endian; bit 0 of the ninth chooses ps_2_0 over vs_2_0, bit 1
// row-major matrices), from which the oracle makes a program and its outputs. A program the
// compiler refuses for anything but registers or slots, or one whose outputs differ from the
// oracle's, is a fault.
#include <d3dx9shader.h>

#include "fuzz.h"
#include "oracle.h"

ORV_FUZZ_TARGET {
    uint64_t seed = 0;
    for (size_t i = 0; i < 8 && i < size; ++i) seed |= static_cast<uint64_t>(data[i]) << (8 * i);
    const uint8_t options = size > 8 ? data[8] : 0;
    oracle::Program p = oracle::generate(seed, options & 1);
    oracle::Report r = oracle::check(p, options & 2 ? D3DXSHADER_PACKMATRIX_ROWMAJOR : 0);
    fuzz::check(r.verdict != oracle::Verdict::Refused && r.verdict != oracle::Verdict::Mismatch,
                "seed " + std::to_string(seed) + ": " + r.text + "\n" + p.source);
    return 0;
}
