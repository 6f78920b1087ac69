#pragma once
// The driver-profile step: on the first start with a driver that keeps
// application profiles, the profile "Corvane" is made for the game's two
// executables with two settings and saved; on every later start the profile
// is found and left alone, also when the player changed it. Any failing
// call ends the step quietly (the game is started anyway), closing what was
// opened: a session that was created is destroyed, and an initialised
// driver interface is unloaded.

#include "launcher/DriverSettings.h"

#include <cstdint>

namespace DriverProfile
{
// The profile's name and its applications, in the order they are made.
inline constexpr char16_t kProfileName[] = u"Corvane";
inline constexpr const char16_t* kApplications[] = {u"corv.x64.exe", u"corv.Win32.exe"};

// The two settings, in the order they are set: ids of the driver's own
// settings and the values the game wants.
struct SSettingValue
{
    uint32_t id;
    uint32_t value;
};
inline constexpr SSettingValue kSettings[] = {{0x10F9DC81u, 0x11u}, {0x1033CED1u, 3u}};
} // namespace DriverProfile

// Runs the step against driver; returns nothing (no failure is reported).
void SetupDriverProfile(INvDriverSettings& driver);
