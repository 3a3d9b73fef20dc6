// The literal pool: def registers shared by the literals that fit them, so that a program
// that needs nearly every constant register does not lose one to a literal held twice.
#include <cmath>

#include "hlsl_test_util.h"

namespace {

using namespace hlsl_test;

int defs(const Compiled& c) {
    int n = 0;
    for (const sm2::Instruction& ins : c.program.instructions) n += ins.op == sm2::Opcode::Def;
    return n;
}

bool vs(const std::string& profile) { return profile == "vs_2_0"; }

std::string shader(const std::string& profile, const std::string& decls, const std::string& body) {
    return decls + " float4 main(float4 p : " + (vs(profile) ? "POSITION) : POSITION" : "TEXCOORD0) : COLOR") + " { " +
           body + " }";
}

TEST(Literals, SharedWhereTheyAreAlreadyHeld) {
    struct Row {
        const char* name;
        const char* decls;  // "N" in it: the uniforms that leave room for the literals alone
        const char* body;
        int vs_defs, ps_defs;
        F4 (*want)(const F4& p, const std::vector<float>& c, int last);
    } rows[] = {
        // sincos's constants (two registers, with 1 and 0.5 in them) and the range reduction's
        // 3, 1/2pi, 2pi and -pi in one more: the 0.5 it adds is sincos's
        {"a sine beside uniforms that take all but three registers", "float4 c[N];",
         "return sin(p * 3) + c[0] + c[N - 1];", 3, 3,
         [](const F4& p, const std::vector<float>& c, int last) {
             F4 r;
             for (int j = 0; j < 4; ++j) r[j] = std::sin(p[j] * 3) + c[j] + c[last * 4 + j];
             return r;
         }},
        // ps_2_0 reads a vector literal only at its own components: (1e-7, 2e-7) at xy and
        // (0, 1) at zw share one register
        {"two vector literals at different components", "", "return float4(p.x * 0.0000001, p.x * 0.0000002, 0, 1);", 1,
         1,
         [](const F4& p, const std::vector<float>&, int) {
             return F4{p[0] * 1e-7f, p[0] * 2e-7f, 0, 1};
         }},
        // vs_2_0 reads one c# register an instruction: add oPos.xyz, v0, c0 / mov oPos.w, c0
        // is as short as a mad by (1, 1, 1, 0) after a mov of c0, and needs no def; ps_2_0
        // keeps the single mad
        {"a vector with a literal 0 added to a uniform", "float4 c[1];", "return float4(p.xyz, 0) + c[0];", 0, 1,
         [](const F4& p, const std::vector<float>& c, int) {
             return F4{p[0] + c[0], p[1] + c[1], p[2] + c[2], c[3]};
         }},
    };
    for (const Row& r : rows)
        for (const char* profile : {"vs_2_0", "ps_2_0"}) {
            SCOPED_TRACE(std::string(r.name) + " " + profile);
            const int defs_wanted = vs(profile) ? r.vs_defs : r.ps_defs;
            const int count = (vs(profile) ? sm2::kVsConsts20 : sm2::kPsConsts20) - defs_wanted;
            std::string decls = r.decls, body = r.body;
            for (std::string* s : {&decls, &body})
                for (size_t at; (at = s->find('N')) != std::string::npos;) s->replace(at, 1, std::to_string(count));
            Compiled c = compile(shader(profile, decls, body), profile);
            ASSERT_TRUE(c.ok) << c.result.messages;
            EXPECT_EQ(defs(c), defs_wanted) << listing(c);
            sm2::Inputs in;
            const F4 p = {0.25f, -0.5f, 1.5f, 2};
            std::vector<float> regs;
            for (int k = 0; k < count * 4; ++k) regs.push_back(0.125f * (k % 13) - 0.5f);
            if (!decls.empty()) set(in, c.table, "c", regs);
            for (int j = 0; j < 4; ++j) (vs(profile) ? in.v[0] : in.t[0])[j] = p[j];
            sm2::Outputs out = run(c, in);
            EXPECT_TRUE(near4(f4(vs(profile) ? out.pos : out.color[0]), r.want(p, regs, count - 1), 1e-3f));
        }
}

}  // namespace
