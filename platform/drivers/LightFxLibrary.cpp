/*
 * Loads a lighting library by name and hands out whatever entry points it has. Load succeeds as
 * soon as the library opens, even if some or all look-ups gave null, so callers must test each
 * pointer in Entries() before calling it. The handle doubles as the loaded flag.
 */
#include "platform/drivers/LightFxLibrary.h"

#include "platform/drivers/DriverEntryPoint.h"

#include <dlfcn.h>

const std::array<const char*, 9> LightFxLibrary::EntryNames = {
    "LFX_Initialize",    "LFX_Release",       "LFX_Reset",
    "LFX_Update",        "LFX_SetLightColor", "LFX_GetNumDevices",
    "LFX_GetDeviceDescription", "LFX_GetNumLights", "LFX_Light",
};

LightFxLibrary::~LightFxLibrary()
{
    Unload();
}

bool LightFxLibrary::Load(const std::string& name)
{
    Unload();
    if (name.empty())
        return false;
    m_handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr)
        return false;
    ResolveDriverEntryPoint(m_handle, EntryNames[0], m_entries.initialize);
    ResolveDriverEntryPoint(m_handle, EntryNames[1], m_entries.release);
    ResolveDriverEntryPoint(m_handle, EntryNames[2], m_entries.reset);
    ResolveDriverEntryPoint(m_handle, EntryNames[3], m_entries.update);
    ResolveDriverEntryPoint(m_handle, EntryNames[4], m_entries.setLightColor);
    ResolveDriverEntryPoint(m_handle, EntryNames[5], m_entries.getNumDevices);
    ResolveDriverEntryPoint(m_handle, EntryNames[6], m_entries.getDeviceDescription);
    ResolveDriverEntryPoint(m_handle, EntryNames[7], m_entries.getNumLights);
    ResolveDriverEntryPoint(m_handle, EntryNames[8], m_entries.light);
    return true;
}

bool LightFxLibrary::Unload()
{
    // Cleared even when nothing is loaded, and before the library is closed, so no pointer into it
    // remains here.
    m_entries = SLightFxEntryPoints();
    if (m_handle == nullptr)
        return false;
    bool ok = dlclose(m_handle) == 0;
    // Dropped even if dlclose failed: the caller gets false, and a later Unload does not close it
    // again.
    m_handle = nullptr;
    return ok;
}
