#pragma once
// The scripts' user and profile objects on the running VM: the world object
// (the one the script system registered, else the root's "q_World"), its
// "qm_User" and that one's "qm_Profile". Each call looks the objects up
// again, so a reloaded world is followed; before the VM runs every answer is
// false. The thread that may run scripts (CScriptThreadCheck refuses
// others).

#include "save/SaveServices.h"

class CScriptSystem;

class CProfileScripts final : public ISaveScripts
{
public:
    // scripts: not owned, outlives this object; null: the root's "q_World".
    explicit CProfileScripts(const CScriptSystem* scripts = nullptr) : m_scripts(scripts) {}

    bool LoadProfile(const CScriptObject& value) override;
    bool CreateProfile(const String& name) override;
    bool CallUser(const char* function, SaveScriptArgs args = {}) override;
    bool CallProfile(const char* function, SaveScriptArgs args = {}, int32_t* result = nullptr) override;
    bool GetProfileFloat(const char* member, float& value) override;
    bool GetProfileInt(const char* member, int32_t& value) override;
    bool SetProfileFloat(const char* member, float value) override;
    bool SetProfileInt(const char* member, int32_t value) override;
    int32_t GetLevelCount() override;
    bool CallWorld(const char* function, const CScriptObject* value, SaveScriptArgs args = {},
                   bool* result = nullptr) override;

private:
    CScriptObject World() const;
    CScriptObject User() const;
    CScriptObject Profile() const;
    // The profile object's member when it is a number, else null.
    CScriptObject NumberMember(const char* member) const;

    const CScriptSystem* m_scripts;
};
