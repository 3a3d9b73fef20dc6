// Helpers of the compiler tests: compile a source, set its uniforms by name through the
// constant table it carries, and run it in the reference interpreter.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "hlsl.h"
#include "sm2.h"

namespace hlsl_test {

using F4 = std::array<float, 4>;

// What one compile leaves for a test to look at. When the source is rejected, ok stays false and
// only result has been filled, so a test checks ok before it reads program or table.
struct Compiled {
    hlsl::Result result;
    sm2::Program program;
    sm2::ConstantTable table;
    bool ok = false;
};

inline Compiled compile(const std::string& source, const std::string& profile,
                        std::vector<hlsl::Macro> macros = {}, const std::string& entry = "main",
                        uint32_t flags = 0) {
    Compiled c;
    hlsl::Options o;
    o.profile = profile;
    o.entry = entry;
    o.flags = flags;
    o.macros = std::move(macros);
    c.result = hlsl::compile(source, "test.hlsl", o);
    if (!c.result.ok) return c;
    std::string why;
    // The code is held in 32-bit words while these calls take a size in bytes, hence the * 4.
    // Validation also fills c.program, which run executes later.
    EXPECT_EQ(sm2::validate(c.result.code.data(), c.result.code.size() * 4, &why, &c.program), S_OK) << why;
    const uint32_t* data;
    size_t bytes;
    EXPECT_TRUE(sm2::find_constant_table(c.result.code.data(), c.result.code.size() * 4, &data, &bytes));
    EXPECT_TRUE(sm2::read_constant_table(data, bytes, &c.table, &why)) << why;
    c.ok = true;
    return c;
}

inline const sm2::ConstantInfo* find(const sm2::ConstantTable& t, const std::string& name) {
    for (const sm2::ConstantInfo& c : t.constants)
        if (c.name == name) return &c;
    // A missing name gives null. A found entry points into t itself, so it must not outlive the
    // table.
    return nullptr;
}

// Sets a float uniform from its logical value (matrices row by row), as SetMatrix and
// SetFloatArray leave it in the registers. A name the table lacks is skipped.
inline void set(sm2::Inputs& in, const sm2::ConstantTable& t, const std::string& name, const std::vector<float>& v) {
    const sm2::ConstantInfo* c = find(t, name);
    if (!c) return;
    const sm2::TypeInfo& ty = c->type;
    size_t i = 0;
    // Registers that one array element spans: one per column or per row for a matrix, otherwise
    // one. A float4x3 held by columns takes 3, so element 2 starts at c->index + 6.
    unsigned per_elem = ty.cls == sm2::ParamClass::MatrixColumns ? ty.columns : ty.cls == sm2::ParamClass::MatrixRows ? ty.rows : 1;
    for (unsigned e = 0; e < ty.elements; ++e)
        for (unsigned r = 0; r < ty.rows; ++r)
            for (unsigned col = 0; col < ty.columns && i < v.size(); ++col, ++i) {
                unsigned reg = c->index + e * per_elem, comp;
                if (ty.cls == sm2::ParamClass::MatrixColumns) {
                    // Held by columns, the row-by-row values are transposed on the way in: row 3,
                    // column 1 lands in component 3 of the element's second register.
                    reg += col;
                    comp = r;
                } else if (ty.cls == sm2::ParamClass::MatrixRows) {
                    reg += r;
                    comp = col;
                } else {
                    comp = col;
                }
                in.c[reg][comp] = v[i];
            }
}

inline F4 f4(const sm2::Vec4& v) { return {v[0], v[1], v[2], v[3]}; }

inline sm2::Outputs run(const Compiled& c, const sm2::Inputs& in) {
    sm2::Outputs out;
    std::string why;
    EXPECT_TRUE(sm2::execute(c.program, in, &out, &why)) << why;
    return out;
}

inline ::testing::AssertionResult near4(const F4& got, const F4& want, float tol = 1e-4f) {
    for (int i = 0; i < 4; ++i) {
        // The tolerance is relative above 1 and absolute below it: at the default tol a wanted 50
        // allows 0.005, a wanted 0 allows 0.0001.
        float scale = std::max(1.0f, std::fabs(want[i]));
        // Written as a negated <= so that a NaN, which fails every ordered comparison, counts as a
        // mismatch.
        if (!(std::fabs(got[i] - want[i]) <= tol * scale))
            return ::testing::AssertionFailure()
                   << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", " << got[3] << "), want ("
                   << want[0] << ", " << want[1] << ", " << want[2] << ", " << want[3] << ")";
    }
    return ::testing::AssertionSuccess();
}

inline std::string listing(const Compiled& c) {
    std::string text, why;
    sm2::disassemble(c.result.code.data(), c.result.code.size() * 4, &text, &why);
    return text;
}

}  // namespace hlsl_test
