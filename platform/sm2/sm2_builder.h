// The Builder is the one way to emit bytecode from code (the HLSL code generator uses it).
// It collects instructions in decoded form, checks each against the opcode table as it is
// added, and finish() encodes the stream and runs the validator over it, so what it hands
// back is a stream CreateVertexShader / CreatePixelShader accept, or nothing and a reason.
//
// Usage:
//   using namespace sm2;
//   Builder b(kVS_2_0);
//   b.constant_table(table);                                  // optional CTAB block
//   b.dcl(DeclUsage::Position, 0, dst(in(0)));                // dcl_position v0
//   b.def(4, 0.5f, 1, 0, 0);                                  // def c4, 0.5, 1, 0, 0
//   b.op(Opcode::M4x4, dst(rast(kRastPosition)), {src(in(0)), src(cf(0))});  // m4x4 oPos, v0, c0
//   b.op(Opcode::Mov, dst(attr_out(0)), {src(temp(0))});                     // mov oD0, r0
//   (result modifiers: dst(temp(0), kMaskAll, kSaturate) is mov_sat r0 … in ps_2_0; vs_2_0 has none)
//   b.op(Opcode::Mad, dst(temp(1), kMaskX), {src(temp(0), replicate(1), SrcMod::Neg), ...});
//   std::vector<uint32_t> code = b.finish();   // empty if anything was wrong: see b.error()
// Pixel shaders: b.dcl_input(dst(tex(0), kMaskX | kMaskY)); b.dcl_sampler(0, TextureType::Tex2D);
//   b.op(Opcode::Tex, dst(temp(0)), {src(tex(0)), src(sampler(0))});              // texld
//   b.op(Opcode::Tex, dst(temp(0)), {src(tex(0)), src(sampler(0))}, kTexProject); // texldp
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "sm2_ctab.h"
#include "sm2_program.h"

namespace sm2 {

// Register helpers. Names follow assembly: r# temp, v# input, c# float constant, i#, b#,
// a0, t# (ps texture coordinate), s# sampler, oPos/oFog/oPts (rast), oD# (attr), oT#
// (texcoord out), oC# (color out), oDepth, aL.
constexpr Reg temp(uint32_t n) { return {RegType::Temp, n}; }
constexpr Reg in(uint32_t n) { return {RegType::Input, n}; }
constexpr Reg cf(uint32_t n) { return {RegType::Const, n}; }
constexpr Reg ci(uint32_t n) { return {RegType::ConstInt, n}; }
constexpr Reg cb(uint32_t n) { return {RegType::ConstBool, n}; }
constexpr Reg addr(uint32_t n = 0) { return {RegType::Addr, n}; }
constexpr Reg tex(uint32_t n) { return {RegType::Texture, n}; }
constexpr Reg sampler(uint32_t n) { return {RegType::Sampler, n}; }
constexpr Reg rast(uint32_t n) { return {RegType::RastOut, n}; }
constexpr Reg attr_out(uint32_t n) { return {RegType::AttrOut, n}; }
constexpr Reg tex_out(uint32_t n) { return {RegType::TexCrdOut, n}; }
constexpr Reg out_color(uint32_t n) { return {RegType::ColorOut, n}; }
constexpr Reg out_depth() { return {RegType::DepthOut, 0}; }
constexpr Reg loop_counter() { return {RegType::Loop, 0}; }
constexpr Reg label(uint32_t n) { return {RegType::Label, n}; }

constexpr Src src(Reg r, uint8_t swz = kNoSwizzle, SrcMod mod = SrcMod::None) { return Src{r, swz, mod, {}}; }
// c[a0.component + base] (vs only)
constexpr Src src_relative(Reg base, int component, uint8_t swz = kNoSwizzle, SrcMod mod = SrcMod::None) {
    return Src{base, swz, mod, Relative{true, addr(0), uint8_t(component)}};
}
constexpr Dst dst(Reg r, uint8_t mask = kMaskAll, uint8_t mods = 0) { return Dst{r, mask, mods, 0, {}}; }

class Builder {
public:
    explicit Builder(Version version);

    // A raw comment block; words[0] is usually a FOURCC.
    void comment(std::span<const uint32_t> words);
    // The 'CTAB' comment block with the table written by write_constant_table().
    void constant_table(const ConstantTable& table);

    // dcl_<usage><index> of a vertex input (or a 3_0 input/output).
    void dcl(DeclUsage usage, uint8_t usage_index, const Dst& reg);
    // dcl of a ps_2_0 input: t# or v#, with the components used as the write mask.
    void dcl_input(const Dst& reg);
    // dcl_2d / dcl_cube / dcl_volume s#
    void dcl_sampler(uint32_t sampler_index, TextureType type);

    void def(uint32_t const_index, float x, float y, float z, float w);
    void defi(uint32_t int_index, int32_t x, int32_t y, int32_t z, int32_t w);
    void defb(uint32_t bool_index, bool value);

    // Any instruction of the table with a destination, or (second form) without one.
    // control carries a Comparison or TexControl bits.
    void op(Opcode op, const Dst& d, std::initializer_list<Src> srcs = {}, uint8_t control = 0);
    void op(Opcode op, std::initializer_list<Src> srcs = {}, uint8_t control = 0);

    // A decoded instruction as it is (the assembler and tests use this).
    void emit(const Instruction& ins);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }  // the first problem found
    size_t instruction_count() const { return program_.instructions.size(); }
    const Program& program() const { return program_; }

    // Encodes and validates. Empty with error() set if any step failed.
    std::vector<uint32_t> finish();

private:
    void fail(const std::string& message);
    Program program_;
    std::string error_;
};

}  // namespace sm2
