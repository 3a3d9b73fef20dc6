// The bytecode readers over arbitrary words: decode, validate, the disassembler and the
// reference interpreter. A stream that decodes must encode back into its own tokens; a
// stream the validator accepts must disassemble into a listing that assembles into the same
// instructions, and run in the interpreter. (A stream that only decodes may name registers
// no listing can spell, such as oRast16.)
#include <cmath>

#include "fuzz.h"
#include "sm2.h"

namespace {

// What a listing cannot spell: the payload of a NaN literal (every NaN is "nan") and the
// value of a true boolean (any word but 0 is "true").
void forget_spellings(sm2::Program* p) {
  for (sm2::Instruction& ins : p->instructions) {
    if (ins.op == sm2::Opcode::Defb) ins.literal[0] = ins.literal[0] != 0;
    if (ins.op != sm2::Opcode::Def) continue;
    for (uint32_t& word : ins.literal) {
      if (std::isnan(ins.def_float(&word - ins.literal))) word = 0x7FC00000;
    }
  }
}

}  // namespace

ORV_FUZZ_TARGET {
  fuzz::Words in(data, size);
  sm2::Program p;
  std::string why;
  if (!sm2::decode(in.get(), in.bytes, &p, &why)) {
    fuzz::check(!why.empty(), "decode failed without a reason");
    fuzz::check(sm2::validate(in.get(), in.bytes, &why) != S_OK, "validate accepts what decode refuses");
    return 0;
  }
  fuzz::check(p.token_count * 4 <= in.bytes, "the decoded stream is longer than the input");
  fuzz::check(sm2::stream_size(in.get(), in.bytes) == p.token_count * 4, "stream_size disagrees with decode");
  std::vector<uint32_t> tokens = sm2::encode(p);
  fuzz::check(tokens.size() == p.token_count &&
                  std::memcmp(tokens.data(), in.get(), tokens.size() * 4) == 0,
              "encode does not give the decoded tokens back");

  std::string listing = sm2::disassemble(p);

  const uint32_t* table = nullptr;
  size_t table_bytes = 0;
  if (sm2::find_constant_table(in.get(), in.bytes, &table, &table_bytes)) {
    sm2::ConstantTable t;
    sm2::read_constant_table(table, table_bytes, &t, &why);
  }

  if (sm2::validate(p, &why) != S_OK) return 0;
  sm2::AsmResult again = sm2::assemble(listing, "listing.asm");
  fuzz::check(again.ok(), "the listing does not assemble:\n" + listing + again.messages);
  sm2::Program q;
  fuzz::check(sm2::decode(again.tokens.data(), again.tokens.size() * 4, &q, &why),
              "the listing's tokens do not decode: " + why);
  forget_spellings(&p);
  forget_spellings(&q);
  fuzz::check(p.version == q.version && p.instructions == q.instructions,
              "the listing assembles into other instructions:\n" + listing);

  sm2::Inputs inputs;
  for (int i = 0; i < 16; i++) inputs.v[i] = {{0.25f * i, 1, -2, 0.5f}};
  for (int i = 0; i < 8; i++) inputs.t[i] = {{0.5f, -0.5f, 1, 1}};
  inputs.emulate_partial_precision = size % 2;
  sm2::Outputs out;
  sm2::execute(p, inputs, &out, &why);
  return 0;
}
