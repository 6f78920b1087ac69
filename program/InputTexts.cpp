#include "program/InputTexts.h"

#include "save/Users.h"

void CInputTexts::SetAchievementProgress(int32_t achievement, bool unlocked, int32_t)
{
    ++m_unlocksAsked;
    m_users.UnlockAchievementByIndex(achievement, unlocked, 0);
}
