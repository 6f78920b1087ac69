/*
 * Answers every driver call with one failure status. SetupDriverProfile therefore returns after
 * NvAPI_Initialize, its first call, without creating a session or unloading anything.
 */
#include "launcher/UnavailableDriverSettings.h"

NvStatus CUnavailableDriverSettings::NvAPI_Initialize() { return kNvLibraryNotFound; }

// The handle behind the pointer is not written, so the caller's initial value, None in
// SetupDriverProfile, stays.
NvStatus CUnavailableDriverSettings::NvAPI_DRS_CreateSession(NvDrsSession*) { return kNvLibraryNotFound; }

NvStatus CUnavailableDriverSettings::NvAPI_DRS_LoadSettings(NvDrsSession) { return kNvLibraryNotFound; }

// The status must differ from kNvProfileNotFound, which SetupDriverProfile takes as the order to
// create the profile.
NvStatus CUnavailableDriverSettings::NvAPI_DRS_FindProfileByName(NvDrsSession, const std::u16string&, NvDrsProfile*)
{
    return kNvLibraryNotFound;
}

NvStatus CUnavailableDriverSettings::NvAPI_DRS_CreateProfile(NvDrsSession, const SNvDrsProfile&, NvDrsProfile*)
{
    return kNvLibraryNotFound;
}

NvStatus CUnavailableDriverSettings::NvAPI_DRS_CreateApplication(NvDrsSession, NvDrsProfile, const SNvDrsApplication&)
{
    return kNvLibraryNotFound;
}

NvStatus CUnavailableDriverSettings::NvAPI_DRS_SetSetting(NvDrsSession, NvDrsProfile, const SNvDrsSetting&)
{
    return kNvLibraryNotFound;
}

NvStatus CUnavailableDriverSettings::NvAPI_DRS_SaveSettings(NvDrsSession) { return kNvLibraryNotFound; }

NvStatus CUnavailableDriverSettings::NvAPI_DRS_DestroySession(NvDrsSession) { return kNvLibraryNotFound; }

NvStatus CUnavailableDriverSettings::NvAPI_Unload() { return kNvLibraryNotFound; }
