/*
 * Drives lighting devices through function pointers from a library loaded by name, testing each
 * pointer before its call. Init lists the devices, and SetLight passes colours to Colour for the
 * ones that match. m_status gates this: it starts at 1, takes the library's result in Init and
 * returns to 1 in Release, and only 0 lets colours through.
 */
#include "input/LightFX.h"

int32_t CLightFX::Init(const std::string& libraryName)
{
    if (!m_library.Load(libraryName))
        return 1;
    const SLightFxEntryPoints& e = m_library.Entries();
    if (e.initialize == nullptr)
        return 2;
    m_status = int32_t(e.initialize());
    if (e.reset == nullptr)
        return 1;
    e.reset();
    if (e.getNumDevices == nullptr)
        return 1;
    m_deviceCount = 0;
    e.getNumDevices(&m_deviceCount);
    if (e.getDeviceDescription == nullptr)
        return 1;
    for (uint32_t i = 0; i < m_deviceCount; ++i)
    {
        // The text only satisfies the call; the type is what is kept.
        char text[255] = {};
        uint8_t type = 0;
        e.getDeviceDescription(i, text, sizeof(text), &type);
        if (e.getNumLights == nullptr)
            continue;
        SDevice device;
        device.index = i;
        device.type = type;
        e.getNumLights(i, &device.lightCount);
        m_devices.PushBack(device);
    }
    RestartToDefault();
    return 0;
}

int32_t CLightFX::Release()
{
    if (m_status == 1)
        return 1;
    // Set before the library calls, so colours stop and a second Release returns early whatever
    // happens below.
    m_status = 1;
    const SLightFxEntryPoints& e = m_library.Entries();
    if (e.release == nullptr)
        return 1;
    // Must come before Unload, as the function lives in the library.
    e.release();
    m_devices.Clear();
    return m_library.Unload() ? 0 : 1;
}

void CLightFX::DisableAllLights()
{
    const SLightFxEntryPoints& e = m_library.Entries();
    if (e.reset == nullptr)
        return;
    e.reset();
    if (e.update != nullptr)
        e.update();
}

void CLightFX::RestartToDefault()
{
    if (m_status != 0)
        return;
    SetLight(255, 0, 0, 255, -1, -1);
}

void CLightFX::Colour(const SDevice& device, int32_t light, const SLightFxColor& colour)
{
    const SLightFxEntryPoints& e = m_library.Entries();
    if (e.setLightColor == nullptr)
        return;
    // Each light gets its own update, so a device with five lights makes five update calls.
    auto one = [&](uint32_t index) {
        e.setLightColor(device.index, index, &colour);
        if (e.update != nullptr)
            e.update();
    };
    if (light == -1)
    {
        for (uint32_t i = 0; i < device.lightCount; ++i)
            one(i);
    }
    else
    {
        one(uint32_t(light));
    }
}

void CLightFX::SetLight(uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness, int32_t deviceType, int32_t light)
{
    if (m_status != 0 || m_devices.Empty())
        return;
    const SLightFxColor colour{red, green, blue, brightness};
    if (deviceType == -1)
    {
        for (const SDevice& device : m_devices)
            Colour(device, light, colour);
        return;
    }
    // Only the first device of the type is coloured. Types are 0 to 255, so -1 cannot clash with
    // one.
    for (const SDevice& device : m_devices)
    {
        if (device.type == deviceType)
        {
            Colour(device, light, colour);
            return;
        }
    }
}
