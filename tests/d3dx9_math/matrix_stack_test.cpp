// ID3DXMatrixStack: each transform on the side its name says, checked by where it takes the
// point (1, 0, 0) from a top of translation (1, 2, 3); Push and Pop; the reference count and
// the calls that refuse a NULL.
#include <gtest/gtest.h>

#include <d3dx9.h>

#include <functional>

namespace {

// Drives a live ID3DXMatrixStack and reads its top matrix through one moved point instead of
// sixteen elements. A test usually puts a known top in place with load_translation, makes the call
// under test, then hands GetTop to expect_point, which goes through transform. The fixture holds
// the one reference that SetUp created and TearDown expects its Release to reach 0, so a test that
// takes more references must give them back first. The transform and NULL cases are tables of
// named callables run by a loop.
const float kHalfPi = D3DX_PI / 2;

// D3DXVec3TransformCoord takes p as the row vector (x, y, z, 1), so the translation row of the
// matrix counts too.
D3DXVECTOR3 transform(const D3DXMATRIX& m, D3DXVECTOR3 p) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// With y and z of the input at 0, the result is the first row of m plus its translation row. The
// label is printed on failure, as callers run this in loops.
void expect_point(const D3DXMATRIX& m, D3DXVECTOR3 want, const char* what) {
    D3DXVECTOR3 got = transform(m, D3DXVECTOR3(1, 0, 0));
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

class MatrixStackTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, which is why it checks
    // stack for NULL.
    void SetUp() override { ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), D3D_OK); }
    void TearDown() override {
        if (stack) {
            EXPECT_EQ(stack->Release(), 0u);
        }
    }
    // The ASSERT inside a helper ends only the helper; the calling test would go on with the old
    // top.
    void load_translation(float x, float y, float z) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, x, y, z);
        ASSERT_EQ(stack->LoadMatrix(&m), D3D_OK);
    }
    ID3DXMatrixStack* stack = nullptr;
};

// The count runs 1 at creation, 2 after AddRef, then 4 after two successful QueryInterface calls,
// and the three Releases bring it back to 1 for TearDown.
TEST_F(MatrixStackTest, StartsWithOneIdentityAndCountsReferences) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    ASSERT_NE(stack->GetTop(), nullptr);
    EXPECT_TRUE(*stack->GetTop() == identity);
    EXPECT_EQ(stack->AddRef(), 2u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(stack->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(stack));
    ID3DXMatrixStack* again = nullptr;
    ASSERT_EQ(stack->QueryInterface(IID_ID3DXMatrixStack, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, stack);
    // Starts non-NULL so that the check below shows the failed query itself writing NULL.
    void* other = &identity;
    EXPECT_EQ(stack->QueryInterface(IID_IDirect3DDevice9, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(unknown->Release(), 3u);
    EXPECT_EQ(again->Release(), 2u);
    EXPECT_EQ(stack->Release(), 1u);
    EXPECT_EQ(D3DXCreateMatrixStack(0, nullptr), D3DERR_INVALIDCALL);
}

// Points are row vectors, so the plain calls act after the top and the Local ones before it. Scale
// turns (2, 2, 3) into (4, 6, 12); ScaleLocal first makes (1, 0, 0) into (2, 0, 0), which the
// translation then moves to (3, 2, 3).
TEST_F(MatrixStackTest, EachTransformMultipliesOnItsSide) {
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    const D3DXVECTOR3 z_axis(0, 0, 1);
    struct Case {
        const char* name;
        // std::function gives the lambdas one type, whether or not they capture scale or z_axis.
        std::function<HRESULT(ID3DXMatrixStack*)> op;
        D3DXVECTOR3 want;  // where (1, 0, 0) lands
    };
    // The top before each is translation (1, 2, 3), which takes (1, 0, 0) to (2, 2, 3).
    const Case cases[] = {
        {"Scale", [](ID3DXMatrixStack* s) { return s->Scale(2, 3, 4); }, {4, 6, 12}},
        {"ScaleLocal", [](ID3DXMatrixStack* s) { return s->ScaleLocal(2, 3, 4); }, {3, 2, 3}},
        {"MultMatrix", [&](ID3DXMatrixStack* s) { return s->MultMatrix(&scale); }, {4, 6, 12}},
        {"MultMatrixLocal", [&](ID3DXMatrixStack* s) { return s->MultMatrixLocal(&scale); }, {3, 2, 3}},
        {"Translate", [](ID3DXMatrixStack* s) { return s->Translate(10, 0, -1); }, {12, 2, 2}},
        {"TranslateLocal", [](ID3DXMatrixStack* s) { return s->TranslateLocal(10, 0, -1); }, {12, 2, 2}},
        {"RotateAxis", [&](ID3DXMatrixStack* s) { return s->RotateAxis(&z_axis, kHalfPi); }, {-2, 2, 3}},
        {"RotateAxisLocal", [&](ID3DXMatrixStack* s) { return s->RotateAxisLocal(&z_axis, kHalfPi); }, {1, 3, 3}},
        {"RotateYawPitchRoll yaw",
         [](ID3DXMatrixStack* s) { return s->RotateYawPitchRoll(kHalfPi, 0, 0); },
         {3, 2, -2}},
        {"RotateYawPitchRollLocal yaw",
         [](ID3DXMatrixStack* s) { return s->RotateYawPitchRollLocal(kHalfPi, 0, 0); },
         {1, 2, 2}},
        {"RotateYawPitchRoll roll",
         [](ID3DXMatrixStack* s) { return s->RotateYawPitchRoll(0, 0, kHalfPi); },
         {-2, 2, 3}},
        {"RotateYawPitchRollLocal roll",
         [](ID3DXMatrixStack* s) { return s->RotateYawPitchRollLocal(0, 0, kHalfPi); },
         {1, 3, 3}},
        {"LoadIdentity", [](ID3DXMatrixStack* s) { return s->LoadIdentity(); }, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        // Reloaded for each case, so no case sees what the one before it left on top.
        load_translation(1, 2, 3);
        EXPECT_EQ(c.op(stack), D3D_OK) << c.name;
        expect_point(*stack->GetTop(), c.want, c.name);
    }
}

TEST_F(MatrixStackTest, PushCopiesTheTopAndPopGoesBackToIt) {
    load_translation(1, 2, 3);
    ASSERT_EQ(stack->Push(), D3D_OK);
    expect_point(*stack->GetTop(), {2, 2, 3}, "after Push");
    // Changes the copy to send the point to (4, 4, 6); the entry below must keep (2, 2, 3) for the
    // second Pop.
    ASSERT_EQ(stack->Scale(2, 2, 2), D3D_OK);
    ASSERT_EQ(stack->Push(), D3D_OK);
    ASSERT_EQ(stack->LoadIdentity(), D3D_OK);
    ASSERT_EQ(stack->Pop(), D3D_OK);
    expect_point(*stack->GetTop(), {4, 4, 6}, "after one Pop");
    ASSERT_EQ(stack->Pop(), D3D_OK);
    expect_point(*stack->GetTop(), {2, 2, 3}, "after two Pops");
}

// D3DX's Pop of the only entry succeeds and does nothing visible: GetTop still gives it.
TEST_F(MatrixStackTest, PopOfTheLastEntrySucceedsAndKeepsItsMatrix) {
    load_translation(1, 2, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stack->Pop(), D3D_OK) << i;
    ASSERT_NE(stack->GetTop(), nullptr);
    expect_point(*stack->GetTop(), {2, 2, 3}, "after Pops of the last entry");
    // After the surplus Pops the stack must still nest properly: the Translate lands on a new copy
    // and goes away with it.
    ASSERT_EQ(stack->Push(), D3D_OK);
    ASSERT_EQ(stack->Translate(1, 0, 0), D3D_OK);
    ASSERT_EQ(stack->Pop(), D3D_OK);
    expect_point(*stack->GetTop(), {2, 2, 3}, "after Push, Translate, Pop");
}

TEST_F(MatrixStackTest, NullArgumentsAreRefusedAndLeaveTheTop) {
    struct Case {
        const char* name;
        std::function<HRESULT(ID3DXMatrixStack*)> op;
    };
    const Case cases[] = {
        {"LoadMatrix", [](ID3DXMatrixStack* s) { return s->LoadMatrix(nullptr); }},
        {"MultMatrix", [](ID3DXMatrixStack* s) { return s->MultMatrix(nullptr); }},
        {"MultMatrixLocal", [](ID3DXMatrixStack* s) { return s->MultMatrixLocal(nullptr); }},
        {"RotateAxis", [](ID3DXMatrixStack* s) { return s->RotateAxis(nullptr, 1.0f); }},
        {"RotateAxisLocal", [](ID3DXMatrixStack* s) { return s->RotateAxisLocal(nullptr, 1.0f); }},
    };
    // Loaded once, outside the loop, so a refused call that altered the top would show up in its
    // own case.
    load_translation(1, 2, 3);
    for (const Case& c : cases) {
        EXPECT_EQ(c.op(stack), D3DERR_INVALIDCALL) << c.name;
        expect_point(*stack->GetTop(), {2, 2, 3}, c.name);
    }
}

}  // namespace
