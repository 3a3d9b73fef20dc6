// Flattened branches: the select after them computes only the lanes whose two sides differ once
// the identities are seen (x - 0 on one side is x), and still gives each lane its side's value,
// unrolled, in a rep loop where a side is the variable as it came in, and in both profiles.
#include "differential.h"
#include "hlsl_test_util.h"

namespace {

struct Profiled {
    const char* profile;
    const char* out;  // the output semantic
};
const Profiled kProfiles[] = {{"vs_2_0", "POSITION"}, {"ps_2_0", "COLOR"}};

hlsl_test::F4 output(const hlsl_test::Compiled& c, const std::string& profile, const sm2::Inputs& in) {
    sm2::Outputs out = hlsl_test::run(c, in);
    return hlsl_test::f4(profile == "vs_2_0" ? out.pos : out.color[0]);
}

int slots(const hlsl_test::Compiled& c) { return sm2::count_slots(c.program).total; }

// One iteration's if adds zero on its other side (s.y -= 0.5 * i at i = 0).
TEST(Select, UnrolledBranchesThatSubtractZeroOnOneSide) {
    const float scale[4] = {0.1f, 0.5f, 0.9f, 2.0f};
    const hlsl_test::F4 inputs[] = {{0.6f, 3, 5, 7}, {0.05f, -1, 2, 4}, {1.5f, 0.25f, -2, 8}};
    for (const Profiled& p : kProfiles)
        for (int count = 1; count <= 3; ++count) {
            SCOPED_TRACE(std::string(p.profile) + " count " + std::to_string(count));
            const std::string source =
                "float Scale[4]; float4 P;\nfloat4 main() : " + std::string(p.out) +
                " {\n  float4 s = P;\n  [unroll] for (int i = 0; i < " + std::to_string(count) +
                "; i++) {\n    if (P.x > Scale[i]) s.x += 1;\n    else s.y -= 0.5 * i;\n    s.zw = s.wz;\n  }\n"
                "  return s;\n}\n";
            hlsl_test::Compiled c = hlsl_test::compile(source, p.profile);
            ASSERT_TRUE(c.ok) << c.result.messages;
            for (const hlsl_test::F4& v : inputs) {
                sm2::Inputs in;
                hlsl_test::set(in, c.table, "Scale", {scale[0], scale[1], scale[2], scale[3]});
                hlsl_test::set(in, c.table, "P", {v[0], v[1], v[2], v[3]});
                hlsl_test::F4 want = v;
                for (int i = 0; i < count; ++i) {
                    if (v[0] > scale[i]) want[0] += 1;
                    else want[1] -= 0.5f * static_cast<float>(i);
                    std::swap(want[2], want[3]);
                }
                EXPECT_TRUE(hlsl_test::near4(output(c, p.profile, in), want)) << hlsl_test::listing(c);
            }
            hlsl::Options o;
            o.profile = p.profile;
            differential::Report r = differential::check(source, o);
            EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
        }
}

// Both arms one value once x - 0 and x * 1 are read as x: the branch costs nothing, and the
// lanes that do differ are still chosen by the condition.
TEST(Select, ArmsThatAreOneValueCostNothing) {
    struct Row {
        const char* name;
        const char* branch;  // on r = P, with k the condition's threshold
        const char* plain;   // what it amounts to
    } rows[] = {
        {"every lane", "if (P.x > k) r.y = P.y - 0; else r.y = P.y * 1;", ""},
        {"one lane of two", "if (P.x > k) { r.y = P.y - 0; r.z += 2; } else r.y = P.y;",
         "r.z = P.x > k ? r.z + 2 : r.z;"},
    };
    const hlsl_test::F4 inputs[] = {{0.75f, 3, 5, 7}, {0.25f, -1, 2, 4}};
    for (const Profiled& p : kProfiles)
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(p.profile) + " " + row.name);
            auto source = [&](const char* body) {
                return "float4 P; float k;\nfloat4 main() : " + std::string(p.out) + " {\n  float4 r = P;\n  " + body +
                       "\n  return r;\n}\n";
            };
            hlsl_test::Compiled c = hlsl_test::compile(source(row.branch), p.profile);
            hlsl_test::Compiled plain = hlsl_test::compile(source(row.plain), p.profile);
            ASSERT_TRUE(c.ok && plain.ok) << c.result.messages << plain.result.messages;
            EXPECT_LE(slots(c), slots(plain)) << hlsl_test::listing(c) << hlsl_test::listing(plain);
            for (const hlsl_test::F4& v : inputs) {
                sm2::Inputs in;
                hlsl_test::set(in, c.table, "P", {v[0], v[1], v[2], v[3]});
                hlsl_test::set(in, c.table, "k", {0.5f});
                hlsl_test::F4 want = v;
                if (row.plain[0] && v[0] > 0.5f) want[2] += 2;
                EXPECT_TRUE(hlsl_test::near4(output(c, p.profile, in), want)) << hlsl_test::listing(c);
            }
        }
}

// A variable wider than four lanes is selected four lanes to an instruction: the lanes that turn
// out alike leave the rest packed together, as if they had never been assigned.
TEST(Select, WideVariablesPackTheLanesStillToCompute) {
    const hlsl_test::F4 inputs[] = {{0.75f, 3, 5, 7}, {0.25f, -1, 2, 4}};
    for (const Profiled& p : kProfiles) {
        SCOPED_TRACE(p.profile);
        auto source = [&](const char* extra) {
            return "float4 P, Q; float k;\nfloat4 main() : " + std::string(p.out) +
                   " {\n  float4 m[2] = {P, Q};\n  if (P.x > k) { m[0] += 1; m[1].x += 1; " + extra +
                   " }\n  return m[0] * 2 + m[1];\n}\n";
        };
        hlsl_test::Compiled c = hlsl_test::compile(source("m[0].y = P.y - 0;"), p.profile);
        hlsl_test::Compiled plain = hlsl_test::compile(source("m[0].y = P.y;"), p.profile);
        ASSERT_TRUE(c.ok && plain.ok) << c.result.messages << plain.result.messages;
        EXPECT_LE(slots(c), slots(plain)) << hlsl_test::listing(c) << hlsl_test::listing(plain);
        for (const hlsl_test::F4& v : inputs) {
            sm2::Inputs in;
            hlsl_test::set(in, c.table, "P", {v[0], v[1], v[2], v[3]});
            hlsl_test::set(in, c.table, "Q", {v[3], v[2], v[1], v[0]});
            hlsl_test::set(in, c.table, "k", {0.5f});
            hlsl_test::F4 m0 = v, m1 = {v[3], v[2], v[1], v[0]};
            if (v[0] > 0.5f) {
                m0 = {v[0] + 1, v[1], v[2] + 1, v[3] + 1};
                m1[0] += 1;
            }
            const hlsl_test::F4 want = {m0[0] * 2 + m1[0], m0[1] * 2 + m1[1], m0[2] * 2 + m1[2], m0[3] * 2 + m1[3]};
            EXPECT_TRUE(hlsl_test::near4(output(c, p.profile, in), want)) << hlsl_test::listing(c);
        }
    }
}

// In a rep loop a side that is the variable as it came in reads the phi: the carry at the end
// of the body must still take each lane's chosen value, before any other phi takes its next.
TEST(Select, SidesThatAreTheCarriedVariableInARepLoop) {
    const char* const bodies[] = {
        "if (p.x > i) b = b - 0; else b = b * 1; a = a + b;",
        "float2 t = a; if (p.x > i) { a.x = a.x - 0; a.y += 1; } else a.y = a.y * 1; b = t.x + b;",
        "float2 t = a; if (p.x > i) a = float2(b, a.y - 0); else a.x = b * 1; b = t.y;",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string source = std::string(
                                       "int n;\nfloat4 main(float4 p : POSITION) : POSITION {\n"
                                       "  float2 a = p.xy; float b = p.z;\n"
                                       "  for (int i = 0; i < n; i++) { ") +
                                   body + " }\n  return float4(a, b, p.w); }";
        hlsl::Options o;
        o.profile = "vs_2_0";
        differential::Report r = differential::check(source, o);
        EXPECT_EQ(r.verdict, differential::Verdict::Same) << r.text;
        hlsl_test::Compiled c = hlsl_test::compile(source, "vs_2_0");
        ASSERT_TRUE(c.ok) << c.result.messages;
        EXPECT_NE(hlsl_test::listing(c).find("rep i0"), std::string::npos) << hlsl_test::listing(c);
    }
}

}  // namespace
