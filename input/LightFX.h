#pragma once
// CLightFX: coloured lighting devices through the lighting-device library,
// loaded by name at start and released at shutdown. Colours are set at start
// (all lights red) and by the scripts; nothing runs per frame. Without the
// library, an entry point or a device, the feature stays off and every call
// does nothing. Main thread only.

#include "core/DynArray.h"
#include "platform/drivers/LightFxLibrary.h"

#include <cstdint>
#include <string>

class CLightFX
{
public:
    struct SDevice
    {
        uint32_t index = 0;
        uint8_t type = 0;
        uint32_t lightCount = 0;
    };

    CLightFX() = default;
    CLightFX(const CLightFX&) = delete;
    CLightFX& operator=(const CLightFX&) = delete;

    // Loads libraryName (empty: no library, the program's default) and sets
    // up the devices: 0 ready; 1 no library or a missing entry point after
    // initialisation; 2 no "LFX_Initialize".
    int32_t Init(const std::string& libraryName);
    // 0 when the library was released; 1 when it was not initialised, lacks
    // "LFX_Release", or freeing failed.
    int32_t Release();
    bool IsAvailable() const { return m_status == 0 && !m_devices.Empty(); }
    void DisableAllLights();
    void RestartToDefault();
    // deviceType -1: every device; light -1: every light.
    void SetLight(uint8_t red, uint8_t green, uint8_t blue, uint8_t brightness, int32_t deviceType, int32_t light);
    int32_t GetStatus() const { return m_status; }
    const TDynArray<SDevice>& GetDevices() const { return m_devices; }

private:
    void Colour(const SDevice& device, int32_t light, const SLightFxColor& colour);

    TDynArray<SDevice> m_devices;
    uint32_t m_deviceCount = 0;
    int32_t m_status = 1;
    LightFxLibrary m_library;
};
