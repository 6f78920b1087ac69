// A stand-in lighting-device library that records every call it receives.
// Its entry points take the types the program calls them with: a call
// through a pointer of another function type is undefined.
#include "platform/drivers/LightFxLibrary.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Shared by every user of the loaded library, so a test sees the calls that the object under test
// made.
std::vector<std::string> g_log;
uint32_t g_initResult = 0;
std::vector<uint8_t> g_types = {1, 2};
uint32_t g_lights = 2;
} // namespace

extern "C" {

// Gives device i the type i + 1, so three devices have types 1, 2 and 3, and empties the log.
// Calling it again with the same values therefore only clears the log.
__attribute__((visibility("default"))) void Fake_Configure(uint32_t initResult, uint32_t devices, uint32_t lights)
{
    g_initResult = initResult;
    g_types.clear();
    for (uint32_t i = 0; i < devices; ++i)
        g_types.push_back(uint8_t(i + 1));
    g_lights = lights;
    g_log.clear();
}

// Null marks the end, so a reader can count up from 0 until it appears. The pointer belongs to the
// log and holds only until the next recorded call or Fake_Configure.
__attribute__((visibility("default"))) const char* Fake_Log(uint32_t index)
{
    return index < g_log.size() ? g_log[index].c_str() : nullptr;
}

// The call is logged even when the configured result is a failure.
__attribute__((visibility("default"))) uint32_t LFX_Initialize()
{
    g_log.push_back("Initialize");
    return g_initResult;
}
__attribute__((visibility("default"))) uint32_t LFX_Release()
{
    g_log.push_back("Release");
    return 0;
}
__attribute__((visibility("default"))) uint32_t LFX_Reset()
{
    g_log.push_back("Reset");
    return 0;
}
__attribute__((visibility("default"))) uint32_t LFX_Update()
{
    g_log.push_back("Update");
    return 0;
}
__attribute__((visibility("default"))) uint32_t LFX_SetLightColor(uint32_t device, uint32_t light,
                                                                  const SLightFxColor* c)
{
    char text[64];
    // The order is device, light, red, green, blue, brightness, as in "Set 0 1 255 0 0 255". The
    // tests compare this text exactly.
    std::snprintf(text, sizeof(text), "Set %u %u %u %u %u %u", device, light, c->red, c->green, c->blue,
                  c->brightness);
    g_log.push_back(text);
    return 0;
}
// The query functions leave no log entry, so the log holds just the calls that act on the devices.
__attribute__((visibility("default"))) uint32_t LFX_GetNumDevices(uint32_t* count)
{
    *count = uint32_t(g_types.size());
    return 0;
}
// The description text is left empty and only the type is meaningful; an index past the last
// device gives type 0. The size check keeps the terminator out of a buffer of no length.
__attribute__((visibility("default"))) uint32_t LFX_GetDeviceDescription(uint32_t device, char* text, uint32_t size, uint8_t* type)
{
    if (size > 0)
        text[0] = 0;
    *type = device < g_types.size() ? g_types[device] : 0;
    return 0;
}
// The device index is ignored: all devices have the same number of lights.
__attribute__((visibility("default"))) uint32_t LFX_GetNumLights(uint32_t, uint32_t* count)
{
    *count = g_lights;
    return 0;
}
}
