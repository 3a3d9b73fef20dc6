// What the fuzz targets share: the libFuzzer entry point's signature, a copy of the input in
// a buffer of exactly its size (so that AddressSanitizer sees a read one byte past the end),
// and the check that turns a broken property into a crash libFuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define ORV_FUZZ_TARGET extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)

namespace fuzz {

// The input as 32-bit words, in a heap block of size / 4 words; the byte count handed on is
// the input's own, so a reader that rounds it up reads past the block.
struct Words {
  std::unique_ptr<uint32_t[]> words;
  size_t bytes = 0;
  Words(const uint8_t* data, size_t size) : words(new uint32_t[size / 4]), bytes(size) {
    if (size >= 4) std::memcpy(words.get(), data, size / 4 * 4);
  }
  const uint32_t* get() const { return words.get(); }
};

// The input as bytes in a block of exactly its size.
struct Bytes {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
  Bytes(const uint8_t* data, size_t n) : bytes(new uint8_t[n ? n : 1]), size(n) {
    if (n) std::memcpy(bytes.get(), data, n);
  }
  const uint8_t* get() const { return bytes.get(); }
};

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::abort();
}

inline void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

}  // namespace fuzz
