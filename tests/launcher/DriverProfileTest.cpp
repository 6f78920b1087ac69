// The driver-profile step against a recording driver: the calls it makes,
// the records it passes, and the clean-up after each failure.
#include "RecordingDriverSettings.h"

#include "launcher/DriverProfile.h"

#include <gtest/gtest.h>

namespace
{

// The calls up to the profile lookup, in order. The lookup must stay last, because the case where
// the settings do not load takes just the first three entries.
const std::vector<std::string> kOpened = {
    "NvAPI_Initialize()",
    "NvAPI_DRS_CreateSession()",
    "NvAPI_DRS_LoadSettings(session 7)",
    "NvAPI_DRS_FindProfileByName(session 7, \"Corvane\")",
};
// The calls made only when the lookup reports the profile missing. Creating the profile must stay
// first, since the case where that fails expects this entry alone before the clean-up.
const std::vector<std::string> kMade = {
    "NvAPI_DRS_CreateProfile(session 7, 0x11014, \"Corvane\")",
    "NvAPI_DRS_CreateApplication(session 7, profile 9, 0x3400C, \"corv.x64.exe\")",
    "NvAPI_DRS_CreateApplication(session 7, profile 9, 0x3400C, \"corv.Win32.exe\")",
    "NvAPI_DRS_SetSetting(session 7, profile 9, 0x13020, id 0x10F9DC81, type 0, value 0x11)",
    "NvAPI_DRS_SetSetting(session 7, profile 9, 0x13020, id 0x1033CED1, type 0, value 0x3)",
    "NvAPI_DRS_SaveSettings(session 7)",
};
// The clean-up once a session exists. Without a session only the unload is expected, and without a
// driver neither call is.
const std::vector<std::string> kClosed = {"NvAPI_DRS_DestroySession(session 7)", "NvAPI_Unload()"};

// Appends the parts in the order given, so an expected log reads as a sequence of phases.
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct SDriverCase
{
    const char* name;
    // Answers to force, keyed by function name; a function not named here keeps the recording
    // driver's own answer.
    std::map<std::string, NvStatus> results;
    std::vector<std::string> expected;
};

} // namespace

TEST(DriverProfile, CallsFollowTheDriversAnswers)
{
    // With no forced answers the lookup does not find the profile, so the first row runs all three
    // phases. A lookup that fails with -1 is not taken as a missing profile: nothing is created
    // and the session is closed, just as when the profile is found.
    const std::vector<SDriverCase> cases = {
        {"the profile is missing and every call succeeds", {}, Joined({kOpened, kMade, kClosed})},
        {"the profile is found", {{"NvAPI_DRS_FindProfileByName", kNvOk}}, Joined({kOpened, kClosed})},
        {"the lookup fails otherwise", {{"NvAPI_DRS_FindProfileByName", -1}}, Joined({kOpened, kClosed})},
        {"no driver", {{"NvAPI_Initialize", kNvLibraryNotFound}}, {"NvAPI_Initialize()"}},
        {"no session",
         {{"NvAPI_DRS_CreateSession", -1}},
         {"NvAPI_Initialize()", "NvAPI_DRS_CreateSession()", "NvAPI_Unload()"}},
        {"the settings do not load",
         {{"NvAPI_DRS_LoadSettings", -1}},
         Joined({{kOpened.begin(), kOpened.begin() + 3}, kClosed})},
        {"the profile cannot be made",
         {{"NvAPI_DRS_CreateProfile", -1}},
         Joined({kOpened, {kMade.front()}, kClosed})},
        // The applications' and settings' answers change nothing.
        {"an application and a setting fail",
         {{"NvAPI_DRS_CreateApplication", -1}, {"NvAPI_DRS_SetSetting", -5}},
         Joined({kOpened, kMade, kClosed})},
    };
    for (const SDriverCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A new driver for each row, since a driver remembers a saved profile and would answer the
        // next row's lookup with it.
        CRecordingDriverSettings driver;
        driver.results = row.results;
        SetupDriverProfile(driver);
        EXPECT_EQ(driver.log, row.expected);
    }
}

// The profile made on the first start is found on the second, which
// changes nothing; a profile that was not saved is made again.
TEST(DriverProfile, ASecondStartFindsTheSavedProfile)
{
    CRecordingDriverSettings driver;
    SetupDriverProfile(driver);
    // Only the log is emptied; the driver keeps its saved profile, which the second run has to
    // find.
    driver.log.clear();
    SetupDriverProfile(driver);
    EXPECT_EQ(driver.log, Joined({kOpened, kClosed}));

    CRecordingDriverSettings unsaved;
    // The forced answer stays in place for both runs, so the save fails each time and the second
    // run repeats the full creation.
    unsaved.results = {{"NvAPI_DRS_SaveSettings", -1}};
    SetupDriverProfile(unsaved);
    unsaved.log.clear();
    SetupDriverProfile(unsaved);
    EXPECT_EQ(unsaved.log, Joined({kOpened, kMade, kClosed}));
}
