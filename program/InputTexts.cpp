/*
 * Passes achievement unlocks and texture scans on to the objects that do the work, counting each
 * unlock asked for.
 */
#include "program/InputTexts.h"

#include "program/TextureUsageReport.h"
#include "save/Users.h"

void CInputTexts::SetAchievementProgress(int32_t achievement, bool unlocked, int32_t)
{
    ++m_unlocksAsked;
    // The caller's progress value is not used; 0 is passed in its place.
    m_users.UnlockAchievementByIndex(achievement, unlocked, 0);
}

void CInputTexts::ScanUnusedTextures(const String& resources, const String& textures)
{
    if (m_textureReport != nullptr)
        m_textureReport->Run(resources, textures);
}
