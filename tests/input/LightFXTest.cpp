/*
 * Runs CLightFX against a fake device library and compares the exact sequence of calls that
 * reached it. The fixture and the object under test open the same library path, so they share one
 * log and one configuration. Each test calls configure before Init to choose the initialisation
 * result, the device count and the lights per device, and calls it again to empty the log between
 * steps.
 */
#include "input/LightFX.h"
#include "support/FakeLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/BuildPaths.h"

namespace
{

class LightFx : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the bodies can call configure
    // without a null check.
    void SetUp() override
    {
        ASSERT_TRUE(fake.IsLoaded());
        configure = fake.Function<void (*)(uint32_t, uint32_t, uint32_t)>("Fake_Configure");
        ASSERT_NE(configure, nullptr);
    }
    std::vector<std::string> Log() { return fake.Log(); }

    CFakeLibrary fake{build_paths::kFakeLightfxLibrary};
    void (*configure)(uint32_t, uint32_t, uint32_t) = nullptr;
};

TEST_F(LightFx, InitColoursEveryLightRedWithAnUpdateAfterEach)
{
    configure(0, 2, 2);
    CLightFX lights;
    EXPECT_EQ(lights.Init(build_paths::kFakeLightfxLibrary), 0);
    EXPECT_TRUE(lights.IsAvailable());
    EXPECT_EQ(Log(), (std::vector<std::string>{"Initialize", "Reset", "Set 0 0 255 0 0 255", "Update",
                                                "Set 0 1 255 0 0 255", "Update", "Set 1 0 255 0 0 255", "Update",
                                                "Set 1 1 255 0 0 255", "Update"}));
    EXPECT_EQ(lights.Release(), 0);
    // The second release finds nothing loaded and reports 1, the same status as a library that
    // could not be opened.
    EXPECT_EQ(lights.Release(), 1);
}

TEST_F(LightFx, DeviceTypeSelectsTheFirstMatchingDevice)
{
    configure(0, 2, 3);
    CLightFX lights;
    ASSERT_EQ(lights.Init(build_paths::kFakeLightfxLibrary), 0);
    configure(0, 2, 3); // clears the log
    // The fake numbers device types from 1, so type 2 is the device at index 1, and the log reads
    // "Set 1 1 ...".
    lights.SetLight(1, 2, 3, 4, 2, 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Set 1 1 1 2 3 4", "Update"}));
    configure(0, 2, 3);
    // No device has type 9, so not even an Update is sent.
    lights.SetLight(1, 2, 3, 4, 9, -1);
    EXPECT_TRUE(Log().empty());
    lights.Release();
}

TEST_F(LightFx, FailedInitialisationLeavesEverythingOff)
{
    configure(5, 1, 1);
    CLightFX lights;
    lights.Init(build_paths::kFakeLightfxLibrary);
    EXPECT_EQ(lights.GetStatus(), 5);
    EXPECT_FALSE(lights.IsAvailable());
    configure(5, 1, 1);
    lights.RestartToDefault();
    lights.SetLight(1, 1, 1, 1, -1, -1);
    EXPECT_TRUE(Log().empty());
    // The library was loaded although its initialisation returned 5, so Release still has to reach
    // it.
    EXPECT_EQ(lights.Release(), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"Release"}));
}

TEST(LightFxWithoutLibrary, NothingIsCalled)
{
    CLightFX lights;
    EXPECT_EQ(lights.Init(""), 1);
    EXPECT_EQ(lights.Init("/nonexistent/liblightfx.so"), 1);
    EXPECT_FALSE(lights.IsAvailable());
    lights.SetLight(1, 1, 1, 1, -1, -1);
    lights.DisableAllLights();
    EXPECT_EQ(lights.Release(), 1);
}

} // namespace
