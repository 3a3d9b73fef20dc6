// ID3DXConstantTable as a program written for Windows relies on it: what the descriptions of
// elements and members say, where their defaults are, and what each Set call leaves in the
// device's registers when the call and the constant disagree in class, size or type.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../d3d9/fixture.h"
#include "sm2.h"

namespace {

// main reads every constant, and the arrays at their last element, because a compiler may leave
// unread constants out of the table and cut an array after the last element read. The flat
// initialiser of lit fills member by member: lit[0].a is 1, lit[0].b is 2 to 5, lit[1].a is 6 and
// lit[1].b is 7 to 10.
const char* const kShader = R"(
    float4 c[3];
    float f;
    float2 f2;
    float w[2];
    float3x3 m3;
    int2x2 im;
    int ii;
    bool flag;
    struct S { float f; float4 i; } s[2];
    float4 d[2] = { float4(1, 2, 3, 4), float4(5, 6, 7, 8) };
    float e[3] = { 10, 20, 30 };
    struct L { float a; float4 b; } lit[2] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
    float4 main(float4 p : POSITION) : POSITION {
        float4 r = c[2] * f + float4(f2, w[1], ii) + float4(mul(m3, p.xyz), 0);
        r += float4(mul(im, p.xy), flag, e[2]) + s[1].i * s[1].f + s[0].f + d[1] + lit[1].b * lit[0].a;
        return r;
    }
)";

// Gives each test a fresh device and a table compiled from kShader. The fixture owns both the code
// buffer and the table, and gives them up before the base class tears the device down.
class ConstantTable : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = D3DXCompileShader(kShader, static_cast<UINT>(std::strlen(kShader)), nullptr, nullptr, "main",
                                       "vs_2_0", 0, &code, &errors, &table);
        // The text is copied out before the buffer is released, so the assertion can still print
        // it. A null buffer gives an empty text.
        std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
        if (errors) errors->Release();
        ASSERT_EQ(hr, S_OK) << text;
    }
    void TearDown() override {
        // Either pointer may still be null here, as TearDown also runs after a SetUp that failed.
        if (table) table->Release();
        if (code) code->Release();
        D3D9::TearDown();
    }

    // Takes a handle or a plain name, since a D3DXHANDLE is a string pointer and the table accepts
    // names in its place. A failed lookup is recorded but does not stop the test; the caller then
    // sees a zeroed description.
    D3DXCONSTANT_DESC desc(D3DXHANDLE h) {
        D3DXCONSTANT_DESC d{};
        // On the way in this is the room available, one description; the call writes back how many
        // there are.
        UINT count = 1;
        EXPECT_EQ(table->GetConstantDesc(h, &d, &count), S_OK) << (h ? h : "(null)");
        return d;
    }

    ID3DXBuffer* code = nullptr;
    ID3DXConstantTable* table = nullptr;
};

TEST_F(ConstantTable, ElementsAndMembersAsD3DXDescribesThem) {
    struct Row {
        const char* path;
        const char* name;   // as GetConstantDesc gives it
        const char* base;   // the constant whose first register the offset counts from
        // The offset is relative because the compiler chooses where a constant starts. For s[1].i
        // it is 3: two registers for s[0], then one for s[1].f.
        UINT offset, count, elements;
    };
    const Row rows[] = {
        {"c", "c", "c", 0, 3, 3},
        // An element is described under its array's name.
        {"c[0]", "c", "c", 0, 1, 1},
        {"c[2]", "c", "c", 2, 1, 1},
        {"w[1]", "w", "w", 1, 1, 1},
        // "name[0]" of a constant that is no array is the constant.
        {"f[0]", "f", "f", 0, 1, 1},
        // Every member of the elements before counts: s[1] starts after s[0].f and s[0].i.
        {"s[1]", "s", "s", 2, 2, 1},
        {"s[1].f", "f", "s", 2, 1, 1},
        {"s[1].i", "i", "s", 3, 1, 1},
        {"s[0].i", "i", "s", 1, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        D3DXHANDLE h = table->GetConstantByName(nullptr, r.path);
        ASSERT_NE(h, nullptr);
        D3DXCONSTANT_DESC d = desc(h);
        EXPECT_STREQ(d.Name, r.name);
        EXPECT_EQ(d.RegisterIndex, desc(r.base).RegisterIndex + r.offset);
        EXPECT_EQ(d.RegisterCount, r.count);
        EXPECT_EQ(d.Elements, r.elements);
    }
    // Compares the handles themselves, not the text behind them.
    EXPECT_EQ(table->GetConstantByName(nullptr, "f[0]"), table->GetConstantByName(nullptr, "f"));
    // Index 0 is the one index a scalar accepts, and an array of three ends at 2; beyond that the
    // lookup gives null.
    EXPECT_EQ(table->GetConstantByName(nullptr, "f[1]"), nullptr);
    EXPECT_EQ(table->GetConstantByName(nullptr, "c[3]"), nullptr);
    // Elements are handles of their own though they share a name.
    EXPECT_NE(table->GetConstantElement("c", 0), table->GetConstantElement("c", 1));
    // Looking up by index and by path must lead to the same handle.
    EXPECT_EQ(table->GetConstantElement("c", 1), table->GetConstantByName(nullptr, "c[1]"));
}

TEST_F(ConstantTable, DefaultValuePointsIntoTheTablesOwnData) {
    struct Row {
        const char* path;
        // Always four floats, as a default is stored by whole registers: e[2] is 30 followed by
        // three zeros. For an array or a struct this is just its first register, so d gives 1 to
        // 4.
        std::vector<float> first;  // the first register the default points at
    };
    const Row rows[] = {
        {"d", {1, 2, 3, 4}},
        {"d[0]", {1, 2, 3, 4}},
        {"d[1]", {5, 6, 7, 8}},
        {"e", {10, 0, 0, 0}},
        {"e[2]", {30, 0, 0, 0}},
        // Members of struct elements too, each at its own register.
        {"lit", {1, 0, 0, 0}},
        {"lit[0].b", {2, 3, 4, 5}},
        {"lit[1]", {6, 0, 0, 0}},
        {"lit[1].b", {7, 8, 9, 10}},
    };
    // The bounds of the table's own buffer. A default has to lie inside them, which means it lives
    // as long as the table and the caller does not free it.
    const char* begin = static_cast<const char*>(table->GetBufferPointer());
    const char* end = begin + table->GetBufferSize();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        D3DXCONSTANT_DESC d = desc(r.path);
        const char* p = static_cast<const char*>(d.DefaultValue);
        ASSERT_NE(p, nullptr);
        // The 16 bytes are one register of four floats, the amount read just below.
        EXPECT_TRUE(p >= begin && p + 16 <= end);
        const float* v = static_cast<const float*>(d.DefaultValue);
        EXPECT_EQ(std::vector<float>(v, v + 4), r.first);
    }
    // A constant without an initialiser has no default, and that shows as null, not as a pointer
    // to zeros.
    EXPECT_EQ(desc("f").DefaultValue, nullptr);
    EXPECT_EQ(desc("s[1].i").DefaultValue, nullptr);
}

TEST_F(ConstantTable, SettersFollowTheConstantsClassSizeAndType) {
    // Registers hold 9 before each call; each row says what the constant's registers and the
    // one after them hold afterwards.
    D3DXMATRIX m;
    // Each element is 4r + k + 1.75, so its value tells where it came from. The first row is 1.75,
    // 2.75, 3.75, 4.75 and the second starts at 5.75. The fraction shows whether a setter converts
    // to whole numbers.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m.m[r][k] = static_cast<float>(r * 4 + k + 1) + 0.75f;
    // A negative fraction tells cutting from rounding down: on the int matrix -2.75 must become
    // -2, where rounding down would give -3.
    m._12 = -2.75f;
    const D3DXVECTOR4 v(1, 2, 3, 4);
    const D3DXVECTOR4 vs[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // Longer on purpose than w and f2, which take two values each.
    const float five[5] = {1, 2, 3, 4, 5};
    using Set = std::function<HRESULT(IDirect3DDevice9*, ID3DXConstantTable*)>;
    struct Row {
        const char* what;
        // Names the constant whose first register starts the window that is filled and read back.
        // It can differ from what the setter addresses: the last row sets s[1].i but watches from
        // the start of s, to show that its neighbours keep their 9s.
        const char* constant;
        Set set;
        // Four floats a register, so the length must be a multiple of four; it also decides how
        // many registers are filled and compared.
        std::vector<float> registers;
    };
    // Matrices are held by column, so the first register of m3 is expected to be 1.75, 5.75, 9.75,
    // the first column of m. A zero in a row is a component the setter cleared, a 9 one it left
    // alone.
    const Row rows[] = {
        {"SetVector on a scalar writes one component", "f",
         [&](auto dv, auto t) { return t->SetVector(dv, "f", &v); }, {1, 0, 0, 0, 9, 9, 9, 9}},
        {"SetVector on a float2 writes two", "f2",
         [&](auto dv, auto t) { return t->SetVector(dv, "f2", &v); }, {1, 2, 0, 0, 9, 9, 9, 9}},
        {"SetVectorArray on a float array takes x of each", "w",
         [&](auto dv, auto t) { return t->SetVectorArray(dv, "w", vs, 2); }, {1, 0, 0, 0, 5, 0, 0, 0, 9, 9, 9, 9}},
        {"SetFloatArray beyond the array stops at it", "w",
         [&](auto dv, auto t) { return t->SetFloatArray(dv, "w", five, 5); }, {1, 0, 0, 0, 2, 0, 0, 0, 9, 9, 9, 9}},
        {"SetFloatArray beyond a vector stops at it", "f2",
         [&](auto dv, auto t) { return t->SetFloatArray(dv, "f2", five, 5); }, {1, 2, 0, 0, 9, 9, 9, 9}},
        {"SetMatrix on a float3x3 writes three registers of three", "m3",
         [&](auto dv, auto t) { return t->SetMatrix(dv, "m3", &m); },
         {1.75f, 5.75f, 9.75f, 0, -2.75f, 6.75f, 10.75f, 0, 3.75f, 7.75f, 11.75f, 0, 9, 9, 9, 9}},
        {"SetMatrix on an int matrix in float registers stores whole numbers", "im",
         [&](auto dv, auto t) { return t->SetMatrix(dv, "im", &m); }, {1, 5, 0, 0, -2, 6, 0, 0, 9, 9, 9, 9}},
        {"SetFloat on an int cuts towards zero", "ii",
         [&](auto dv, auto t) { return t->SetFloat(dv, "ii", -2.75f); }, {-2, 0, 0, 0, 9, 9, 9, 9}},
        {"SetInt on a float", "f", [&](auto dv, auto t) { return t->SetInt(dv, "f", -3); }, {-3, 0, 0, 0, 9, 9, 9, 9}},
        {"SetBool on a float is 1.0", "f", [&](auto dv, auto t) { return t->SetBool(dv, "f", 5); },
         {1, 0, 0, 0, 9, 9, 9, 9}},
        {"SetFloat on a bool in float registers is 1.0", "flag",
         [&](auto dv, auto t) { return t->SetFloat(dv, "flag", 0.25f); }, {1, 0, 0, 0, 9, 9, 9, 9}},
        {"SetInt of 0 on a bool is 0.0", "flag", [&](auto dv, auto t) { return t->SetInt(dv, "flag", 0); },
         {0, 0, 0, 0, 9, 9, 9, 9}},
        {"SetValue of ints on an int matrix", "im",
         [&](auto dv, auto t) {
             // The ints are read row by row, (7, -8) and (9, 10), and stored by column, which puts
             // 7 and 9 in the first register and -8 and 10 in the second.
             const INT ints[4] = {7, -8, 9, 10};
             return t->SetValue(dv, "im", ints, sizeof ints);
         },
         {7, 9, 0, 0, -8, 10, 0, 0, 9, 9, 9, 9}},
        {"SetVector on a struct array element's member", "s",
         [&](auto dv, auto t) { return t->SetVector(dv, "s[1].i", &v); },
         {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1, 2, 3, 4, 9, 9, 9, 9}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        D3DXCONSTANT_DESC d = desc(r.constant);
        const UINT regs = static_cast<UINT>(r.registers.size() / 4);
        std::vector<float> fill(regs * 4, 9.0f);
        // Refilling the window before each row keeps the rows independent, though several of them
        // set the same constant.
        ASSERT_EQ(device->SetVertexShaderConstantF(d.RegisterIndex, fill.data(), regs), D3D_OK);
        // A mismatch of size or type still has to return S_OK: the setter converts or cuts short,
        // and does not refuse.
        ASSERT_EQ(r.set(device, table), S_OK);
        std::vector<float> got(regs * 4);
        ASSERT_EQ(device->GetVertexShaderConstantF(d.RegisterIndex, got.data(), regs), D3D_OK);
        EXPECT_EQ(got, r.registers);
    }
}

}  // namespace

namespace {

// A table with constants in the int and bool register sets, which the compiler's own
// shaders do not use, built by hand into a vertex shader.
class IntAndBoolRegisters : public D3D9 {
protected:
    void SetUp() override {
        D3D9::SetUp();
        make_device();
        using namespace sm2;
        sm2::ConstantTable t;
        t.creator = "test";
        t.version = kVS_2_0.token();
        t.target = "vs_2_0";
        // The pointer returned leads into t.constants and is used within the same statement, so
        // nothing depends on the element staying in place when the next one is added.
        auto add = [&](const char* name, RegisterSet set, uint16_t index, uint16_t count, TypeInfo type) {
            ConstantInfo c;
            c.name = name;
            c.set = set;
            c.index = index;
            c.count = count;
            c.type = type;
            t.constants.push_back(c);
            return &t.constants.back();
        };
        // Occupies b2 to b4. The default has four entries for each element, of which the first
        // carries the value, so these twelve stand for true, false, true.
        add("flags", RegisterSet::Bool, 2, 3, {ParamClass::Scalar, ParamType::Bool, 1, 1, 3, {}})->default_value = {
            1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        add("loops", RegisterSet::Int4, 1, 1, {ParamClass::Vector, ParamType::Int, 1, 4, 1, {}})->default_value = {
            4, 0, 1, 0};
        // Has no default, unlike the other two, and takes i2 and i3, right after the i1 of loops.
        add("counts", RegisterSet::Int4, 2, 2, {ParamClass::Vector, ParamType::Int, 1, 4, 2, {}});
        Builder b(kVS_2_0);
        b.constant_table(t);
        b.dcl(DeclUsage::Position, 0, dst(in(0)));
        // The program merely passes the position through. None of the three constants is read by
        // an instruction; they exist in the table alone, which is what the setters work from.
        b.op(Opcode::Mov, dst(rast(kRastPosition)), {src(in(0))});
        code = b.finish();
        // An empty result is how the builder reports failure, with the reason in error().
        ASSERT_FALSE(code.empty()) << b.error();
        ASSERT_EQ(D3DXGetShaderConstantTable(reinterpret_cast<const DWORD*>(code.data()), &table), D3D_OK);
    }
    void TearDown() override {
        if (table) table->Release();
        D3D9::TearDown();
    }
    // An int register holds four values, so count registers give count * 4 ints, while a bool
    // register in the helper below holds one.
    std::vector<int> ints(UINT start, UINT count) {
        std::vector<int> v(count * 4);
        device->GetVertexShaderConstantI(start, v.data(), count);
        return v;
    }
    std::vector<BOOL> bools(UINT start, UINT count) {
        std::vector<BOOL> v(count);
        device->GetVertexShaderConstantB(start, v.data(), count);
        return v;
    }

    std::vector<uint32_t> code;
    ID3DXConstantTable* table = nullptr;
};

TEST_F(IntAndBoolRegisters, SettersWriteTheirOwnRegisterSet) {
    // The 5 must come back as TRUE: the setter reduces a nonzero value to 1.
    const BOOL three[3] = {TRUE, FALSE, 5};
    ASSERT_EQ(table->SetBoolArray(device, "flags", three, 3), D3D_OK);
    EXPECT_EQ(bools(2, 3), (std::vector<BOOL>{TRUE, FALSE, TRUE}));
    // Setting one element by its path must leave b2 and b4 as the array call left them.
    ASSERT_EQ(table->SetBool(device, "flags[1]", TRUE), D3D_OK);
    EXPECT_EQ(bools(2, 3), (std::vector<BOOL>{TRUE, TRUE, TRUE}));
    // 0.25 counts as true because it is not zero; going through an int first would cut it to 0 and
    // make it false.
    const float floats[3] = {0.0f, 0.25f, 0.0f};
    ASSERT_EQ(table->SetFloatArray(device, "flags", floats, 3), D3D_OK);
    EXPECT_EQ(bools(2, 3), (std::vector<BOOL>{FALSE, TRUE, FALSE}));

    // Each element of an int vector array is a register of its own.
    const INT eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(table->SetIntArray(device, "counts", eight, 8), D3D_OK);
    EXPECT_EQ(ints(2, 2), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Cut towards zero on the way into an int register: 2.75 becomes 2 and -1.5 becomes -1.
    const D3DXVECTOR4 v(2.75f, -1.5f, 3, 4);
    ASSERT_EQ(table->SetVector(device, "loops", &v), D3D_OK);
    EXPECT_EQ(ints(1, 1), (std::vector<int>{2, -1, 3, 4}));
    // A single int on a vector fills x and clears the rest, so the -1, 3 and 4 from the call
    // before must be gone.
    ASSERT_EQ(table->SetInt(device, "loops", 9), D3D_OK);
    EXPECT_EQ(ints(1, 1), (std::vector<int>{9, 0, 0, 0}));

    // Defaults are written as they are stored: ints as ints, a bool a register.
    ASSERT_EQ(table->SetDefaults(device), D3D_OK);
    EXPECT_EQ(ints(1, 1), (std::vector<int>{4, 0, 1, 0}));
    EXPECT_EQ(bools(2, 3), (std::vector<BOOL>{TRUE, FALSE, TRUE}));
    D3DXCONSTANT_DESC d{};
    UINT n = 1;
    ASSERT_EQ(table->GetConstantDesc("loops", &d, &n), D3D_OK);
    ASSERT_NE(d.DefaultValue, nullptr);
    // Read as an int, the first word is 4; a default stored as a float would show a different bit
    // pattern here.
    EXPECT_EQ(static_cast<const int*>(d.DefaultValue)[0], 4);
}

}  // namespace
