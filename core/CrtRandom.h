#pragma once

#include <cstdint>

// The C runtime generator of the original platform: a linear congruential
// sequence giving 15-bit values (0..32767), seeded with 1 by default, so that
// random choices repeat the original's order. One object per user; not
// thread-safe.
class CCrtRandom
{
public:
    static constexpr int32_t kMax = 0x7FFF;

    explicit CCrtRandom(uint32_t seed = 1) : m_state(seed) {}
    void Seed(uint32_t seed) { m_state = seed; }
    int32_t Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return int32_t((m_state >> 16) & 0x7FFF);
    }
    // low + truncate(Next() / 32768 * (high - low + 1)).
    int32_t RandomInt(int32_t low, int32_t high)
    {
        return low + int32_t(float(Next()) / 32768.0f * float(high - low + 1));
    }

private:
    uint32_t m_state;
};
