#pragma once

// NVIDIA's driver interface as the renderer uses it: initialise, unload and
// the SLI state of a device, from a library loaded at run time by a
// configurable name (dlopen) with entry points resolved by name. No library
// is shipped: with an empty name or a library that cannot be opened,
// Initialize fails and the SLI query fails, which the renderer reads as one
// AFR group (SLI, Surround and stereo stay off). The stereo calls take the
// driver's stereo handle, which this program never creates: a null handle
// is refused as the driver refuses it. Main thread or the thread that owns
// the render device.

#include <cstdint>
#include <string>

// The SLI state record, version 1 (28 bytes).
struct SNvSliState
{
    static constexpr uint32_t kVersion1 = 0x1001C;   // size 28, version 1

    uint32_t version = kVersion1;
    uint32_t maxNumAFRGroups = 0;
    uint32_t numAFRGroups = 0;
    uint32_t currentAFRIndex = 0;
    uint32_t nextFrameAFRIndex = 0;
    uint32_t previousFrameAFRIndex = 0;
    uint32_t isCurrentAFRGroupNew = 0;
};
static_assert(sizeof(SNvSliState) == 28);

class CNvApiLibrary
{
public:
    // Results of the library's calls: 0 success, negative failures.
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kLibraryNotFound = -2;
    static constexpr int32_t kInvalidArgument = -5;

    // The entry-point names the library exports.
    static constexpr const char* kInitializeName = "NvAPI_Initialize";
    static constexpr const char* kUnloadName = "NvAPI_Unload";
    static constexpr const char* kSliStateName = "NvAPI_D3D_GetCurrentSLIState";
    static constexpr const char* kStereoEnabledName = "NvAPI_Stereo_IsEnabled";
    static constexpr const char* kStereoActivateName = "NvAPI_Stereo_Activate";
    static constexpr const char* kStereoDeactivateName = "NvAPI_Stereo_Deactivate";

    // libraryName: a path or a name the loader searches; empty: none.
    explicit CNvApiLibrary(std::string libraryName = std::string()) : m_name(std::move(libraryName)) {}
    ~CNvApiLibrary();
    CNvApiLibrary(const CNvApiLibrary&) = delete;
    CNvApiLibrary& operator=(const CNvApiLibrary&) = delete;

    // Loads the library on first use and calls its initialisation;
    // kLibraryNotFound without it.
    int32_t Initialize();
    // Calls the library's unload and frees it; kLibraryNotFound when nothing
    // is loaded.
    int32_t Unload();
    // device: the render device's identity as the library wants it (opaque).
    int32_t GetCurrentSLIState(const void* device, SNvSliState& state);
    // Whether the driver has stereo switched on (for the whole system).
    int32_t StereoIsEnabled(bool& enabled);
    // Turns stereo on or off for the device behind handle; kInvalidArgument
    // for a null handle, without calling the library.
    int32_t StereoActivate(void* handle);
    int32_t StereoDeactivate(void* handle);

private:
    using InitializeFn = int32_t (*)();
    using UnloadFn = int32_t (*)();
    using SliStateFn = int32_t (*)(const void* device, SNvSliState* state);
    using StereoEnabledFn = int32_t (*)(uint8_t* enabled);
    using StereoSwitchFn = int32_t (*)(void* handle);

    bool Load();

    std::string m_name;
    void* m_handle = nullptr;
    InitializeFn m_initialize = nullptr;
    UnloadFn m_unload = nullptr;
    SliStateFn m_sliState = nullptr;
    StereoEnabledFn m_stereoEnabled = nullptr;
    StereoSwitchFn m_stereoActivate = nullptr;
    StereoSwitchFn m_stereoDeactivate = nullptr;
};
