// The room's vertex buffers and the torus grid, read back from the device they were
// made on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/device.h"
#include "test_window.h"
#include "render/room_geometry.h"
#include "render/torus_grid.h"

namespace {

class Geometry : public testing::Test {
protected:
    void SetUp() override {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(window.create_device(d3d, window.parameters(), &device), D3D_OK);
    }

    void TearDown() override {
        for (IDirect3DVertexBuffer9** buffer : {&wallVertexBuffer, &floorVertexBuffer, &torusVertexBuffer}) {
            if (*buffer) (*buffer)->Release();
            *buffer = NULL;
        }
        if (device) device->Release();
        if (d3d) d3d->Release();
        device = NULL;
        d3d = NULL;
    }

    template <typename T>
    std::vector<T> Contents(IDirect3DVertexBuffer9* buffer) {
        D3DVERTEXBUFFER_DESC description;
        buffer->GetDesc(&description);
        EXPECT_EQ(description.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(description.Usage, 0u);
        EXPECT_EQ(description.FVF, 0u);
        std::vector<T> records(description.Size / sizeof(T));
        void* data;
        EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        memcpy(records.data(), data, records.size() * sizeof(T));
        buffer->Unlock();
        return records;
    }

    TestWindow window{64, 64};
};

struct Face {
    float normal[3];
    float tangent[3];
};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Texture coordinates follow from the position on each face: u along the tangent, v down
// (or, on the floor, away from the eye), each running 0 to 1 across the face.
void ExpectFace(const std::vector<RoomVertex>& records, size_t first, const Face& face, float (*u)(const RoomVertex&),
                float (*v)(const RoomVertex&)) {
    for (size_t i = first; i < first + 6; ++i) {
        const RoomVertex& r = records[i];
        SCOPED_TRACE(testing::Message() << "record " << i);
        EXPECT_EQ(r.nx, face.normal[0]);
        EXPECT_EQ(r.ny, face.normal[1]);
        EXPECT_EQ(r.nz, face.normal[2]);
        EXPECT_EQ(r.tx, face.tangent[0]);
        EXPECT_EQ(r.ty, face.tangent[1]);
        EXPECT_EQ(r.tz, face.tangent[2]);
        EXPECT_EQ(r.u1, u(r));
        EXPECT_EQ(r.v1, v(r));
        EXPECT_EQ(r.u2, r.u1);
        EXPECT_EQ(r.v2, r.v1);
    }
    // Seen from inside (from where the normal points), each triangle runs counter-clockwise.
    for (size_t t = first; t < first + 6; t += 3) {
        const RoomVertex &a = records[t], &b = records[t + 1], &c = records[t + 2];
        float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        float e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        // In a left-handed frame, counter-clockwise seen from the normal's side puts the
        // cross product of the edges against the normal.
        float cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        EXPECT_LT(Dot(cross, face.normal), 0.0f) << "triangle at " << t;
    }
}

}  // namespace

TEST_F(Geometry, TheRoomBuffersHoldTheFourFacesAsTheyAreSeenFromInside) {
    ASSERT_EQ(CreateRoomGeometry(), S_OK);
    std::vector<RoomVertex> walls = Contents<RoomVertex>(wallVertexBuffer);
    std::vector<RoomVertex> floor = Contents<RoomVertex>(floorVertexBuffer);
    ASSERT_EQ(sizeof(RoomVertex), 52u);
    ASSERT_EQ(walls.size(), 18u);
    ASSERT_EQ(floor.size(), 6u);
    EXPECT_EQ(memcmp(walls.data(), wallVertices, 936), 0);
    EXPECT_EQ(memcmp(floor.data(), floorVertices, 312), 0);

    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(walls[i].x, 0.0f);
    for (size_t i = 6; i < 12; ++i) EXPECT_EQ(walls[i].z, 1.0f);
    for (size_t i = 12; i < 18; ++i) EXPECT_EQ(walls[i].x, 1.0f);
    for (const RoomVertex& r : floor) EXPECT_EQ(r.y, 0.0f);
    ExpectFace(walls, 0, {{1, 0, 0}, {0, 0, 1}}, [](const RoomVertex& r) { return r.z; },
               [](const RoomVertex& r) { return 1 - r.y; });
    ExpectFace(walls, 6, {{0, 0, -1}, {1, 0, 0}}, [](const RoomVertex& r) { return r.x; },
               [](const RoomVertex& r) { return 1 - r.y; });
    ExpectFace(walls, 12, {{-1, 0, 0}, {0, 0, -1}}, [](const RoomVertex& r) { return 1 - r.z; },
               [](const RoomVertex& r) { return 1 - r.y; });
    ExpectFace(floor, 0, {{0, 1, 0}, {1, 0, 0}}, [](const RoomVertex& r) { return r.x; },
               [](const RoomVertex& r) { return 1 - r.z; });

    // Each face is two triangles that share two corners, written twice.
    const std::pair<int, int> repeats[] = {{3, 2}, {4, 1}, {9, 8}, {10, 7}, {15, 13}, {16, 12}};
    for (auto [copy, original] : repeats) EXPECT_EQ(memcmp(&walls[copy], &walls[original], 52), 0) << copy;
    EXPECT_EQ(memcmp(&floor[3], &floor[0], 52), 0);
    EXPECT_EQ(memcmp(&floor[5], &floor[1], 52), 0);
}

TEST_F(Geometry, TheTorusGridIsIndexTimesReciprocalInSinglePrecision) {
    ASSERT_EQ(BuildTorusGrid(20, 30), S_OK);
    std::vector<TorusGridVertex> grid = Contents<TorusGridVertex>(torusVertexBuffer);
    ASSERT_EQ(grid.size(), 1240u);

    struct Expected {
        size_t record;
        float s, t;
    };
    const float t1 = 0.0500000007f;
    const Expected cases[] = {
        {0, 0.0f, 0.0f},           {1, 0.0f, t1},        {2, 0.0333333351f, 0.0f}, {61, 1.0f, t1},
        {62, 0.0f, t1},            {1239, 1.0f, 1.0f},
        // t_9 and s_3 are the products, one unit in the last place above the quotients.
        {2 * 31 * 9, 0.0f, 0.450000018f}, {6, 0.100000009f, 0.0f},
    };
    for (const Expected& e : cases) {
        EXPECT_EQ(grid[e.record].s, e.s) << "record " << e.record;
        EXPECT_EQ(grid[e.record].t, e.t) << "record " << e.record;
    }
    // Neighbouring strips meet bit for bit, and every strip runs s from 0 to 1.
    for (int i = 0; i + 1 < 20; ++i) {
        for (int j = 0; j <= 30; ++j) {
            const TorusGridVertex& upper = grid[2 * (31 * i + j) + 1];
            const TorusGridVertex& lower = grid[2 * (31 * (i + 1) + j)];
            EXPECT_EQ(memcmp(&upper, &lower, sizeof upper), 0) << "strip " << i << " column " << j;
        }
    }
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(grid[62 * i].s, 0.0f);
        EXPECT_EQ(grid[62 * i + 61].s, 1.0f);
    }
    int differs = 0;
    for (int j = 0; j <= 30; ++j) differs += grid[2 * j].s != static_cast<float>(j / 30.0);
    EXPECT_EQ(differs, 16) << "sixteen columns differ from the rounded quotient";
}
