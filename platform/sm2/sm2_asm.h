// Shader assembly text: the assembler (D3DXAssembleShader's engine) and the disassembler
// (D3DXDisassembleShader's). The listing the disassembler writes assembles back into the
// same instruction tokens.
//
// Usage:
//   sm2::AsmResult r = sm2::assemble(text, "shader.asm");
//   if (!r.ok()) fputs(r.messages.c_str(), stderr);   // "shader.asm(3): error X2000: …\n" …
//   else use(r.tokens);
//   std::string listing, why;
//   sm2::disassemble(r.tokens.data(), r.tokens.size() * 4, &listing, &why);
// Errors are collected, several per run, each on its own line; warnings use "warning X…".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sm2_program.h"

namespace sm2 {

struct AsmResult {
    std::vector<uint32_t> tokens;  // empty when there were errors
    std::string messages;          // errors and warnings, one per line
    int errors = 0;
    bool ok() const { return errors == 0; }
};

// Assembles any version's text into tokens (structure checked, not the vs_2_0/ps_2_0 rules;
// validate() the result for those). `name` is the file name used in messages.
AsmResult assemble(std::string_view source, std::string_view name);

// Writes the listing: the constant table as a comment header (when the stream has one), the
// version line and one instruction a line. False with a reason if the stream does not decode.
bool disassemble(const uint32_t* tokens, size_t bytes, std::string* listing, std::string* reason);
std::string disassemble(const Program& program);

// One instruction, as the listing writes it ("mad r0.xy, -r1.x, c2, r3_abs" …).
std::string format_instruction(const Instruction& ins, const Version& v);

}  // namespace sm2
