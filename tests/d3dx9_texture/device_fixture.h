// A hidden window with a Direct3D object and a device on it. Every object a test makes
// must be released by its end: the runtime's live-object count is checked to be back at 0.
#pragma once

#include <gtest/gtest.h>

#include "test_window.h"

#include <d3d9.h>
#include <orv_d3d9.h>

class DeviceTest : public ::testing::Test {
protected:
    explicit DeviceTest(int width = 64, int height = 48) : test_window(width, height) {}
    void SetUp() override {
        ASSERT_NE(test_window.handle, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(test_window.create_device(d3d, test_window.parameters(), &device), D3D_OK);
    }
    void TearDown() override {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        EXPECT_EQ(d3d9::live_objects(), 0u);
    }

    TestWindow test_window;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};
