// The decoded form of a shader: a Program is the version, the instructions with their
// destination and source operands, the declarations, the literal constants and the comment
// blocks, in stream order. decode() reads tokens into it, encode() writes it back, and
// validate() applies the rules of vs_1_1, ps_1_1 to ps_1_4, vs_2_0, ps_2_0, vs_2_x and ps_2_x
// that CreateVertexShader and CreatePixelShader enforce; 2_x code within the caps of a device.
//
// Usage:
//   sm2::Program p; std::string why;
//   if (sm2::validate(tokens, size_in_bytes, &why, &p) != S_OK) return D3DERR_INVALIDCALL;
//   for (const sm2::Instruction& ins : p.instructions) {
//     if (ins.op == sm2::Opcode::Dcl) ...ins.decl.usage, ins.dst.reg...
//     if (ins.op == sm2::Opcode::Def) ...ins.def_float(0..3)...
//     ...ins.dst (if ins.has_dst), ins.src[0 .. ins.num_src-1]...
//   }
//   size_t n = sm2::stream_size(tokens, max_bytes);  // bytes up to and including the end token
// Every reader is bounded by the byte size given and never reads past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <windows.h>

#include "sm2_opcodes.h"

namespace sm2 {

// D3DERR_INVALIDCALL, the result of a stream that fails validation.
inline constexpr HRESULT kInvalidCall = HRESULT(0x8876086Cu);

struct Reg {
    RegType type = RegType::Temp;
    uint32_t index = 0;
    bool operator==(const Reg&) const = default;
};

// Relative addressing: c[a0.x + n]. In 2_0 the address register is a separate token after
// the operand; in vs_1_1 it is always a0.x and has no token.
struct Relative {
    bool used = false;
    Reg reg{RegType::Addr, 0};
    uint8_t component = 0;  // 0..3, the component of reg that is added
    bool operator==(const Relative&) const = default;
};

struct Src {
    Reg reg;
    uint8_t swizzle = kNoSwizzle;
    SrcMod mod = SrcMod::None;
    Relative rel;
    bool operator==(const Src&) const = default;
};

struct Dst {
    Reg reg;
    uint8_t mask = kMaskAll;
    uint8_t mods = 0;  // DstMod bits
    int8_t shift = 0;  // ps_1_x result shift, -8..7
    Relative rel;
    bool operator==(const Dst&) const = default;
};

// The dcl token: usage and index for inputs (and 3_0 outputs), the texture type for samplers.
// ps_2_0 declares t# and v# with a dcl token of zero usage.
struct Decl {
    DeclUsage usage = DeclUsage::Position;
    uint8_t usage_index = 0;
    TextureType texture = TextureType::Unknown;
    bool operator==(const Decl&) const = default;
};

struct Instruction {
    Opcode op = Opcode::Nop;
    uint8_t control = 0;  // instruction token bits 16-23: Comparison, or TexControl bits
    bool predicated = false;
    bool coissue = false;
    bool has_dst = false;
    Dst dst;
    uint8_t num_src = 0;
    Src src[4];
    Src predicate;             // when predicated: the p0 operand
    Decl decl;                 // dcl
    uint32_t literal[4] = {};  // def: four floats' bits; defi: four ints; defb: literal[0]
    uint32_t offset = 0;       // index of the instruction token in the stream (0 = version)

    float def_float(int i) const;
    int32_t def_int(int i) const { return int32_t(literal[i]); }
    bool def_bool() const { return literal[0] != 0; }
    Comparison comparison() const { return Comparison(control & 7); }
    bool operator==(const Instruction& o) const;  // compares everything but offset
};

// A comment block: its words (the first is usually a FOURCC such as 'CTAB') and the index of
// the instruction it precedes.
struct Comment {
    size_t before = 0;
    uint32_t offset = 0;
    std::vector<uint32_t> words;
    uint32_t fourcc() const { return words.empty() ? 0 : words[0]; }
};

struct Program {
    Version version;
    std::vector<Instruction> instructions;
    std::vector<Comment> comments;
    size_t token_count = 0;  // of the decoded stream, version and end token included

    const Comment* find_comment(uint32_t fourcc) const;
};

// Decodes a token stream of any known version up to its end token. False, with a reason,
// for an unknown version or opcode, a length field that disagrees with the operands, a
// reserved bit set, or a stream that ends (or runs past `bytes`) before the end token.
bool decode(const uint32_t* tokens, size_t bytes, Program* out, std::string* reason);

// Writes the tokens of a program (version token, comments, instructions, end token).
std::vector<uint32_t> encode(const Program& program);

// What 2_x code (vs_2_x, ps_2_x) may use on a device: its D3DVSHADERCAPS2_0 or
// D3DPSHADERCAPS2_0, with the same meaning and ranges.
struct Caps2x {
    uint32_t caps = 0;           // the kPs2x* bits (pixel) or kVs2xPredication (vertex)
    int dynamic_flow_depth = 0;  // 0 or 24: nesting of if_comp, if p0, break_comp, breakp
    int temps = 12;              // 12 to 32
    int static_flow_depth = 0;   // nesting of rep and call (pixel 0 to 4, vertex 1 to 4)
    int instruction_slots = 96;  // pixel: 96 to 512; vertex code has its 256
};
inline constexpr uint32_t kPs2xArbitrarySwizzle = 1u << 0;
inline constexpr uint32_t kPs2xGradients = 1u << 1;  // dsx, dsy, texldd
inline constexpr uint32_t kPs2xPredication = 1u << 2;
inline constexpr uint32_t kPs2xNoDependentReadLimit = 1u << 3;
inline constexpr uint32_t kPs2xNoTextureLimit = 1u << 4;
inline constexpr uint32_t kVs2xPredication = 1u << 0;
// What this runtime's devices report: OpenGL 3.3 runs every 2_x feature.
inline constexpr Caps2x kRuntimePs2x{kPs2xArbitrarySwizzle | kPs2xGradients | kPs2xPredication |
                                         kPs2xNoDependentReadLimit | kPs2xNoTextureLimit,
                                     24, 32, 4, 512};
inline constexpr Caps2x kRuntimeVs2x{kVs2xPredication, 24, 32, 4, 256};

// Decodes and checks a stream against the rules of its version (vs_1_1, ps_1_1 to ps_1_4,
// vs_2_0, ps_2_0, and vs_2_x and ps_2_x within this runtime's caps; other versions are
// rejected as not supported). S_OK, or kInvalidCall with the reason.
HRESULT validate(const uint32_t* tokens, size_t bytes, std::string* reason, Program* out = nullptr);
// The same rules over an already decoded program.
HRESULT validate(const Program& program, std::string* reason);
// The same, 2_x code checked against the caps given (the caps of the other shader type and
// of 2_0 and 1_x code are not read).
HRESULT validate(const Program& program, const Caps2x& pixel, const Caps2x& vertex, std::string* reason);

// Bytes from the version token up to and including the end token, found without reading past
// max_bytes; 0 if there is no end token within them. It checks no more than it needs to step
// from token to token: validate() or decode() the stream it gives.
size_t stream_size(const uint32_t* tokens, size_t max_bytes);

// Slot counts of a program, as the validator counts them (ps: arithmetic and texture apart).
struct SlotCount {
    int total = 0;
    int arithmetic = 0;
    int texture = 0;
};
SlotCount count_slots(const Program& program);

// The 2_0 limits the validator enforces, for whatever must stay within them.
inline constexpr int kTemps20 = 12;         // r0-r11 in both profiles
inline constexpr int kVsConsts20 = 256;     // c0-c255
inline constexpr int kPsConsts20 = 32;      // c0-c31
inline constexpr int kSamplers20 = 16;      // s0-s15
inline constexpr int kVsIntConsts20 = 16;   // i0-i15
inline constexpr int kVsStaticFlow20 = 16;  // rep, loop, if, else, call and callnz in all
inline constexpr int kVsSlots20 = 256;
inline constexpr int kPsArithmeticSlots20 = 64;
inline constexpr int kPsTextureSlots20 = 32;
inline constexpr int kPsDependentOrders20 = 4;  // texture instructions of order 0 to 3
inline constexpr int kMaxTemps = 32;            // r0-r31, the most any 2_x device has
inline constexpr int kTextureSlots2x = 32;      // ps_2_x without kPs2xNoTextureLimit

// The ps_2_0 count of dependent reads, by register, as the texld documentation defines it: a
// texture instruction is of first order when its coordinate is a temp or its destination was
// written before, and one order above any texture instruction whose result reaches the
// registers it reads or overwrites. Feed it the instructions in order.
class DependentReads {
public:
    DependentReads() {
        for (int& o : order_) o = -1;
    }
    // The order `ins` would have if it is a texture instruction (texld, texldp, texldb); -1 for
    // any other.
    int order_of(const Instruction& ins) const;
    void record(const Instruction& ins);
    // The highest order of texture instruction whose result reached temp r (-1: none).
    int temp_order(uint32_t r) const { return r < kMaxTemps ? order_[r] : -1; }
    bool written(uint32_t r) const { return r < kMaxTemps && written_[r]; }

private:
    int order_[kMaxTemps];
    bool written_[kMaxTemps] = {};
};

}  // namespace sm2
