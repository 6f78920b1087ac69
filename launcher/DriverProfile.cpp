#include "launcher/DriverProfile.h"

namespace
{

// Makes the profile with its applications and settings and saves it. The
// applications' and settings' results change nothing: a profile that was
// made is saved with what it took.
void CreateProfile(INvDriverSettings& driver, NvDrsSession session)
{
    SNvDrsProfile record;
    record.profileName = DriverProfile::kProfileName;
    NvDrsProfile profile = NvDrsProfile::None;
    if (driver.NvAPI_DRS_CreateProfile(session, record, &profile) != kNvOk)
        return;
    for (const char16_t* name : DriverProfile::kApplications)
    {
        SNvDrsApplication application;
        application.appName = name;
        driver.NvAPI_DRS_CreateApplication(session, profile, application);
    }
    for (const DriverProfile::SSettingValue& wanted : DriverProfile::kSettings)
    {
        SNvDrsSetting setting;
        setting.settingId = wanted.id;
        setting.u32CurrentValue = wanted.value;
        driver.NvAPI_DRS_SetSetting(session, profile, setting);
    }
    driver.NvAPI_DRS_SaveSettings(session);
}

} // namespace

void SetupDriverProfile(INvDriverSettings& driver)
{
    if (driver.NvAPI_Initialize() != kNvOk)
        return;
    NvDrsSession session = NvDrsSession::None;
    if (driver.NvAPI_DRS_CreateSession(&session) == kNvOk)
    {
        if (driver.NvAPI_DRS_LoadSettings(session) == kNvOk)
        {
            NvDrsProfile found = NvDrsProfile::None;
            // Only a missing profile is made; a found one, or a failed
            // lookup, changes nothing.
            if (driver.NvAPI_DRS_FindProfileByName(session, DriverProfile::kProfileName, &found) == kNvProfileNotFound)
                CreateProfile(driver, session);
        }
        driver.NvAPI_DRS_DestroySession(session);
    }
    driver.NvAPI_Unload();
}
