/*
 * Lets tests drive the launcher's driver step without a driver and read back what it asked for.
 * Except for the lookup, the methods go through one helper that logs the call and picks its
 * result. A profile name passes from creation through saving into the set that the lookup
 * searches, so one object has to serve both steps for the second to find the profile. Saving has
 * to come before the session is destroyed, or the name is dropped.
 */
#pragma once
// A driver-settings back-end that writes every call with its arguments to a
// log and answers from a table of results (kNvOk for calls not in it). Like
// a driver, it keeps the profiles a session saved, so a second step finds
// the profile the first one made.

#include "launcher/DriverSettings.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

class CRecordingDriverSettings final : public INvDriverSettings
{
public:
    // Results by call name ("NvAPI_DRS_LoadSettings" ...). A lookup not in
    // the table answers from the saved profiles.
    std::map<std::string, NvStatus> results;
    // In call order, in the form "NvAPI_DRS_LoadSettings(session 7)". Tests may append entries of
    // their own to mark a moment between calls.
    std::vector<std::string> log;

    // The session and the profile have different numbers, so handles passed in the wrong place
    // show up in the log.
    static constexpr NvDrsSession kSession = NvDrsSession(7);
    static constexpr NvDrsProfile kProfile = NvDrsProfile(9);

    NvStatus NvAPI_Initialize() override { return Call("NvAPI_Initialize", ""); }
    NvStatus NvAPI_DRS_CreateSession(NvDrsSession* session) override
    {
        // On a result other than kNvOk the caller's handle is left unwritten.
        const NvStatus status = Call("NvAPI_DRS_CreateSession", "");
        if (status == kNvOk)
            *session = kSession;
        return status;
    }
    NvStatus NvAPI_DRS_LoadSettings(NvDrsSession session) override
    {
        return Call("NvAPI_DRS_LoadSettings", Session(session));
    }
    NvStatus NvAPI_DRS_FindProfileByName(NvDrsSession session, const std::u16string& name,
                                         NvDrsProfile* profile) override
    {
        // Does not use Call, which answers kNvOk for a name missing from the table; here a missing
        // entry has to lead on to the saved profiles.
        const std::string call = "NvAPI_DRS_FindProfileByName";
        log.push_back(call + "(" + Session(session) + ", " + Text(name) + ")");
        // An entry in the table wins over the saved profiles and returns without writing *profile.
        if (const auto result = results.find(call); result != results.end())
            return result->second;
        if (m_saved.count(name) == 0)
            return kNvProfileNotFound;
        *profile = kProfile;
        return kNvOk;
    }
    NvStatus NvAPI_DRS_CreateProfile(NvDrsSession session, const SNvDrsProfile& info, NvDrsProfile* profile) override
    {
        const NvStatus status =
            Call("NvAPI_DRS_CreateProfile", Session(session) + ", " + Hex(info.version) + ", " + Text(info.profileName));
        if (status == kNvOk)
        {
            *profile = kProfile;
            // Only one name is held, so a second creation before saving replaces the first.
            m_made = info.profileName;
        }
        return status;
    }
    NvStatus NvAPI_DRS_CreateApplication(NvDrsSession session, NvDrsProfile profile,
                                         const SNvDrsApplication& application) override
    {
        return Call("NvAPI_DRS_CreateApplication", Session(session) + ", " + Profile(profile) + ", " +
                                                       Hex(application.version) + ", " + Text(application.appName));
    }
    NvStatus NvAPI_DRS_SetSetting(NvDrsSession session, NvDrsProfile profile, const SNvDrsSetting& setting) override
    {
        // The value is read as a 32-bit number whatever the setting's type says. The type is
        // logged in decimal, the other numbers in hexadecimal.
        return Call("NvAPI_DRS_SetSetting", Session(session) + ", " + Profile(profile) + ", " + Hex(setting.version) +
                                                ", id " + Hex(setting.settingId) + ", type " +
                                                std::to_string(setting.settingType) + ", value " +
                                                Hex(setting.u32CurrentValue));
    }
    NvStatus NvAPI_DRS_SaveSettings(NvDrsSession session) override
    {
        const NvStatus status = Call("NvAPI_DRS_SaveSettings", Session(session));
        // The name stays in m_made, so saving twice inserts it twice, which a set ignores.
        if (status == kNvOk && !m_made.empty())
            m_saved.insert(m_made);
        return status;
    }
    NvStatus NvAPI_DRS_DestroySession(NvDrsSession session) override
    {
        // A profile that was not saved ends with its session, even when the table makes this call
        // fail.
        m_made.clear();
        return Call("NvAPI_DRS_DestroySession", Session(session));
    }
    NvStatus NvAPI_Unload() override { return Call("NvAPI_Unload", ""); }

private:
    // Logs before looking up the result, so calls that are made to fail appear in the log as well.
    NvStatus Call(const std::string& name, const std::string& arguments)
    {
        log.push_back(name + "(" + arguments + ")");
        const auto result = results.find(name);
        return result != results.end() ? result->second : kNvOk;
    }
    static std::string Session(NvDrsSession session) { return "session " + std::to_string(uint64_t(session)); }
    static std::string Profile(NvDrsProfile profile) { return "profile " + std::to_string(uint64_t(profile)); }
    static std::string Hex(uint32_t value)
    {
        // Room enough: "0x", at most eight digits and the closing zero take 11 characters.
        char text[16];
        std::snprintf(text, sizeof(text), "0x%X", value);
        return text;
    }
    // The records' names are ASCII.
    static std::string Text(const std::u16string& text) { return "\"" + std::string(text.begin(), text.end()) + "\""; }

    // Name of the profile created in the current session; empty when there is none.
    std::u16string m_made;
    // Outlives the sessions; no method removes a name from it.
    std::set<std::u16string> m_saved;
};
