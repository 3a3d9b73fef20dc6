// The vocabulary of Direct3D 9 shader bytecode: versions, register types, modifiers,
// declaration usages and the one opcode table that every stage of this library (and the
// GLSL translation of the device) reads.
//
// Usage:
//   sm2::Version v = sm2::kVS_2_0;                   // v.token() == 0xFFFE0200
//   const sm2::OpcodeInfo* info = sm2::opcode_info(sm2::Opcode::Mad);
//   info->name == "mad", info->dsts == 1, info->srcs == 3, sm2::valid_in(sm2::Opcode::Mad, v)
//   sm2::find_opcode("texld")                         // -> info of Opcode::Tex
//   #define NAME(id, name, ...) name,  SM2_OPCODES(NAME)  // walk the table yourself
// All numeric values are those of the Direct3D 9 token format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sm2 {

enum class ShaderType : uint8_t { Vertex, Pixel };

// A shader version as its token carries it: vs_2_x is 2.1, the *_sw profiles have minor 0xFF.
struct Version {
    ShaderType type = ShaderType::Vertex;
    uint8_t major = 2;
    uint8_t minor = 0;

    uint32_t token() const {
        return (type == ShaderType::Vertex ? 0xFFFE0000u : 0xFFFF0000u) | (uint32_t(major) << 8) | minor;
    }
    bool is_vertex() const { return type == ShaderType::Vertex; }
    bool is_pixel() const { return type == ShaderType::Pixel; }
    bool operator==(const Version&) const = default;
    std::string name() const;  // "vs_2_0", "ps_2_x", "vs_2_sw", "ps_1_4", "vs_3_0"
};

inline constexpr Version kVS_2_0{ShaderType::Vertex, 2, 0};
inline constexpr Version kPS_2_0{ShaderType::Pixel, 2, 0};

// Reads a version token; false if the word is not one of the known versions.
bool version_from_token(uint32_t token, Version* out);
// Reads a profile name ("vs_2_0", "ps_2_x", "vs_1_1", "ps_3_0" …); false if unknown.
bool version_from_name(std::string_view name, Version* out);

// Profiles as a bit set, for the opcode table.
enum Profile : uint16_t {
    kVS11 = 1 << 0,
    kVS20 = 1 << 1,
    kVS2X = 1 << 2,  // vs_2_x and vs_2_sw
    kVS30 = 1 << 3,
    kPS1X = 1 << 4,  // ps_1_1 to ps_1_4
    kPS20 = 1 << 5,
    kPS2X = 1 << 6,
    kPS30 = 1 << 7,
};
uint16_t profile_of(const Version& v);

// D3DSHADER_PARAM_REGISTER_TYPE. Addr/Texture and TexCrdOut/Output share a number:
// which one is meant depends on the shader type (and version).
enum class RegType : uint8_t {
    Temp = 0,
    Input = 1,
    Const = 2,
    Addr = 3,
    Texture = 3,
    RastOut = 4,
    AttrOut = 5,
    TexCrdOut = 6,
    Output = 6,
    ConstInt = 7,
    ColorOut = 8,
    DepthOut = 9,
    Sampler = 10,
    Const2 = 11,
    Const3 = 12,
    Const4 = 13,
    ConstBool = 14,
    Loop = 15,
    TempFloat16 = 16,
    MiscType = 17,
    Label = 18,
    Predicate = 19,
};

// Register numbers of RegType::RastOut.
enum RastOut : uint32_t { kRastPosition = 0, kRastFog = 1, kRastPointSize = 2 };

// Source modifiers (D3DSHADER_PARAM_SRCMOD_TYPE).
enum class SrcMod : uint8_t {
    None = 0,
    Neg = 1,
    Bias = 2,
    BiasNeg = 3,
    Sign = 4,
    SignNeg = 5,
    Comp = 6,
    X2 = 7,
    X2Neg = 8,
    Dz = 9,
    Dw = 10,
    Abs = 11,
    AbsNeg = 12,
    Not = 13,
};

// Result modifiers of a destination, as bits (D3DSPDM_*).
enum DstMod : uint8_t { kSaturate = 1, kPartialPrecision = 2, kCentroid = 4 };

// Write mask bits and swizzles. A swizzle holds two bits per component, x in bits 0-1.
enum Mask : uint8_t { kMaskX = 1, kMaskY = 2, kMaskZ = 4, kMaskW = 8, kMaskAll = 15 };
constexpr uint8_t swizzle(int x, int y, int z, int w) {
    return uint8_t((x & 3) | (y & 3) << 2 | (z & 3) << 4 | (w & 3) << 6);
}
inline constexpr uint8_t kNoSwizzle = swizzle(0, 1, 2, 3);  // 0xE4
constexpr int swizzle_component(uint8_t swz, int i) { return (swz >> (2 * i)) & 3; }
constexpr uint8_t replicate(int c) { return swizzle(c, c, c, c); }

// D3DDECLUSAGE.
enum class DeclUsage : uint8_t {
    Position = 0,
    BlendWeight = 1,
    BlendIndices = 2,
    Normal = 3,
    PSize = 4,
    Texcoord = 5,
    Tangent = 6,
    Binormal = 7,
    TessFactor = 8,
    PositionT = 9,
    Color = 10,
    Fog = 11,
    Depth = 12,
    Sample = 13,
};
const char* usage_name(DeclUsage u);  // "position", "texcoord" … as in dcl_texcoord1

// D3DSAMPLER_TEXTURE_TYPE, as the value of bits 27-30 of a sampler's dcl token.
enum class TextureType : uint8_t { Unknown = 0, Tex2D = 2, Cube = 3, Volume = 4 };

// Comparisons of ifc, breakc and setp (instruction token bits 16-18).
enum class Comparison : uint8_t { None = 0, Gt = 1, Eq = 2, Ge = 3, Lt = 4, Ne = 5, Le = 6 };

// Controls of Opcode::Tex (instruction token bits 16-23): texldp and texldb.
enum TexControl : uint8_t { kTexProject = 1, kTexBias = 2 };

// Bit layout of the tokens.
namespace tok {
inline constexpr uint32_t kEnd = 0x0000FFFF;
inline constexpr uint32_t kOpcodeMask = 0x0000FFFF;
inline constexpr uint32_t kCommentOpcode = 0xFFFE;
inline constexpr uint32_t kCommentSizeShift = 16;
inline constexpr uint32_t kCommentSizeMask = 0x7FFF0000;
inline constexpr uint32_t kControlShift = 16;
inline constexpr uint32_t kControlMask = 0x00FF0000;
inline constexpr uint32_t kLengthShift = 24;
inline constexpr uint32_t kLengthMask = 0x0F000000;
inline constexpr uint32_t kPredicated = 0x10000000;
inline constexpr uint32_t kCoissue = 0x40000000;
inline constexpr uint32_t kParam = 0x80000000;  // set in every operand token
inline constexpr uint32_t kRegNumMask = 0x000007FF;
inline constexpr uint32_t kRegTypeMask = 0x70000000;  // type bits 0-2
inline constexpr uint32_t kRegTypeShift = 28;
inline constexpr uint32_t kRegTypeMask2 = 0x00001800;  // type bits 3-4
inline constexpr uint32_t kRegTypeShift2 = 8;
inline constexpr uint32_t kRelative = 0x00002000;
inline constexpr uint32_t kWriteMaskShift = 16;
inline constexpr uint32_t kDstModShift = 20;
inline constexpr uint32_t kDstShiftShift = 24;
inline constexpr uint32_t kSwizzleShift = 16;
inline constexpr uint32_t kSrcModShift = 24;
inline constexpr uint32_t kUsageMask = 0x0000001F;
inline constexpr uint32_t kUsageIndexShift = 16;
inline constexpr uint32_t kUsageIndexMask = 0x000F0000;
inline constexpr uint32_t kTextureTypeShift = 27;
inline constexpr uint32_t kTextureTypeMask = 0x78000000;
}  // namespace tok

// How an instruction counts against the slot limits and what the validator expects of it.
enum class OpKind : uint8_t { Arith, Texture, Flow, Setup };

// The opcode table: X(Id, "name", code, dst operands, src operands, profiles, slots, kind).
// Operand counts are those of the 2_0 form; operand_counts() gives other versions' forms.
// dcl, def, defi and defb carry extra words (the dcl token, the literal values) that are
// not operands. Slots are the documented instruction-slot cost of the 2_0 form.
#define SM2_V_ALL (sm2::kVS11 | sm2::kVS20 | sm2::kVS2X | sm2::kVS30)
#define SM2_V_2UP (sm2::kVS20 | sm2::kVS2X | sm2::kVS30)
#define SM2_V_2XUP (sm2::kVS2X | sm2::kVS30)
#define SM2_P_ALL (sm2::kPS1X | sm2::kPS20 | sm2::kPS2X | sm2::kPS30)
#define SM2_P_2UP (sm2::kPS20 | sm2::kPS2X | sm2::kPS30)
#define SM2_P_2XUP (sm2::kPS2X | sm2::kPS30)
#define SM2_OPCODES(X)                                                 \
    X(Nop, "nop", 0, 0, 0, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Mov, "mov", 1, 1, 1, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Add, "add", 2, 1, 2, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Sub, "sub", 3, 1, 2, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Mad, "mad", 4, 1, 3, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Mul, "mul", 5, 1, 2, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Rcp, "rcp", 6, 1, 1, SM2_V_ALL | SM2_P_2UP, 1, Arith)            \
    X(Rsq, "rsq", 7, 1, 1, SM2_V_ALL | SM2_P_2UP, 1, Arith)            \
    X(Dp3, "dp3", 8, 1, 2, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Dp4, "dp4", 9, 1, 2, SM2_V_ALL | SM2_P_ALL, 1, Arith)            \
    X(Min, "min", 10, 1, 2, SM2_V_ALL | SM2_P_2UP, 1, Arith)           \
    X(Max, "max", 11, 1, 2, SM2_V_ALL | SM2_P_2UP, 1, Arith)           \
    X(Slt, "slt", 12, 1, 2, SM2_V_ALL, 1, Arith)                       \
    X(Sge, "sge", 13, 1, 2, SM2_V_ALL, 1, Arith)                       \
    X(Exp, "exp", 14, 1, 1, SM2_V_ALL | SM2_P_2UP, 1, Arith)           \
    X(Log, "log", 15, 1, 1, SM2_V_ALL | SM2_P_2UP, 1, Arith)           \
    X(Lit, "lit", 16, 1, 1, SM2_V_ALL, 3, Arith)                       \
    X(Dst, "dst", 17, 1, 2, SM2_V_ALL, 1, Arith)                       \
    X(Lrp, "lrp", 18, 1, 3, SM2_V_2UP | SM2_P_ALL, 2, Arith)           \
    X(Frc, "frc", 19, 1, 1, SM2_V_ALL | SM2_P_2UP, 1, Arith)           \
    X(M4x4, "m4x4", 20, 1, 2, SM2_V_ALL | SM2_P_2UP, 4, Arith)         \
    X(M4x3, "m4x3", 21, 1, 2, SM2_V_ALL | SM2_P_2UP, 3, Arith)         \
    X(M3x4, "m3x4", 22, 1, 2, SM2_V_ALL | SM2_P_2UP, 4, Arith)         \
    X(M3x3, "m3x3", 23, 1, 2, SM2_V_ALL | SM2_P_2UP, 3, Arith)         \
    X(M3x2, "m3x2", 24, 1, 2, SM2_V_ALL | SM2_P_2UP, 2, Arith)         \
    X(Call, "call", 25, 0, 1, SM2_V_2UP | SM2_P_2XUP, 2, Flow)         \
    X(Callnz, "callnz", 26, 0, 2, SM2_V_2UP | SM2_P_2XUP, 3, Flow)     \
    X(Loop, "loop", 27, 0, 2, SM2_V_2UP | sm2::kPS30, 3, Flow)         \
    X(Ret, "ret", 28, 0, 0, SM2_V_2UP | SM2_P_2XUP, 1, Flow)           \
    X(Endloop, "endloop", 29, 0, 0, SM2_V_2UP | sm2::kPS30, 2, Flow)   \
    X(Label, "label", 30, 0, 1, SM2_V_2UP | SM2_P_2XUP, 0, Flow)       \
    X(Dcl, "dcl", 31, 1, 0, SM2_V_ALL | SM2_P_2UP, 0, Setup)           \
    X(Pow, "pow", 32, 1, 2, SM2_V_2UP | SM2_P_2UP, 3, Arith)           \
    X(Crs, "crs", 33, 1, 2, SM2_V_2UP | SM2_P_2UP, 2, Arith)           \
    X(Sgn, "sgn", 34, 1, 3, SM2_V_2UP, 3, Arith)                       \
    X(Abs, "abs", 35, 1, 1, SM2_V_2UP | SM2_P_2UP, 1, Arith)           \
    X(Nrm, "nrm", 36, 1, 1, SM2_V_2UP | SM2_P_2UP, 3, Arith)           \
    X(Sincos, "sincos", 37, 1, 3, SM2_V_2UP | SM2_P_2UP, 8, Arith)     \
    X(Rep, "rep", 38, 0, 1, SM2_V_2UP | SM2_P_2XUP, 3, Flow)           \
    X(Endrep, "endrep", 39, 0, 0, SM2_V_2UP | SM2_P_2XUP, 2, Flow)     \
    X(If, "if", 40, 0, 1, SM2_V_2UP | SM2_P_2XUP, 3, Flow)             \
    X(Ifc, "ifc", 41, 0, 2, SM2_V_2XUP | SM2_P_2XUP, 3, Flow)          \
    X(Else, "else", 42, 0, 0, SM2_V_2UP | SM2_P_2XUP, 1, Flow)         \
    X(Endif, "endif", 43, 0, 0, SM2_V_2UP | SM2_P_2XUP, 1, Flow)       \
    X(Break, "break", 44, 0, 0, SM2_V_2XUP | SM2_P_2XUP, 1, Flow)      \
    X(Breakc, "breakc", 45, 0, 2, SM2_V_2XUP | SM2_P_2XUP, 3, Flow)    \
    X(Mova, "mova", 46, 1, 1, SM2_V_2UP, 1, Arith)                     \
    X(Defb, "defb", 47, 1, 0, SM2_V_2UP | SM2_P_2XUP, 0, Setup)        \
    X(Defi, "defi", 48, 1, 0, SM2_V_2UP | SM2_P_2XUP, 0, Setup)        \
    X(Texcoord, "texcoord", 64, 1, 0, sm2::kPS1X, 1, Texture)          \
    X(Texkill, "texkill", 65, 1, 0, SM2_P_ALL, 1, Texture)             \
    X(Tex, "texld", 66, 1, 2, SM2_P_ALL, 1, Texture)                   \
    X(Texbem, "texbem", 67, 1, 1, sm2::kPS1X, 1, Texture)              \
    X(Texbeml, "texbeml", 68, 1, 1, sm2::kPS1X, 1, Texture)            \
    X(Texreg2ar, "texreg2ar", 69, 1, 1, sm2::kPS1X, 1, Texture)        \
    X(Texreg2gb, "texreg2gb", 70, 1, 1, sm2::kPS1X, 1, Texture)        \
    X(Texm3x2pad, "texm3x2pad", 71, 1, 1, sm2::kPS1X, 1, Texture)      \
    X(Texm3x2tex, "texm3x2tex", 72, 1, 1, sm2::kPS1X, 1, Texture)      \
    X(Texm3x3pad, "texm3x3pad", 73, 1, 1, sm2::kPS1X, 1, Texture)      \
    X(Texm3x3tex, "texm3x3tex", 74, 1, 1, sm2::kPS1X, 1, Texture)      \
    X(Texm3x3spec, "texm3x3spec", 76, 1, 2, sm2::kPS1X, 1, Texture)    \
    X(Texm3x3vspec, "texm3x3vspec", 77, 1, 1, sm2::kPS1X, 1, Texture)  \
    X(Expp, "expp", 78, 1, 1, SM2_V_ALL, 1, Arith)                     \
    X(Logp, "logp", 79, 1, 1, SM2_V_ALL, 1, Arith)                     \
    X(Cnd, "cnd", 80, 1, 3, sm2::kPS1X, 1, Arith)                      \
    X(Def, "def", 81, 1, 0, SM2_V_ALL | SM2_P_ALL, 0, Setup)           \
    X(Texreg2rgb, "texreg2rgb", 82, 1, 1, sm2::kPS1X, 1, Texture)      \
    X(Texdp3tex, "texdp3tex", 83, 1, 1, sm2::kPS1X, 1, Texture)        \
    X(Texm3x2depth, "texm3x2depth", 84, 1, 1, sm2::kPS1X, 1, Texture)  \
    X(Texdp3, "texdp3", 85, 1, 1, sm2::kPS1X, 1, Texture)              \
    X(Texm3x3, "texm3x3", 86, 1, 1, sm2::kPS1X, 1, Texture)            \
    X(Texdepth, "texdepth", 87, 1, 0, sm2::kPS1X, 1, Texture)          \
    X(Cmp, "cmp", 88, 1, 3, SM2_P_ALL, 1, Arith)                       \
    X(Bem, "bem", 89, 1, 2, sm2::kPS1X, 2, Arith)                      \
    X(Dp2add, "dp2add", 90, 1, 3, SM2_P_2UP, 2, Arith)                 \
    X(Dsx, "dsx", 91, 1, 1, SM2_P_2XUP, 2, Arith)                      \
    X(Dsy, "dsy", 92, 1, 1, SM2_P_2XUP, 2, Arith)                      \
    X(Texldd, "texldd", 93, 1, 4, SM2_P_2XUP, 3, Texture)              \
    X(Setp, "setp", 94, 1, 2, SM2_V_2XUP | SM2_P_2XUP, 1, Arith)       \
    X(Texldl, "texldl", 95, 1, 2, sm2::kVS30 | sm2::kPS30, 2, Texture) \
    X(Breakp, "breakp", 96, 0, 1, SM2_V_2XUP | SM2_P_2XUP, 3, Flow)    \
    X(Phase, "phase", 0xFFFD, 0, 0, sm2::kPS1X, 0, Setup)

enum class Opcode : uint16_t {
#define SM2_OPCODE_ENUM(id, name, code, dsts, srcs, profiles, slots, kind) id = code,
    SM2_OPCODES(SM2_OPCODE_ENUM)
#undef SM2_OPCODE_ENUM
};

struct OpcodeInfo {
    Opcode op;
    const char* name;
    uint8_t dsts;
    uint8_t srcs;
    uint16_t profiles;
    uint8_t slots;
    OpKind kind;
};

const OpcodeInfo* opcode_info(Opcode op);              // nullptr for a code outside the table
const OpcodeInfo* opcode_info(uint32_t code);          // the low 16 bits of an instruction token
const OpcodeInfo* find_opcode(std::string_view name);  // also "texldp", "texldb" -> Tex
bool valid_in(Opcode op, const Version& v);

// The operand shape of an opcode in a given version (sincos has one source in 3_0, tex
// none in ps_1_1 to ps_1_3 …). False for an opcode outside the table.
bool operand_counts(Opcode op, const Version& v, int* dsts, int* srcs);

// "r", "v", "c", "a"/"t", "oPos" … the prefix of a register name in assembly.
std::string register_name(RegType type, uint32_t index, const Version& v);

}  // namespace sm2
