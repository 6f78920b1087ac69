#pragma once

// A render device on the null GPU with its display lists, for the device
// tests. Console variables are reset to their defaults around each test.

#include "console/CVarRegistry.h"
#include "render/device/RenderDevice.h"
#include "support/GpuFixtures.h"
#include "support/GpuLogReader.h"

#include <gtest/gtest.h>

class RenderDeviceTest : public ::testing::Test
{
protected:
    explicit RenderDeviceTest(gpu::SNullFixture fixture = gpu::SNullFixture::Default()) : gpu(std::move(fixture)) {}

    void SetUp() override { ResetCVarsToDefaults(); }
    void TearDown() override
    {
        device.Release(true);
        device.ClearDisplayModes(outputs, modes);
        ResetCVarsToDefaults();
    }

    // Enumerates, creates the device on output 0 and, when asked, a 64 x 32
    // windowed swap chain.
    void Start(bool swapChain = true)
    {
        device.EnumerateDisplayModes(outputs, modes);
        device.CreateDevice(outputs, 0);
        if (swapChain)
        {
            ASSERT_TRUE(device.CreateSwapChain(64, 32, {60, 1}, false, false, Window()));
        }
    }
    gpu::WindowId Window(int n = 0) const { return &windows[n]; }
    // The calls since the log was last started.
    gpu_test::CGpuLogReader Calls() { return gpu_test::CGpuLogReader(gpu.backend.Log().GetCurrentFrame()); }
    // The calls of the frame the last Present closed.
    gpu_test::CGpuLogReader LastFrame() { return gpu_test::CGpuLogReader(gpu.backend.Log().GetLastFrame()); }
    void StartLog()
    {
        gpu.backend.Log().Clear();
        gpu.backend.Log().SetEnabled(true);
    }

    gpu_test::SNullGpu gpu;
    CRenderDevice device{gpu.device};
    TDisplayOutputs outputs;
    TDisplayModes modes;
    int windows[2] = {};
};
