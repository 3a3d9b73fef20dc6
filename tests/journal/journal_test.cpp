#include <d3dx9.h>
#include <journal.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <array>

TEST(Journal, FormatsCallsAsOneLineEach) {
    journal::record_to_memory();
    int object = 0;
    journal::Call("IDirect3DDevice9::Clear")
        .obj(&object).arg(0).obj(nullptr).arg(3u).arg(0xFF000000u).arg(1.0f).arg(0)
        .ret(D3D_OK);
    journal::Call("MessageBoxA").obj(nullptr).str("a \"b\"\n").str("c").arg(0).ret_value(1);
    journal::Call("X::Set").floats(std::array<float, 2>{0.1f, 2.0f}.data(), 2).ret(D3DERR_INVALIDCALL);
    journal::Call("X::Odd").ret(static_cast<HRESULT>(0x80001234));
    int made = 0;
    journal::Call("X::Make").obj(&object).ret_made(S_OK, &made);
    journal::Call("X::Make").obj(&object).ret_made(E_OUTOFMEMORY, nullptr);
    journal::stop_recording();
    unsigned id = journal::object_id(&object);
    std::vector<std::string> expected = {
        "IDirect3DDevice9::Clear(#" + std::to_string(id) + ", 0, NULL, 3, 4278190080, 1, 0) -> S_OK",
        "MessageBoxA(NULL, \"a \\\"b\\\"\\n\", \"c\", 0) -> 1",
        "X::Set({0.100000001, 2}) -> D3DERR_INVALIDCALL",
        "X::Odd() -> -2147478988",
        "X::Make(#" + std::to_string(id) + ") -> S_OK, #" + std::to_string(journal::object_id(&made)),
        "X::Make(#" + std::to_string(id) + ") -> E_OUTOFMEMORY",
    };
    EXPECT_EQ(journal::lines(), expected);
}

TEST(Journal, NothingIsRecordedWhenOff) {
    journal::record_to_memory();
    journal::stop_recording();
    journal::Call("A::B").arg(1).done();
    EXPECT_TRUE(journal::lines().empty());
}

TEST(Journal, NewObjectsGetFreshIdsEvenAtAReusedAddress) {
    int slot = 0;
    unsigned first = journal::new_object(&slot);
    EXPECT_EQ(journal::object_id(&slot), first);
    unsigned second = journal::new_object(&slot);
    EXPECT_NE(first, second);
    EXPECT_EQ(journal::object_id(&slot), second);
}

TEST(Journal, FaultsFailTheNamedOccurrenceOnly) {
    journal::clear_faults();
    std::string error;
    ASSERT_TRUE(journal::add_faults("IDirect3D9::CreateDevice#2=D3DERR_NOTAVAILABLE,A::B#1=0x80004005", &error))
        << error;
    HRESULT hr = S_OK;
    EXPECT_FALSE(journal::inject("IDirect3D9::CreateDevice", &hr));
    EXPECT_TRUE(journal::inject("IDirect3D9::CreateDevice", &hr));
    EXPECT_EQ(hr, D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(journal::inject("IDirect3D9::CreateDevice", &hr));
    EXPECT_TRUE(journal::inject("A::B", &hr));
    EXPECT_EQ(hr, E_FAIL);
    journal::clear_faults();
    EXPECT_FALSE(journal::inject("A::B", &hr));
}

TEST(Journal, BadFaultSpecificationsArmNothing) {
    const char* bad[] = {"A::B", "A::B#0=E_FAIL", "A::B#x=E_FAIL", "A::B#1=NOT_A_CODE", "#1=E_FAIL",
                         "A::B#1=E_FAIL,C"};
    for (const char* spec : bad) {
        journal::clear_faults();
        std::string error;
        EXPECT_FALSE(journal::add_faults(spec, &error)) << spec;
        EXPECT_FALSE(error.empty()) << spec;
        HRESULT hr;
        EXPECT_FALSE(journal::inject("A::B", &hr)) << spec;
    }
}

TEST(Journal, ResultNamesRoundTrip) {
    const HRESULT codes[] = {S_OK, E_FAIL, E_OUTOFMEMORY, D3DERR_INVALIDCALL, D3DERR_NOTAVAILABLE,
                             D3DXERR_INVALIDDATA};
    for (HRESULT code : codes) {
        const char* name = journal::hresult_name(code);
        ASSERT_NE(name, nullptr);
        HRESULT back;
        ASSERT_TRUE(journal::hresult_from_name(name, &back));
        EXPECT_EQ(back, code) << name;
    }
    EXPECT_EQ(journal::hresult_name(0x1234), nullptr);
    EXPECT_EQ(D3DERR_INVALIDCALL, static_cast<HRESULT>(0x8876086C));
    EXPECT_EQ(D3DXERR_INVALIDDATA, static_cast<HRESULT>(0x88760B59));
}
