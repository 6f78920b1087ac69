/*
 * Wraps a few NVIDIA driver calls so that a missing library or entry point becomes an error code
 * instead of a null call. Only Initialize opens the library; the other calls check what is already
 * there and return kLibraryNotFound until it has run. After Unload, Initialize can open the
 * library again, since the name is kept.
 */
#include "platform/drivers/NvApiLibrary.h"

#include <dlfcn.h>

CNvApiLibrary::~CNvApiLibrary()
{
    if (m_handle != nullptr)
        dlclose(m_handle);
}

bool CNvApiLibrary::Load()
{
    // A repeated Initialize reuses the open library but calls its initialisation again.
    if (m_handle != nullptr)
        return true;
    if (m_name.empty())
        return false;
    m_handle = dlopen(m_name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr)
        return false;
    m_initialize = reinterpret_cast<InitializeFn>(dlsym(m_handle, kInitializeName));
    m_unload = reinterpret_cast<UnloadFn>(dlsym(m_handle, kUnloadName));
    m_sliState = reinterpret_cast<SliStateFn>(dlsym(m_handle, kSliStateName));
    m_stereoEnabled = reinterpret_cast<StereoEnabledFn>(dlsym(m_handle, kStereoEnabledName));
    m_stereoActivate = reinterpret_cast<StereoSwitchFn>(dlsym(m_handle, kStereoActivateName));
    m_stereoDeactivate = reinterpret_cast<StereoSwitchFn>(dlsym(m_handle, kStereoDeactivateName));
    return true;
}

int32_t CNvApiLibrary::Initialize()
{
    if (!Load() || m_initialize == nullptr)
        return kLibraryNotFound;
    return m_initialize();
}

int32_t CNvApiLibrary::Unload()
{
    if (m_handle == nullptr)
        return kLibraryNotFound;
    // Must run before dlclose, as m_unload points into the library. Without that entry point the
    // result is kOk.
    const int32_t result = m_unload != nullptr ? m_unload() : kOk;
    dlclose(m_handle);
    m_handle = nullptr;
    m_initialize = nullptr;
    m_unload = nullptr;
    m_sliState = nullptr;
    m_stereoEnabled = nullptr;
    m_stereoActivate = nullptr;
    m_stereoDeactivate = nullptr;
    return result;
}

int32_t CNvApiLibrary::GetCurrentSLIState(const void* device, SNvSliState& state)
{
    if (m_handle == nullptr || m_sliState == nullptr)
        return kLibraryNotFound;
    // The record goes through as the caller filled it, version field included.
    return m_sliState(device, &state);
}

int32_t CNvApiLibrary::StereoIsEnabled(bool& enabled)
{
    enabled = false;
    if (m_handle == nullptr || m_stereoEnabled == nullptr)
        return kLibraryNotFound;
    uint8_t value = 0;
    const int32_t result = m_stereoEnabled(&value);
    // A failed call reports false whatever it wrote: result -5 with value 1 still gives false.
    enabled = result == kOk && value != 0;
    return result;
}

int32_t CNvApiLibrary::StereoActivate(void* handle)
{
    // The library is checked before the handle: a null handle gives -2 with no library loaded and
    // -5 once m_stereoActivate is resolved.
    if (m_handle == nullptr || m_stereoActivate == nullptr)
        return kLibraryNotFound;
    return handle != nullptr ? m_stereoActivate(handle) : kInvalidArgument;
}

int32_t CNvApiLibrary::StereoDeactivate(void* handle)
{
    if (m_handle == nullptr || m_stereoDeactivate == nullptr)
        return kLibraryNotFound;
    return handle != nullptr ? m_stereoDeactivate(handle) : kInvalidArgument;
}
