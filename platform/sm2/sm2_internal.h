// The one internal header of the sm2 library: what its stages share and nobody else needs.
// Each section names the file that exports it.
#pragma once

#include <cstring>
#include <string>

#include "sm2.h"

namespace sm2 {

// ---- decode.cpp --------------------------------------------------------------------
// Token helpers shared by the encoder, decoder and builder.
inline uint32_t reg_token(Reg r) {
    uint32_t t = uint32_t(r.type);
    return tok::kParam | ((t & 7) << tok::kRegTypeShift) | ((t & 0x18) << tok::kRegTypeShift2) |
           (r.index & tok::kRegNumMask);
}
inline Reg token_reg(uint32_t token) {
    uint32_t t =
        ((token & tok::kRegTypeMask) >> tok::kRegTypeShift) | ((token & tok::kRegTypeMask2) >> tok::kRegTypeShift2);
    return Reg{RegType(t), token & tok::kRegNumMask};
}
// Whether a source of this version carries a separate relative-address token.
inline bool has_relative_token(const Version& v) { return v.major >= 2; }

inline float bits_float(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
inline uint32_t float_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// ---- validate.cpp ------------------------------------------------------------------
// The size of one register file of a version, 0 when the version has no such file.
uint32_t register_count(RegType type, const Version& v);

// ---- validate_1x.cpp ---------------------------------------------------------------
// The rules of vs_1_1 and ps_1_1 to ps_1_4, which validate() hands those versions to.
HRESULT validate_1x(const Program& program, std::string* reason);

}  // namespace sm2
