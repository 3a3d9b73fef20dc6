/*
 * Checks the journal, which writes calls as lines of text, numbers objects and makes chosen calls
 * fail. Recording and armed faults are state of the whole process, so the tests that use them set
 * them up first and switch them off or clear them before they end. Lines stay readable after
 * recording stops, which lets a test stop first and compare afterwards. The last test reads the
 * platform sources and compares the call names found there with the fault table.
 */
#include <d3dx9.h>
#include <journal.h>

#include <d3d9.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

// One call for each kind of argument and result, compared as whole lines, so a change in spacing,
// number format or order shows up here.
TEST(Journal, FormatsCallsAsOneLineEach) {
    journal::record_to_memory();
    // The journal is given only the address, so a plain int can stand in for an interface.
    int object = 0;
    journal::Call("IDirect3DDevice9::Clear")
        .obj(&object).arg(0).obj(nullptr).arg(3u).arg(0xFF000000u).arg(1.0f).arg(0)
        .ret(D3D_OK);
    // The quotes and the newline inside the string must come out escaped, or one call would spread
    // over two lines.
    journal::Call("MessageBoxA").obj(nullptr).str("a \"b\"\n").str("c").arg(0).ret_value(1);
    // Nine significant digits are enough to tell any two floats apart, hence 0.100000001 for 0.1f.
    // The temporary array lives until the end of the full statement, so its pointer is valid
    // throughout the chain.
    journal::Call("X::Set").floats(std::array<float, 2>{0.1f, 2.0f}.data(), 2).ret(D3DERR_INVALIDCALL);
    // A code without a name is written as a signed decimal: 0x80001234 is 2147488308, less 2^32
    // that is -2147478988.
    journal::Call("X::Odd").ret(static_cast<HRESULT>(0x80001234));
    int made = 0;
    // A successful creation adds the new object's number after the result; the failed one below
    // has no object and ends at the code.
    journal::Call("X::Make").obj(&object).ret_made(S_OK, &made);
    journal::Call("X::Make").obj(&object).ret_made(E_OUTOFMEMORY, nullptr);
    journal::stop_recording();
    // Numbers depend on what was numbered earlier in the process, so the expected lines ask for
    // them instead of fixing them.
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

// Starting and stopping first leaves an empty record, so any line found afterwards can only come
// from the call made while recording was off.
TEST(Journal, NothingIsRecordedWhenOff) {
    journal::record_to_memory();
    journal::stop_recording();
    journal::Call("A::B").arg(1).done();
    EXPECT_TRUE(journal::lines().empty());
}

// An allocator may hand a new object the address of one already freed. The second `new_object` on
// the same slot must replace the number, or a trace would show two objects as one.
TEST(Journal, NewObjectsGetFreshIdsEvenAtAReusedAddress) {
    int slot = 0;
    unsigned first = journal::new_object(&slot);
    EXPECT_EQ(journal::object_id(&slot), first);
    unsigned second = journal::new_object(&slot);
    EXPECT_NE(first, second);
    EXPECT_EQ(journal::object_id(&slot), second);
}

// Occurrences are counted separately for each call name, starting from 1. One specification can
// arm several faults, with the code given by name or in hexadecimal.
TEST(Journal, FaultsFailTheNamedOccurrenceOnly) {
    journal::clear_faults();
    std::string error;
    ASSERT_TRUE(journal::add_faults("IDirect3D9::CreateDevice#2=D3DERR_NOTAVAILABLE,IDirect3DDevice9::Clear#1=0x8876086c",
                                    &error))
        << error;
    HRESULT hr = S_OK;
    // CreateDevice is armed for #2: the first call passes, the second fails with the armed code,
    // and the third passes again, so a fault fires once and does not stay on.
    EXPECT_FALSE(journal::inject("IDirect3D9::CreateDevice", &hr));
    EXPECT_TRUE(journal::inject("IDirect3D9::CreateDevice", &hr));
    EXPECT_EQ(hr, D3DERR_NOTAVAILABLE);
    EXPECT_FALSE(journal::inject("IDirect3D9::CreateDevice", &hr));
    EXPECT_TRUE(journal::inject("IDirect3DDevice9::Clear", &hr));
    EXPECT_EQ(hr, D3DERR_INVALIDCALL);
    journal::clear_faults();
    EXPECT_FALSE(journal::inject("IDirect3DDevice9::Clear", &hr));
}

// An occurrence number refers to calls the program makes. Calls made while a `Quiet` is alive are
// left out of the count, otherwise #2 would move whenever the layer's internals changed.
TEST(Journal, TheLayersOwnCallsNeverConsumeAFault) {
    journal::clear_faults();
    journal::add_fault("IDirect3DDevice9::SetPixelShader", 2, D3DERR_INVALIDCALL);
    HRESULT hr = S_OK;
    EXPECT_FALSE(journal::inject("IDirect3DDevice9::SetPixelShader", &hr));
    {
        journal::Quiet quiet;
        EXPECT_FALSE(journal::inject("IDirect3DDevice9::SetPixelShader", &hr)) << "a quiet call is not counted";
        {
            // The end of the inner scope must not end the outer one, so quietness has to nest and
            // not be a plain on/off switch.
            journal::Quiet nested;
        }
        EXPECT_FALSE(journal::inject("IDirect3DDevice9::SetPixelShader", &hr)) << "still quiet after a nested one";
    }
    // Four calls were tried, but the two quiet ones do not count, so this one is #2 and takes the
    // fault.
    EXPECT_TRUE(journal::inject("IDirect3DDevice9::SetPixelShader", &hr)) << "the second call the program made";
    journal::clear_faults();
}

TEST(Journal, FaultSpecificationsAreCheckedAgainstWhatEachCallCanReturn) {
    struct Case {
        const char* spec;
        const char* error;  // nullptr: accepted; else a part of the error
    };
    // What is accepted depends on how a call reports failure: a code for those that return
    // HRESULT, 0 for DrawTextA, FALSE for PeekMessageA, NULL for calls that return a pointer. The
    // refused rows cover calls that cannot fail, unknown names, results the call does not give on
    // failure, and malformed text.
    const Case cases[] = {
        {"IDirect3DDevice9::Present#3=D3DERR_DEVICELOST", nullptr},
        {"IDirect3DDevice9::CreateVertexBuffer#1=E_OUTOFMEMORY,IDirect3DDevice9::Clear#2=D3DERR_INVALIDCALL", nullptr},
        {"IDirect3DDevice9::Clear#1=0x8876086C", nullptr},
        {"ID3DXFont::DrawTextA#2=0", nullptr},
        {"PeekMessageA#1=FALSE", nullptr},
        {"ID3DXConstantTable::GetConstantByName#4=NULL", nullptr},
        {"MulDiv#1=-1", nullptr},
        {"Direct3DCreate9#1=NULL", nullptr},
        {"CreateWindowExA#1=E_OUTOFMEMORY", nullptr},
        {"PostMessageA#1=0x80070578", nullptr},
        {"IDirect3DTexture9::QueryInterface#1=E_NOINTERFACE", nullptr},
        {"timeBeginPeriod#1=TIMERR_NOCANDO", nullptr},
        {"GetMessageA#1=E_INVALIDARG", nullptr},
        {"IDirect3DDevice9::GetAvailableTextureMem#1=0", "IDirect3DDevice9::GetAvailableTextureMem cannot fail"},
        {"IDirect3DTexture9::QueryInterface#1=D3DERR_INVALIDCALL", "cannot return D3DERR_INVALIDCALL"},
        {"IDirect3DDevice9::SetPixelShadr#1=D3DERR_INVALIDCALL", "no call named IDirect3DDevice9::SetPixelShadr has a fault point"},
        {"A::B#1=E_FAIL", "no call named A::B"},
        {"timeGetTime#1=0", "timeGetTime cannot fail"},
        {"IDirect3DTexture9::Release#1=0", "IDirect3DTexture9::Release cannot fail"},
        {"D3DXMatrixMultiply#1=NULL", "D3DXMatrixMultiply cannot fail"},
        {"IDirect3DDevice9::Present#1=E_FAIL", "IDirect3DDevice9::Present cannot return E_FAIL"},
        {"IDirect3DDevice9::SetTexture#1=S_OK", "cannot return S_OK"},
        {"D3DXCompileShaderFromFileA#1=0x80001234", "cannot return 0x80001234"},
        {"ID3DXFont::DrawTextA#1=E_FAIL", "ID3DXFont::DrawTextA cannot return E_FAIL; when it fails it returns 0"},
        {"PeekMessageA#1=0x1", "PeekMessageA cannot return 0x1"},
        {"CreateWindowExA#1=S_OK", "CreateWindowExA needs a failure code"},
        {"IDirect3DDevice9::Clear#1=NOT_A_CODE", "cannot return NOT_A_CODE"},
        {"IDirect3DDevice9::Clear#2=D3DERR_INVALIDCALL,timeGetTime#1=0", "timeGetTime cannot fail"},
        {"A::B", "expected Interface::Method#N=CODE"},
        {"A::B#0=E_FAIL", "whole number from 1"},
        {"A::B#x=E_FAIL", "whole number from 1"},
        {"#1=E_FAIL", "expected Interface::Method#N=CODE"},
        {"IDirect3DDevice9::Clear#1=D3DERR_INVALIDCALL,C", "expected Interface::Method#N=CODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        // Accepted rows leave their faults armed, so each row starts by clearing those of the row
        // before.
        journal::clear_faults();
        std::string error;
        bool accepted = journal::add_faults(c.spec, &error);
        HRESULT hr;
        if (!c.error) {
            EXPECT_TRUE(accepted) << error;
            continue;
        }
        EXPECT_FALSE(accepted);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Two calls, because the refused rows that name Clear arm #1 or #2. In the row that joins
        // a good Clear#2 to a bad timeGetTime, the good half must not stay armed either.
        EXPECT_FALSE(journal::inject("IDirect3DDevice9::Clear", &hr)) << "a bad specification arms nothing";
        EXPECT_FALSE(journal::inject("IDirect3DDevice9::Clear", &hr)) << "a bad specification arms nothing";
    }
    journal::clear_faults();
}

TEST(Journal, TheLayersMessagesAreOneLineNamedByTheirLibrary) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Longer than a message may be: 2,040 characters are kept, which with the "d3d9: " prefix and
    // the newline makes 2,047.
    const std::string long_text(5000, 'x');
    const Case cases[] = {
        {"could not open the trace file t.txt", "d3d9: could not open the trace file t.txt\n"},
        {"", "d3d9: \n"},
        {long_text, "d3d9: " + long_text.substr(0, 2040) + "\n"},
    };
    // `report_as` takes a `va_list`, which only a variadic function can build, hence this wrapper.
    auto report = [](const char* format, ...) {
        va_list args;
        va_start(args, format);
        journal::report_as("d3d9", format, args);
        va_end(args);
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        report("%s", c.text.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << "a longer message is cut, never its newline";
    }
}

// Fault specifications accept the names the journal prints, so turning a code into a name and back
// must give the same code.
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
    // A null name tells the caller that there is none to print.
    EXPECT_EQ(journal::hresult_name(0x1234), nullptr);
    // The numeric values are fixed as well, since specifications and traces may carry the number
    // in place of the name.
    EXPECT_EQ(D3DERR_INVALIDCALL, static_cast<HRESULT>(0x8876086C));
    EXPECT_EQ(D3DXERR_INVALIDDATA, static_cast<HRESULT>(0x88760B59));
}

// The journal names of the layer's entry points, read from their sources: every call that the
// journal can record must have a row in the fault table, so that ORV_FAULTS never meets one
// it does not know and a new entry point comes with its fault point.
TEST(Journal, EveryJournalledCallOfTheLayerHasARowInTheFaultTable) {
    namespace fs = std::filesystem;
    // Matches both a temporary, `journal::Call("A::B")`, and a named variable, `journal::Call
    // call("A::B")`, and captures the name. The `re` delimiter is needed because the pattern
    // itself contains `)"`, which would end a plain raw string.
    const std::regex named(R"re(journal::Call(?: \w+)?\("([A-Za-z0-9_:]+)"\))re");
    // The kit's objects' shared methods are journalled under the interface each names.
    const std::regex unknown(R"re((Unknown|DeviceChild)\("(\w+)")re");
    // The Direct3D objects' shared methods, likewise.
    const std::regex device_child(R"re(\nD3D9_(DEVICE_CHILD|RESOURCE|BASE_TEXTURE)\((\w+))re");
    // The pattern above begins with a newline, so it finds uses of the macros at the start of a
    // line and not their `#define` lines. The three lists add up: a resource has the child methods
    // too, and a base texture has all three sets.
    const char* const child_methods[] = {"QueryInterface", "AddRef", "Release", "GetDevice"};
    const char* const resource_methods[] = {"SetPrivateData", "GetPrivateData", "FreePrivateData", "SetPriority",
                                            "GetPriority", "PreLoad", "GetType"};
    const char* const base_texture_methods[] = {"SetLOD", "GetLOD", "GetLevelCount", "SetAutoGenFilterType",
                                                "GetAutoGenFilterType", "GenerateMipSubLevels"};
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ORV_SOURCE_DIR) / "platform")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m) names.insert((*m)[1]);
        for (std::sregex_iterator m(text.begin(), text.end(), unknown), end; m != end; ++m) {
            const std::string interface_name = (*m)[2];
            for (const char* method : {"QueryInterface", "AddRef", "Release"}) names.insert(interface_name + "::" + method);
            // `Unknown("X")` stands for three methods of X, while `DeviceChild("X")` also stands
            // for X::GetDevice.
            if ((*m)[1] == "DeviceChild") names.insert(interface_name + "::GetDevice");
        }
        for (std::sregex_iterator m(text.begin(), text.end(), device_child), end; m != end; ++m) {
            const std::string interface_name = (*m)[2];
            for (const char* method : child_methods) names.insert(interface_name + "::" + method);
            if ((*m)[1] != "DEVICE_CHILD")
                for (const char* method : resource_methods) names.insert(interface_name + "::" + method);
            if ((*m)[1] == "BASE_TEXTURE")
                for (const char* method : base_texture_methods) names.insert(interface_name + "::" + method);
        }
    }
    // If the folder moved or the patterns stopped matching, the loop below would have little or
    // nothing to check and would pass; this lower bound makes that a failure.
    ASSERT_GT(names.size(), 300u);
    // `EXPECT` and not `ASSERT`, so one run lists every name that lacks a row.
    for (const std::string& name : names) EXPECT_TRUE(journal::has_fault_point(name)) << name;
}
