// Helpers shared by the sm2 tests: assemble a text that must be correct.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sm2.h"

inline std::vector<uint32_t> must_assemble(const std::string& text) {
    sm2::AsmResult r = sm2::assemble(text, "test.asm");
    EXPECT_TRUE(r.ok()) << r.messages << "in:\n" << text;
    return r.tokens;
}

inline sm2::Program must_decode(const std::vector<uint32_t>& tokens) {
    sm2::Program p;
    std::string why;
    EXPECT_TRUE(sm2::decode(tokens.data(), tokens.size() * 4, &p, &why)) << why;
    return p;
}
