// The constant-table reader over arbitrary bytes. A table it reads must write back into a
// table that reads as the same.
#include "fuzz.h"
#include "sm2.h"

ORV_FUZZ_TARGET {
  fuzz::Bytes in(data, size);
  sm2::ConstantTable t;
  std::string why;
  if (!sm2::read_constant_table(in.get(), in.size, &t, &why)) {
    fuzz::check(!why.empty(), "a refused table has no reason");
    return 0;
  }
  std::vector<uint32_t> words = sm2::write_constant_table(t);
  sm2::ConstantTable back;
  fuzz::check(sm2::read_constant_table(words.data(), words.size() * 4, &back, &why),
              "the written table does not read: " + why);
  fuzz::check(back == t, "the written table reads as another");
  return 0;
}
