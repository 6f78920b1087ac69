#pragma once
// NVIDIA's driver-settings interface as the launcher's driver-profile step
// uses it: the ten calls, their status values, the session and profile
// handles and the three records the step passes in. The launcher declares
// the interface itself (it links no other library); a back-end for the
// machine fills it, and tests record the calls through a fake.
//
// Every call returns a status: kNvOk on success, a negative value on
// failure. A back-end that has no driver answers NvAPI_Initialize with
// kNvLibraryNotFound; nothing else is called then.

#include <cstdint>
#include <string>

using NvStatus = int32_t;

constexpr NvStatus kNvOk = 0;
// No driver library on this machine.
constexpr NvStatus kNvLibraryNotFound = -2;
// NvAPI_DRS_FindProfileByName: no profile of that name.
constexpr NvStatus kNvProfileNotFound = -163;

// Handles the back-end hands out; None is never a valid one.
enum class NvDrsSession : uint64_t { None = 0 };
enum class NvDrsProfile : uint64_t { None = 0 };

// A driver profile, version 1: its name (at most kMaxNameLength characters
// with the terminator); every other field of the driver's record is zero.
struct SNvDrsProfile
{
    static constexpr uint32_t kVersion1 = 0x11014;
    static constexpr size_t kMaxNameLength = 2048;

    uint32_t version = kVersion1;
    std::u16string profileName;
};

// An application of a profile, version 3: its executable's name; every
// other field zero.
struct SNvDrsApplication
{
    static constexpr uint32_t kVersion3 = 0x3400C;

    uint32_t version = kVersion3;
    std::u16string appName;
};

// A setting of a profile, version 1: a 32-bit value (type 0) under an id;
// every other field zero.
struct SNvDrsSetting
{
    static constexpr uint32_t kVersion1 = 0x13020;
    static constexpr uint32_t kDwordType = 0;

    uint32_t version = kVersion1;
    uint32_t settingId = 0;
    uint32_t settingType = kDwordType;
    uint32_t u32CurrentValue = 0;
};

// One driver connection; the launcher's main thread only.
class INvDriverSettings
{
public:
    virtual ~INvDriverSettings() = default;

    // Loads and starts the driver interface; every other call needs it.
    virtual NvStatus NvAPI_Initialize() = 0;
    // session: set on success.
    virtual NvStatus NvAPI_DRS_CreateSession(NvDrsSession* session) = 0;
    // Reads the driver's stored settings into the session.
    virtual NvStatus NvAPI_DRS_LoadSettings(NvDrsSession session) = 0;
    // profile: set on success; kNvProfileNotFound when no profile has the name.
    virtual NvStatus NvAPI_DRS_FindProfileByName(NvDrsSession session, const std::u16string& name,
                                                 NvDrsProfile* profile) = 0;
    // profile: set on success.
    virtual NvStatus NvAPI_DRS_CreateProfile(NvDrsSession session, const SNvDrsProfile& info,
                                             NvDrsProfile* profile) = 0;
    virtual NvStatus NvAPI_DRS_CreateApplication(NvDrsSession session, NvDrsProfile profile,
                                                 const SNvDrsApplication& application) = 0;
    virtual NvStatus NvAPI_DRS_SetSetting(NvDrsSession session, NvDrsProfile profile,
                                          const SNvDrsSetting& setting) = 0;
    // Writes the session's settings to the driver's store.
    virtual NvStatus NvAPI_DRS_SaveSettings(NvDrsSession session) = 0;
    virtual NvStatus NvAPI_DRS_DestroySession(NvDrsSession session) = 0;
    virtual NvStatus NvAPI_Unload() = 0;
};
