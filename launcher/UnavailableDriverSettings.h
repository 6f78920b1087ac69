#pragma once
// The driver-settings back-end of this platform: there is no driver-settings
// library to load (NVIDIA's Linux profiles are a user-wide file, and the
// launcher's two settings are ids of the Windows driver), so every call
// answers kNvLibraryNotFound and nothing is read or written.

#include "launcher/DriverSettings.h"

class CUnavailableDriverSettings final : public INvDriverSettings
{
public:
    NvStatus NvAPI_Initialize() override;
    NvStatus NvAPI_DRS_CreateSession(NvDrsSession* session) override;
    NvStatus NvAPI_DRS_LoadSettings(NvDrsSession session) override;
    NvStatus NvAPI_DRS_FindProfileByName(NvDrsSession session, const std::u16string& name,
                                         NvDrsProfile* profile) override;
    NvStatus NvAPI_DRS_CreateProfile(NvDrsSession session, const SNvDrsProfile& info, NvDrsProfile* profile) override;
    NvStatus NvAPI_DRS_CreateApplication(NvDrsSession session, NvDrsProfile profile,
                                         const SNvDrsApplication& application) override;
    NvStatus NvAPI_DRS_SetSetting(NvDrsSession session, NvDrsProfile profile, const SNvDrsSetting& setting) override;
    NvStatus NvAPI_DRS_SaveSettings(NvDrsSession session) override;
    NvStatus NvAPI_DRS_DestroySession(NvDrsSession session) override;
    NvStatus NvAPI_Unload() override;
};
