/*
 * Opens a display driver library and publishes its entry points as a complete set or not at all.
 * Load gathers the pointers in a local record and passes it to Use, which alone sets m_entries and
 * m_loaded. Unload returns the object to its empty state and serves the destructor, a reload and a
 * failed Load alike.
 */
#include "platform/drivers/DisplayGroupLibrary.h"

#include "platform/drivers/DriverEntryPoint.h"

#include <dlfcn.h>

// Load picks these by index, so a change of order here must be matched there.
const std::array<const char*, 8> CDisplayGroupLibrary::kEntryNames = {
    "ADL_Main_Control_Create",       "ADL_Main_Control_Destroy",     "ADL_Adapter_NumberOfAdapters_Get",
    "ADL_Adapter_AdapterInfo_Get",   "ADL_Display_SLSMapIndex_Get",  "ADL_Display_SLSMapConfig_Get",
    "ADL_Display_Modes_Get",         "ADL_Display_DisplayMapConfig_Get",
};

namespace
{
bool Complete(const SDisplayGroupEntries& e)
{
    return e.create && e.destroy && e.numberOfAdapters && e.adapterInfo && e.groupIndex && e.groupConfig &&
           e.displayModes && e.displayMapConfig;
}

} // namespace

CDisplayGroupLibrary::~CDisplayGroupLibrary()
{
    Unload();
}

bool CDisplayGroupLibrary::Load(const std::vector<std::string>& names)
{
    Unload();
    for (const std::string& name : names)
    {
        // Empty names and names that do not open are passed over. With "", "a" and "b", if "a"
        // opens but lacks an entry point, "b" is not tried.
        if (name.empty() || (m_handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) == nullptr)
            continue;
        SDisplayGroupEntries e;
        ResolveDriverEntryPoint(m_handle, kEntryNames[0], e.create);
        ResolveDriverEntryPoint(m_handle, kEntryNames[1], e.destroy);
        ResolveDriverEntryPoint(m_handle, kEntryNames[2], e.numberOfAdapters);
        ResolveDriverEntryPoint(m_handle, kEntryNames[3], e.adapterInfo);
        ResolveDriverEntryPoint(m_handle, kEntryNames[4], e.groupIndex);
        ResolveDriverEntryPoint(m_handle, kEntryNames[5], e.groupConfig);
        ResolveDriverEntryPoint(m_handle, kEntryNames[6], e.displayModes);
        ResolveDriverEntryPoint(m_handle, kEntryNames[7], e.displayMapConfig);
        if (Use(e))
            return true;
        // The first library that loads decides: one without every entry
        // point means no display groups.
        Unload();
        return false;
    }
    return false;
}

// Leaves m_handle alone, so entries supplied without a library have nothing to close in Unload.
bool CDisplayGroupLibrary::Use(const SDisplayGroupEntries& entries)
{
    if (!Complete(entries))
        return false;
    m_entries = entries;
    m_loaded = true;
    return true;
}

void CDisplayGroupLibrary::Unload()
{
    if (m_handle != nullptr)
        dlclose(m_handle);
    m_handle = nullptr;
    m_loaded = false;
    m_entries = SDisplayGroupEntries();
}
