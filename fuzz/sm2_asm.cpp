// The assembler over arbitrary text. Whatever it accepts must decode, and the listing of the
// decoded program must assemble into the same instructions again.
#include <string_view>

#include "fuzz.h"
#include "sm2.h"

ORV_FUZZ_TARGET {
  fuzz::Bytes text(data, size);
  sm2::AsmResult r =
      sm2::assemble(std::string_view(reinterpret_cast<const char*>(text.get()), size), "fuzz.asm");
  if (!r.ok()) {
    fuzz::check(r.tokens.empty() && !r.messages.empty(), "a failed assembly left tokens or no message");
    return 0;
  }
  sm2::Program p;
  std::string why;
  fuzz::check(sm2::decode(r.tokens.data(), r.tokens.size() * 4, &p, &why),
              "assembled tokens do not decode: " + why);
  std::string listing = sm2::disassemble(p);
  sm2::AsmResult again = sm2::assemble(listing, "listing.asm");
  fuzz::check(again.ok(), "the listing does not assemble:\n" + listing + again.messages);
  sm2::Program q;
  fuzz::check(sm2::decode(again.tokens.data(), again.tokens.size() * 4, &q, &why),
              "the listing's tokens do not decode: " + why);
  fuzz::check(p.version == q.version && p.instructions == q.instructions,
              "the listing assembles into other instructions:\n" + listing);
  sm2::validate(r.tokens.data(), r.tokens.size() * 4, &why);
  return 0;
}
