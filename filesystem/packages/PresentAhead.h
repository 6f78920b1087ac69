#pragma once

#include <atomic>
#include <cstdint>

// Fresh buffers are made present this much at a time ahead of their writes:
// large enough that the page faults of a fresh buffer go in few calls, small
// enough that the first bytes are not held up.
constexpr uint32_t kPrefaultStretch = 1u << 20;

// Makes the pages of a fresh buffer present ahead of its writes, a stretch
// at a time and in order, from any threads at once. Each stretch is claimed
// by one thread only: the thread that writes the buffer covers what it is
// about to write, and a thread that would otherwise idle can make the next
// stretches present meanwhile, so the writer finds its pages ready instead
// of spending its own time on them. Making pages present changes no byte, so
// the writer may write a stretch that a helper is still working on; those
// pages then fault on the first touch as they would have.
//
// The buffer outlives the object and every call on it.
class CPresentAhead
{
public:
    CPresentAhead(uint8_t* buffer, uint32_t size);
    CPresentAhead(const CPresentAhead&) = delete;
    CPresentAhead& operator=(const CPresentAhead&) = delete;

    // Claims and makes present the next stretches, in order, until every
    // stretch that begins below end is claimed (by this thread or another);
    // racing a helper, it may take one stretch beyond end.
    void Cover(uint32_t end);
    // Claims the next stretch and makes it present; false when every stretch
    // was claimed already.
    bool MakeNextPresent();

private:
    uint8_t* m_buffer;
    uint32_t m_size;
    // Start of the next unclaimed stretch; runs past the size once every
    // stretch is claimed (64 bits, so it never wraps).
    std::atomic<uint64_t> m_claimed{0};
};
