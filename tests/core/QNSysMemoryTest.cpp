#include "core/QNSysMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// Making pages present keeps every byte, inside the range and around it,
// whatever the range's alignment; empty and null ranges are ignored.
TEST(QNSysMemory, PrefaultKeepsEveryByte)
{
    constexpr size_t kSize = 5 << 20;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kSize]);
    // Written in part only: the rest is fresh, never-touched memory.
    for (size_t i = 0; i < kSize / 2; ++i)
        buffer[i] = uint8_t(i * 7 + 3);
    const struct
    {
        size_t offset;
        size_t size;
    } ranges[] = {{0, kSize}, {1, 4095}, {123, 3 << 20}, {kSize / 2 - 5000, 10000}, {kSize - 1, 1}, {100, 0}};
    for (const auto& range : ranges)
        QNSys::PrefaultForWrite(buffer.get() + range.offset, range.size);
    QNSys::PrefaultForWrite(nullptr, 4096);
    for (size_t i = 0; i < kSize / 2; ++i)
        ASSERT_EQ(buffer[i], uint8_t(i * 7 + 3)) << i;
    // The fresh half stays writable and keeps what is written.
    for (size_t i = kSize / 2; i < kSize; i += 4096)
        buffer[i] = uint8_t(i);
    for (size_t i = kSize / 2; i < kSize; i += 4096)
        ASSERT_EQ(buffer[i], uint8_t(i)) << i;
}
