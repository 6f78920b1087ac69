/*
 * Produces repeatable pseudo-random numbers from a block of state words. Seeding fills the block
 * and marks it used up, so the first draw renews it whole; draws then take one word each until the
 * next renewal. Floats and ranges each come from a single 32-bit draw.
 */
#include "core/Random.h"

namespace
{
constexpr int kMiddle = 175;
constexpr uint32_t kLowerMask = 0x7ffff;
constexpr uint32_t kMatrix = 0xEABD75F5;
constexpr uint32_t kSeedMultiplier = 29943829;

uint32_t Twist(uint32_t upperFrom, uint32_t lowerFrom, uint32_t far)
{
    uint32_t y = (upperFrom & ~kLowerMask) | (lowerFrom & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
}
}  // namespace

CMersenneTwister::CMersenneTwister()
{
    Seed(0);
}

void CMersenneTwister::Seed(int32_t seed)
{
    uint32_t s = uint32_t(seed);
    for (int i = 0; i < kStateWords; ++i)
    {
        s = s * kSeedMultiplier - 1;
        m_state[i] = s;
    }
    m_index = kStateWords;
}

void CMersenneTwister::Regenerate()
{
    // In place and in this order: later steps read words already renewed.
    for (int i = 0; i < kStateWords - 1; ++i)
        m_state[i] = Twist(m_state[i], m_state[i + 1], m_state[(i + kMiddle) % kStateWords]);
    // The last word pairs with word 0, already renewed; (350 + 175) % 351 is 174, hence kMiddle -
    // 1.
    m_state[kStateWords - 1] =
        Twist(m_state[kStateWords - 1], m_state[0], m_state[kMiddle - 1]);
    m_index = 0;
}

uint32_t CMersenneTwister::RandomU32()
{
    if (m_index >= kStateWords || m_index < 0)
        Regenerate();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y & 0xcabca5) << 7;
    y ^= (y & 0xffffffab) << 15;
    y ^= y >> 17;
    return y;
}

float CMersenneTwister::RandomFloat()
{
    return float(double(RandomU32()) * (1.0 / 4294967296.0));
}

int32_t CMersenneTwister::RandomRange(int32_t min, int32_t max)
{
    float f = RandomFloat();
    // Widened to 64 bits because the full int32_t range spans 2^32.
    float span = float(int64_t(max) - int64_t(min) + 1);
    int64_t r = int64_t(min) + int64_t(f * span);
    // A float of 1.0 overshoots: for 1 to 6 it gives 1 + 6 = 7, cut to 6.
    if (r > max || max < min)
        return max;
    return int32_t(r);
}

CMersenneTwister& GetGlobalRandom()
{
    static CMersenneTwister generator;
    return generator;
}
