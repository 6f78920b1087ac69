// A stand-in for the NVIDIA driver library: records its calls and answers
// what the test configured. Its entry points take the types the program
// calls them with: a call through a pointer of another function type is
// undefined.
#include "platform/drivers/NvApiLibrary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Calls in the order they arrive. Fake_Log hands out pointers into these strings, so read or copy
// one before the next logged call or Fake_Configure.
std::vector<std::string> g_log;
int32_t g_initResult = 0;
int32_t g_sliResult = 0;
uint32_t g_groups = 1;
uint32_t g_current = 0;
uint8_t g_stereoEnabled = 0;
} // namespace

extern "C" {

// Sets the answers and starts an empty log. The stereo flag is not reset here; it keeps its value
// until Fake_ConfigureStereo changes it.
__attribute__((visibility("default"))) void Fake_Configure(int32_t initResult, int32_t sliResult, uint32_t groups,
                                                           uint32_t current)
{
    g_initResult = initResult;
    g_sliResult = sliResult;
    g_groups = groups;
    g_current = current;
    g_log.clear();
}

__attribute__((visibility("default"))) void Fake_ConfigureStereo(uint8_t enabled)
{
    g_stereoEnabled = enabled;
}

__attribute__((visibility("default"))) const char* Fake_Log(uint32_t index)
{
    // Null past the end lets a caller walk the log without asking for its length.
    return index < g_log.size() ? g_log[index].c_str() : nullptr;
}

__attribute__((visibility("default"))) int32_t NvAPI_Initialize()
{
    // Logged before the configured result is returned, so a failing start shows up in the log as
    // well.
    g_log.push_back("Initialize");
    return g_initResult;
}

__attribute__((visibility("default"))) int32_t NvAPI_Unload()
{
    g_log.push_back("Unload");
    return 0;
}

__attribute__((visibility("default"))) int32_t NvAPI_D3D_GetCurrentSLIState(const void* device, SNvSliState* state)
{
    // The log keeps the version the caller filled in, and of the device just whether there was
    // one, since an address would differ between runs.
    g_log.push_back("GetCurrentSLIState " + std::to_string(state->version) + (device != nullptr ? " device" : " none"));
    // On failure the caller's state is left unwritten, apart from what it held before the call.
    if (g_sliResult != 0)
        return g_sliResult;
    state->numAFRGroups = g_groups;
    state->currentAFRIndex = g_current;
    return 0;
}

__attribute__((visibility("default"))) int32_t NvAPI_Stereo_IsEnabled(uint8_t* enabled)
{
    g_log.push_back("Stereo_IsEnabled");
    *enabled = g_stereoEnabled;
    return 0;
}

__attribute__((visibility("default"))) int32_t NvAPI_Stereo_Activate(void* handle)
{
    g_log.push_back(std::string("Stereo_Activate") + (handle != nullptr ? " handle" : " none"));
    return 0;
}

__attribute__((visibility("default"))) int32_t NvAPI_Stereo_Deactivate(void* handle)
{
    g_log.push_back(std::string("Stereo_Deactivate") + (handle != nullptr ? " handle" : " none"));
    return 0;
}
}
