// What the front end records of an effect file for the D3DX effect: techniques (those of
// fxgroups too) with their names and annotations, passes with each state's name, index and
// value as written, sampler states, globals' annotations and shader variables.
#include <gtest/gtest.h>

#include "compiler.h"

namespace {

const char* const kEffect = R"(
float4x4 Wvp : WorldViewProjection < string UIName = "wvp"; float UIMin = -2; >;
texture Diffuse;
sampler2D S = sampler_state { Texture = <Diffuse>; MinFilter = Linear; AddressU = (Clamp); };
sampler2D T { Texture = (Diffuse); };
float4 VS(float4 p : POSITION, uniform bool lit) : POSITION { return p; }
float4 PS() : COLOR { return 1; }
PixelShader Shared = compile ps_2_0 PS();
technique First < int Order = 3; string Note = "a" "b"; > {
    pass P0 < float4 Tint = float4(1, 0.5, 0, -1); > {
        VertexShader = compile vs_2_0 VS(true);
        PixelShader = (Shared);
        CullMode = CCW;
        ColorWriteEnable = Red | Green;
        AlphaRef = 0x80;
        DepthBias = -0.5;
        Texture[2] = <Diffuse>;
        ZEnable = true;
    }
    pass { VertexShader = NULL; }
}
fxgroup G { technique11 Inner { pass Q { } } }
)";

TEST(EffectRecord, TechniquesPassesAndStatesAreRecordedAsWritten) {
    hlsl::Program program;
    hlsl::Diagnostics diag;
    ASSERT_TRUE(hlsl::parse_effect(kEffect, "fx", hlsl::Options{}, program, diag)) << diag.text;
    const hlsl::Effect& fx = program.effect;
    ASSERT_EQ(fx.techniques.size(), 2u);
    const hlsl::FxTechnique& t = fx.techniques[0];
    EXPECT_EQ(t.name, "First");
    ASSERT_EQ(t.annotations.size(), 2u);
    EXPECT_EQ(t.annotations[0].name, "Order");
    EXPECT_EQ(t.annotations[0].type.base, hlsl::Type::Int);
    // Annotation numbers are held as doubles whatever the declared type; the int is told apart by
    // type.base.
    EXPECT_EQ(t.annotations[0].value.numbers, std::vector<double>{3});
    EXPECT_EQ(t.annotations[1].value.kind, hlsl::FxValue::String);
    // Adjacent string literals are joined into one value, as in C.
    EXPECT_EQ(t.annotations[1].value.text, "ab");
    // A technique inside an fxgroup joins the same flat list, in source order and without the
    // group's name.
    EXPECT_EQ(fx.techniques[1].name, "Inner");
    EXPECT_EQ(fx.techniques[1].passes.at(0).name, "Q");

    ASSERT_EQ(t.passes.size(), 2u);
    const hlsl::FxPass& p = t.passes[0];
    EXPECT_EQ(p.name, "P0");
    ASSERT_EQ(p.annotations.size(), 1u);
    EXPECT_EQ(p.annotations[0].value.kind, hlsl::FxValue::Number);
    // The float4(...) constructor is flattened to its four components, with the minus sign folded
    // into the last.
    EXPECT_EQ(p.annotations[0].value.numbers, (std::vector<double>{1, 0.5, 0, -1}));
    // An index of -1 stands for a state written without brackets. What text holds depends on the
    // kind: the function for Compile, the identifier for Word, the variable for Reference, and
    // nothing for Number.
    struct Row {
        const char* name;
        int index;
        hlsl::FxValue::Kind kind;
        const char* text;
        std::vector<double> numbers;
    };
    // Rows follow the order of the states in P0. Values are normalised a little: 0x80 becomes 128,
    // true becomes the number 1, and Red | Green loses its spaces.
    const Row rows[] = {
        {"VertexShader", -1, hlsl::FxValue::Compile, "VS", {}},
        {"PixelShader", -1, hlsl::FxValue::Word, "Shared", {}},
        {"CullMode", -1, hlsl::FxValue::Word, "CCW", {}},
        {"ColorWriteEnable", -1, hlsl::FxValue::Word, "Red|Green", {}},
        {"AlphaRef", -1, hlsl::FxValue::Number, "", {128}},
        {"DepthBias", -1, hlsl::FxValue::Number, "", {-0.5}},
        {"Texture", 2, hlsl::FxValue::Reference, "Diffuse", {}},
        {"ZEnable", -1, hlsl::FxValue::Number, "", {1}},
    };
    // This must stop the test on a mismatch, because the loop below indexes rows by the number of
    // recorded states.
    ASSERT_EQ(p.states.size(), sizeof rows / sizeof rows[0]);
    for (size_t k = 0; k < p.states.size(); ++k) {
        const hlsl::FxState& st = p.states[k];
        SCOPED_TRACE(rows[k].name);
        EXPECT_EQ(st.name, rows[k].name);
        EXPECT_EQ(st.index, rows[k].index);
        EXPECT_EQ(st.value.kind, rows[k].kind);
        EXPECT_EQ(st.value.text, rows[k].text);
        EXPECT_EQ(st.value.numbers, rows[k].numbers);
    }
    EXPECT_EQ(p.states[0].value.profile, "vs_2_0");
    // Arguments of a compile are kept as source text, not as evaluated values.
    EXPECT_EQ(p.states[0].value.arg_texts, std::vector<std::string>{"true"});
    EXPECT_EQ(p.states[1].pos.line, 12);
    EXPECT_EQ(t.passes[1].name, "");
    EXPECT_EQ(t.passes[1].states.at(0).value.kind, hlsl::FxValue::Null);

    // The pass records just the word Shared; the compile behind it is found by looking that name
    // up in fx.shaders.
    ASSERT_EQ(fx.shaders.count("Shared"), 1u);
    EXPECT_EQ(fx.shaders.at("Shared").kind, hlsl::FxValue::Compile);
    EXPECT_EQ(fx.shaders.at("Shared").text, "PS");
}

TEST(EffectRecord, GlobalsKeepTheirAnnotationsAndSamplersTheirStates) {
    hlsl::Program program;
    hlsl::Diagnostics diag;
    ASSERT_TRUE(hlsl::parse_effect(kEffect, "fx", hlsl::Options{}, program, diag)) << diag.text;
    // Annotations and sampler states are keyed by the Var pointer, not by name, so the test first
    // maps names to the pointers held in program.globals.
    std::map<std::string, const hlsl::Var*> globals;
    for (const hlsl::Var* v : program.globals) globals[v->name] = v;
    const auto& notes = program.effect.annotations.at(globals.at("Wvp"));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].value.text, "wvp");
    EXPECT_EQ(notes[1].value.numbers, std::vector<double>{-2});
    EXPECT_EQ(globals.at("Wvp")->semantic, "WorldViewProjection");

    // S uses the sampler_state form and T bare braces, yet both end up in the same map with the
    // same kind of records.
    const auto& s = program.effect.sampler_states.at(globals.at("S"));
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].name, "Texture");
    EXPECT_EQ(s[0].value.kind, hlsl::FxValue::Reference);
    EXPECT_EQ(s[1].value.text, "Linear");
    EXPECT_EQ(s[2].value.kind, hlsl::FxValue::Word);  // (Clamp)
    EXPECT_EQ(s[2].value.text, "Clamp");
    const auto& t = program.effect.sampler_states.at(globals.at("T"));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].value.text, "Diffuse");
    // A global without annotations has no entry at all, rather than an empty list.
    EXPECT_EQ(program.effect.annotations.count(globals.at("Diffuse")), 0u);
}

}  // namespace
