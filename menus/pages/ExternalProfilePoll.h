#pragma once

// How the profile pages wait for the statistics service (the "external
// profile"): while the user service's achievements state is kStateReading
// a page posts Event() to itself again, kPollSeconds later.

#include "core/String.h"

#include <cstdint>

namespace external_profile
{
inline const String& Event()
{
    static const String name("external_profile");
    return name;
}

inline constexpr float kPollSeconds = 0.05f;

// The user service's achievements states (GetAchievementsState).
inline constexpr int32_t kStateReading = 1;
inline constexpr int32_t kStateRead = 2;
inline constexpr int32_t kStateFailed = 3;
} // namespace external_profile
