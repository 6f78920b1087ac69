#pragma once

// The lighting-device library, loaded at run time by a configurable name
// (dlopen) with its nine entry points resolved by name (dlsym), each of
// which may be missing (null). No library is shipped: with an empty name
// Load fails and the feature stays off. The library's calls are made on the
// main thread.

#include <array>
#include <cstdint>
#include <string>

struct SLightFxColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t brightness = 0;
};

struct SLightFxEntryPoints
{
    using InitializeFn = uint32_t (*)();
    using VoidFn = uint32_t (*)();
    using SetLightColorFn = uint32_t (*)(uint32_t device, uint32_t light, const SLightFxColor* colour);
    using GetNumDevicesFn = uint32_t (*)(uint32_t* count);
    using GetDeviceDescriptionFn = uint32_t (*)(uint32_t device, char* text, uint32_t size, uint8_t* type);
    using GetNumLightsFn = uint32_t (*)(uint32_t device, uint32_t* count);
    using LightFn = uint32_t (*)(uint32_t location, uint32_t colour);

    InitializeFn initialize = nullptr;
    VoidFn release = nullptr;
    VoidFn reset = nullptr;
    VoidFn update = nullptr;
    SetLightColorFn setLightColor = nullptr;
    GetNumDevicesFn getNumDevices = nullptr;
    GetDeviceDescriptionFn getDeviceDescription = nullptr;
    GetNumLightsFn getNumLights = nullptr;
    LightFn light = nullptr;
};

class LightFxLibrary
{
public:
    // The entry-point names, in the order of SLightFxEntryPoints.
    static const std::array<const char*, 9> EntryNames;

    LightFxLibrary() = default;
    ~LightFxLibrary();
    LightFxLibrary(const LightFxLibrary&) = delete;
    LightFxLibrary& operator=(const LightFxLibrary&) = delete;

    // Opens the library (a path or a name the loader searches) and resolves
    // the entry points; false, with nothing loaded, for an empty name or a
    // library that cannot be opened. A loaded library is unloaded first.
    bool Load(const std::string& name);
    // Frees the library; true when it was loaded and freeing succeeded.
    bool Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    const SLightFxEntryPoints& Entries() const { return m_entries; }

private:
    void* m_handle = nullptr;
    SLightFxEntryPoints m_entries;
};
