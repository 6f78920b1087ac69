#pragma once
// The parts of the ZIP format that our writer and reader share: record
// signatures and fixed sizes, and little-endian field access. Only what a
// container of stored or deflated entries needs: no zip64, no encryption,
// no multi-disk archives.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <ctime>

namespace Zip
{
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndRecordSignature = 0x06054b50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
// "Version needed" and "version made by": 2.0, deflate.
constexpr uint16_t kVersion = 20;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
// General-purpose flag bits a reader must know about.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;

inline uint16_t Read16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}

inline uint32_t Read32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

inline void Write16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

inline void Write32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
// A moment as the DOS time and date of a ZIP header, in local time:
// date = (year - 1980) << 9 | month << 5 | day, time = hour << 11 |
// minute << 5 | second / 2. Moments before 1980 give 1980-01-01 00:00:00,
// after 2107 the last moment the fields hold.
inline void ToDosTime(std::time_t when, uint16_t& date, uint16_t& time)
{
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr || local.tm_year < 80)
    {
        date = uint16_t(1 << 5 | 1);
        time = 0;
        return;
    }
    if (local.tm_year > 207)
    {
        date = uint16_t(127 << 9 | 12 << 5 | 31);
        time = uint16_t(23 << 11 | 59 << 5 | 29);
        return;
    }
    date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | std::min(local.tm_sec, 59) / 2);
}
} // namespace Zip
