// HLSL compiled for the device tests: the code as the device takes it and its constant table
// read back, so a test sets each uniform at the register the table names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../d3d9/fixture.h"
#include "hlsl.h"
#include "sm2.h"

namespace device_hlsl {

// The pixel shader that passes the vertex colour through.
inline const char* const kPassColour = "float4 main(float4 c : COLOR0) : COLOR { return c; }";

inline std::vector<DWORD> compile(const char* source, const char* profile, sm2::ConstantTable* table) {
    hlsl::Options o;
    o.profile = profile;
    o.entry = "main";
    hlsl::Result r = hlsl::compile(source, "test.hlsl", o);
    EXPECT_TRUE(r.ok) << r.messages;
    const uint32_t* data;
    size_t bytes;
    std::string why;
    if (r.ok && sm2::find_constant_table(r.code.data(), r.code.size() * 4, &data, &bytes)) {
        EXPECT_TRUE(sm2::read_constant_table(data, bytes, table, &why)) << why;
    }
    return std::vector<DWORD>(r.code.begin(), r.code.end());
}

inline const sm2::ConstantInfo* find(const sm2::ConstantTable& t, const char* name) {
    for (const sm2::ConstantInfo& c : t.constants)
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace device_hlsl
