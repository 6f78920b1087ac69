#pragma once

#include <cstdint>

// The engine's pseudo-random generator: a Mersenne twister with a 351-word
// state, its own twist matrix and its own seeding rule. The same seed gives
// the same sequence on every machine.
//
// No lock: an instance belongs to one thread at a time. The state is plain
// data, so copying a generator forks its sequence.
class CMersenneTwister
{
public:
    static constexpr int kStateWords = 351;

    // Seeded with 0.
    CMersenneTwister();

    // Fills the state from the seed; the next output follows a regeneration.
    void Seed(int32_t seed);

    // The next tempered 32-bit output.
    uint32_t RandomU32();

    // The next output times 2^-32, rounded to single precision: in [0, 1],
    // and 1.0 itself for outputs of 0xFFFFFF80 and above. Callers that index
    // with it must clamp.
    float RandomFloat();

    // An integer in [min, max] from exactly one output; max when max < min.
    int32_t RandomRange(int32_t min, int32_t max);

    // For tests: a state word (index below kStateWords, unchecked) and the
    // position of the next output in the state.
    uint32_t GetStateWord(int index) const { return m_state[index]; }
    int32_t GetIndex() const { return m_index; }

private:
    void Regenerate();

    uint32_t m_state[kStateWords];
    int32_t m_index;
};

// The generator that gameplay code shares, seeded with 0 on first use. The
// world seeds it again with the calendar time when it is created. Main thread.
CMersenneTwister& GetGlobalRandom();
