// Queries: which types the device answers, events and occlusion counts through Issue and
// GetData, the timestamp queries, and the calls' errors.
#include "fixture.h"

#include <cstdint>

namespace {

// Polls a query as programs do, until it answers (or a generous number of polls passes).
HRESULT wait_for(IDirect3DQuery9* query, void* data, DWORD size) {
    // Starting at S_FALSE lets the loop run at least once. S_FALSE means the result is not ready
    // yet; success or an error ends the loop and is returned. If 2000 polls pass, which takes
    // about two seconds or more with the sleeps, the caller gets S_FALSE and its check for S_OK
    // fails.
    HRESULT hr = S_FALSE;
    for (int i = 0; i < 2000 && hr == S_FALSE; ++i) {
        // The flush flag submits queued commands. Without it the work the query waits for might
        // stay in the queue while this loop polls.
        hr = query->GetData(data, size, D3DGETDATA_FLUSH);
        if (hr == S_FALSE) Sleep(1);
    }
    return hr;
}

TEST_F(D3D9, CreateQueryWithoutAPointerSaysWhichTypesAreSupported) {
    make_device();
    // Pairs a type with the answer CreateQuery must give and the size its result must have. The
    // size is 0 where the type is refused, since no query exists to ask.
    const struct {
        D3DQUERYTYPE type;
        HRESULT expected;
        DWORD size;
    } cases[] = {
        {D3DQUERYTYPE_EVENT, D3D_OK, sizeof(BOOL)},
        {D3DQUERYTYPE_OCCLUSION, D3D_OK, sizeof(DWORD)},
        {D3DQUERYTYPE_TIMESTAMP, D3D_OK, sizeof(uint64_t)},
        {D3DQUERYTYPE_TIMESTAMPDISJOINT, D3D_OK, sizeof(BOOL)},
        {D3DQUERYTYPE_TIMESTAMPFREQ, D3D_OK, sizeof(uint64_t)},
        {D3DQUERYTYPE_VCACHE, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_RESOURCEMANAGER, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_VERTEXSTATS, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_PIPELINETIMINGS, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_INTERFACETIMINGS, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_VERTEXTIMINGS, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_PIXELTIMINGS, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_BANDWIDTHTIMINGS, D3DERR_NOTAVAILABLE, 0},
        {D3DQUERYTYPE_CACHEUTILIZATION, D3DERR_NOTAVAILABLE, 0},
        {static_cast<D3DQUERYTYPE>(0), D3DERR_NOTAVAILABLE, 0},
        {static_cast<D3DQUERYTYPE>(7), D3DERR_NOTAVAILABLE, 0},
        {static_cast<D3DQUERYTYPE>(31), D3DERR_NOTAVAILABLE, 0},  // no type, yet a value the enumeration can hold
    };
    for (const auto& c : cases) {
        // With a null pointer CreateQuery only reports support and makes nothing. The next call
        // passes a real pointer, and both must give the same answer.
        EXPECT_EQ(device->CreateQuery(c.type, nullptr), c.expected) << c.type;
        IDirect3DQuery9* query = reinterpret_cast<IDirect3DQuery9*>(1);
        EXPECT_EQ(device->CreateQuery(c.type, &query), c.expected) << c.type;
        // Refused types stop here, since there is no query object to use after a failed creation.
        if (c.expected != D3D_OK) continue;
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(query->GetType(), c.type);
        EXPECT_EQ(query->GetDataSize(), c.size) << c.type;
        IDirect3DDevice9* owner = nullptr;
        EXPECT_EQ(query->GetDevice(&owner), D3D_OK);
        EXPECT_EQ(owner, device);
        // GetDevice added a reference, which has to go before TearDown expects the device's count
        // to reach 0.
        owner->Release();
        void* same = nullptr;
        EXPECT_EQ(query->QueryInterface(IID_IDirect3DQuery9, &same), S_OK);
        EXPECT_EQ(same, query);
        // The query has two references, one from CreateQuery and one from QueryInterface. This
        // drops the first, so the next Release must return 0.
        query->Release();
        EXPECT_EQ(query->Release(), 0u);
    }
}

TEST_F(D3D9, AnEventQuerySignalsOnceTheWorkBeforeItIsDone) {
    make_device();
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    // An event is issued at its end alone.
    EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->Issue(0), D3DERR_INVALIDCALL);
    // Gives the device some work for the event to come after.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff102030, 1.0f, 0);
    EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    // Starts FALSE, so the TRUE checked below must have come from GetData.
    BOOL done = FALSE;
    EXPECT_EQ(wait_for(query, &done, sizeof done), S_OK);
    EXPECT_EQ(done, TRUE);
    // Once signalled it stays so; a size of 0 polls without data.
    EXPECT_EQ(query->GetData(nullptr, 0, 0), S_OK);
    // The data must fit, and be somewhere.
    EXPECT_EQ(query->GetData(&done, 2, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL);
    // A null pointer is accepted above because the size is 0; with a size of 4 it is an error. The
    // call before it fails for the opposite reason, as 2 bytes cannot hold a BOOL.
    EXPECT_EQ(query->GetData(nullptr, sizeof done, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->Release(), 0u);
}

// Draws the same quad against two depth clears with one query object. The second count is expected
// to be 0 after a first of 60, so an earlier result must not carry over when the query is issued
// again.
TEST_F(D3D9, AnOcclusionQueryCountsTheSamplesThatPassedBetweenBeginAndEnd) {
    make_device();
    IDirect3DQuery9* query = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    // These vertices are already in screen space, so x and y are pixels. The edges at -0.5 and 9.5
    // take in columns 0 to 9, and those at -0.5 and 5.5 take in rows 0 to 5: 10 × 6 = 60 samples.
    struct {
        FLOAT x, y, z, rhw;
        DWORD color;
    } quad[] = {{-0.5f, -0.5f, 0.5f, 1, 0xffffffff},
                {9.5f, -0.5f, 0.5f, 1, 0xffffffff},
                {-0.5f, 5.5f, 0.5f, 1, 0xffffffff},
                {9.5f, 5.5f, 0.5f, 1, 0xffffffff}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Under the default less-or-equal depth test, 0.5 passes against 1.0 and the whole quad
    // counts, while against 0.25 it fails everywhere and nothing does.
    const struct {
        float depth;  // the depth buffer is cleared to this; the quad is at 0.5
        DWORD samples;
    } cases[] = {{1.0f, 60}, {0.25f, 0}};
    for (const auto& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, c.depth, 0);
        device->BeginScene();
        EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
        // Not while the query is being built.
        DWORD samples = 0xdeadbeef;
        // Between begin and end there is no result to give, so this is an error rather than
        // S_FALSE. With S_FALSE a polling loop would spin until its limit.
        EXPECT_EQ(query->GetData(&samples, sizeof samples, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof quad[0]), D3D_OK);
        EXPECT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
        device->EndScene();
        EXPECT_EQ(wait_for(query, &samples, sizeof samples), S_OK);
        EXPECT_EQ(samples, c.samples) << c.depth;
    }
    EXPECT_EQ(query->Release(), 0u);
}

// Asks for results that no Issue has prepared. Both queries answer S_OK at once, but only the
// event writes a value; the occlusion query leaves the caller's variable alone.
TEST_F(D3D9, AQueryNeverIssuedIsSignalledAndAnOcclusionOneLeavesTheData) {
    make_device();
    IDirect3DQuery9* event = nullptr;
    IDirect3DQuery9* occlusion = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &event), D3D_OK);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &occlusion), D3D_OK);
    BOOL done = FALSE;
    EXPECT_EQ(event->GetData(&done, sizeof done, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(done, TRUE);
    // A marker no real count here would match, so a write by GetData would show, whether before or
    // after the lone end.
    DWORD samples = 0xdeadbeef;
    EXPECT_EQ(occlusion->GetData(&samples, sizeof samples, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(samples, 0xdeadbeefu);
    // An end with no begin changes nothing.
    EXPECT_EQ(occlusion->Issue(D3DISSUE_END), D3D_OK);
    // The end was accepted without a begin, but it produced no count, so GetData still succeeds
    // and still writes nothing.
    EXPECT_EQ(occlusion->GetData(&samples, sizeof samples, 0), S_OK);
    EXPECT_EQ(samples, 0xdeadbeefu);
    event->Release();
    occlusion->Release();
}

TEST_F(D3D9, TimestampsRiseAtTheFrequencyTheirQueryGives) {
    make_device();
    IDirect3DQuery9* frequency = nullptr;
    IDirect3DQuery9* disjoint = nullptr;
    IDirect3DQuery9* stamps[2] = {};
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_TIMESTAMPFREQ, &frequency), D3D_OK);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_TIMESTAMPDISJOINT, &disjoint), D3D_OK);
    for (auto& stamp : stamps) ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_TIMESTAMP, &stamp), D3D_OK);
    // Timestamp and frequency queries are issued at their end alone, as events are. The disjoint
    // query covers an interval, so it does accept a begin.
    EXPECT_EQ(stamps[0]->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    EXPECT_EQ(frequency->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    // The disjoint interval opens before the first stamp and closes after the second, so its
    // answer covers the whole stretch between the two times compared below.
    EXPECT_EQ(disjoint->Issue(D3DISSUE_BEGIN), D3D_OK);
    EXPECT_EQ(stamps[0]->Issue(D3DISSUE_END), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff405060, 1.0f, 0);
    EXPECT_EQ(stamps[1]->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(disjoint->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(frequency->Issue(D3DISSUE_END), D3D_OK);
    uint64_t times[2] = {}, hertz = 0;
    // Starts TRUE, so the FALSE expected later has to be written by the query.
    BOOL jumped = TRUE;
    EXPECT_EQ(wait_for(stamps[0], &times[0], sizeof times[0]), S_OK);
    EXPECT_EQ(wait_for(stamps[1], &times[1], sizeof times[1]), S_OK);
    EXPECT_EQ(wait_for(disjoint, &jumped, sizeof jumped), S_OK);
    EXPECT_EQ(wait_for(frequency, &hertz, sizeof hertz), S_OK);
    // Equal times are allowed, because the clear between the stamps may take less than one tick.
    EXPECT_LE(times[0], times[1]);
    EXPECT_EQ(jumped, FALSE);
    // A billion ticks a second makes one tick a nanosecond.
    EXPECT_EQ(hertz, 1000000000u);
    frequency->Release();
    disjoint->Release();
    for (auto* stamp : stamps) stamp->Release();
}

}  // namespace
