#pragma once
// The texts and user services the key bindings' commands reach: the
// translation table, and the "achievements" command's unlock, which goes to
// the user service (locally it does nothing but is counted for the
// report), and the "tex_report" command's routine, set once the file system
// and the resource managers exist (until then the command does nothing).
// Main thread.

#include "input/InputServices.h"

#include <cstdint>

class IUsers;
class CTextureUsageReport;

class CInputTexts final : public IInputTexts
{
public:
    // users: not owned, outlives this object.
    explicit CInputTexts(IUsers& users) : m_users(users) {}

    void SetAchievementProgress(int32_t achievement, bool unlocked, int32_t progress) override;
    void ScanUnusedTextures(const String& resources, const String& textures) override;
    // Not owned; null stops the command again.
    void SetTextureReport(CTextureUsageReport* report) { m_textureReport = report; }

    uint32_t GetUnlocksAsked() const { return m_unlocksAsked; }

private:
    IUsers& m_users;
    uint32_t m_unlocksAsked = 0;
    CTextureUsageReport* m_textureReport = nullptr;
};
