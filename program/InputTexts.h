#pragma once
// The texts and user services the key bindings' commands reach: the
// translation table, and the "achievements" command's unlock, which goes to
// the user service (locally it does nothing but is counted for the
// report). Main thread.

#include "input/InputServices.h"

#include <cstdint>

class IUsers;

class CInputTexts final : public IInputTexts
{
public:
    // users: not owned, outlives this object.
    explicit CInputTexts(IUsers& users) : m_users(users) {}

    void SetAchievementProgress(int32_t achievement, bool unlocked, int32_t progress) override;

    uint32_t GetUnlocksAsked() const { return m_unlocksAsked; }

private:
    IUsers& m_users;
    uint32_t m_unlocksAsked = 0;
};
